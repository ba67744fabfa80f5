// The console lines of every command, on the host's streams (core/host.h).
// A failed write raises nothing; vantok ignores it, and the companion
// commands ask standardOutputFailed() at the end.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vantok {

// Writes text unchanged and one line end to standard output. Standard output
// is written out at every line end when it is a terminal, otherwise whenever
// its 16,384-byte buffer is full and at flushOutput().
void printLine(std::string_view text) noexcept;

// Writes "Error: ", text up to its end or its first zero byte, and a line end
// to standard error, which is unbuffered.
void reportFatal(std::string_view text) noexcept;

// Writes text unchanged and one line end to standard error.
void printErrorLine(std::string_view text) noexcept;

// Writes out whatever standard output still holds.
void flushOutput() noexcept;

// Writes out whatever standard output holds, then bytes as they are, with
// no line-end translation. Returns whether every byte went out.
bool writeBinaryOutput(std::span<const std::byte> bytes) noexcept;

// Whether standard output is a terminal.
bool standardOutputIsTerminal() noexcept;

// Whether any write to standard output has failed so far.
bool standardOutputFailed() noexcept;

}  // namespace vantok
