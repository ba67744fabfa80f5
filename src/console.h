// The tool's console lines. Each host has one implementation
// (console-posix.cpp, console-win32.cpp). A failed write to either stream is
// ignored: nothing is raised and the exit status does not change.
#pragma once

#include <string_view>

namespace vantok {

// Writes text unchanged and one line end to standard output. Standard output
// is written out at every line end when it is a terminal, otherwise whenever
// its 16,384-byte buffer is full and at flushOutput().
void printLine(std::string_view text) noexcept;

// Writes "Error: ", text up to its end or its first zero byte, and a line end
// to standard error, which is unbuffered.
void reportFatal(std::string_view text) noexcept;

// Writes out whatever standard output still holds.
void flushOutput() noexcept;

}  // namespace vantok
