// The console lines of a run, on a host's streams (core/host.h). A failed
// write raises nothing; vantok ignores it, and the companion commands ask
// standardOutputFailed() at the end. One Console for each run; it keeps
// standard output's buffer.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/host.h"

namespace vantok {

class Console {
public:
    explicit Console(ConsoleStreams& streams) noexcept : streams_(streams) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes text unchanged and one line end to standard output. Standard
    // output is written out at every line end when it is a terminal,
    // otherwise whenever its 16,384-byte buffer is full and at
    // flushOutput().
    void printLine(std::string_view text) noexcept;

    // Writes "Error: ", text up to its end or its first zero byte, and a
    // line end to standard error, which is unbuffered.
    void reportFatal(std::string_view text) noexcept;

    // Writes text unchanged and one line end to standard error.
    void printErrorLine(std::string_view text) noexcept;

    // Writes out whatever standard output still holds.
    void flushOutput() noexcept;

    // Writes out whatever standard output holds, then bytes as they are,
    // with no line-end translation. Returns whether every byte went out.
    bool writeBinaryOutput(std::span<const std::byte> bytes) noexcept;

    // Whether standard output is a terminal; asked of the host once.
    bool standardOutputIsTerminal() noexcept;

    // Whether any write to standard output has failed so far.
    bool standardOutputFailed() const noexcept { return failed_; }

private:
    static constexpr std::size_t kOutputBufferSize = 16384;
    enum class Terminal { kUnknown, kYes, kNo };

    // Hands text to write in parts, each line feed replaced by the host's
    // line end.
    template <typename Write>
    void withHostLineEnds(std::string_view text, Write write) noexcept;
    void appendBytes(std::string_view bytes) noexcept;
    void writeErrorText(std::string_view text) noexcept;

    ConsoleStreams& streams_;
    char buffer_[kOutputBufferSize] = {};
    std::size_t used_ = 0;
    bool failed_ = false;
    Terminal terminal_ = Terminal::kUnknown;
};

}  // namespace vantok
