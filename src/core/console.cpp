// Console lines on text streams: every line feed written, at the end of a
// line or inside a message, becomes the host's line end.
#include "vantok/vantok.h"

#include <cstring>

namespace vantok {

// Calls write for the part before each line feed, then for the host's line end, and last for what
// remains: "a\nb" gives "a", the line end, "b". The last call comes even when that rest is empty.
template <typename Write>
void Console::withHostLineEnds(std::string_view text, Write write) noexcept {
    for (std::size_t newline = text.find('\n'); newline != std::string_view::npos;
         newline = text.find('\n')) {
        write(text.substr(0, newline));
        write(streams_.lineEnd());
        text.remove_prefix(newline + 1);
    }
    write(text);
}

// Text longer than the free room is copied in parts, with a flush each time the buffer fills.
// Flushing as soon as it is full keeps room above zero on every pass; otherwise the loop would
// copy nothing and never end.
void Console::appendBytes(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const std::size_t room = kOutputBufferSize - used_;
        const std::size_t part = bytes.size() < room ? bytes.size() : room;
        std::memcpy(buffer_ + used_, bytes.data(), part);
        used_ += part;
        bytes.remove_prefix(part);
        if (used_ == kOutputBufferSize) {
            flushOutput();
        }
    }
}

// Standard error is unbuffered: each part of the text goes out at once.
void Console::writeErrorText(std::string_view text) noexcept {
    withHostLineEnds(text, [this](std::string_view part) { streams_.writeStandardError(part); });
}

// On a terminal the finished line goes out at once. Elsewhere it waits in the buffer until that
// fills or something calls flushOutput.
void Console::printLine(std::string_view text) noexcept {
    withHostLineEnds(text, [this](std::string_view part) { appendBytes(part); });
    appendBytes(streams_.lineEnd());
    if (standardOutputIsTerminal()) {
        flushOutput();
    }
}

void Console::reportFatal(std::string_view text) noexcept {
    writeErrorText("Error: ");
    // Without a NUL, find gives npos and substr keeps the whole text.
    printErrorLine(text.substr(0, text.find('\0')));
}

void Console::printErrorLine(std::string_view text) noexcept {
    writeErrorText(text);
    streams_.writeStandardError(streams_.lineEnd());
}

void Console::flushOutput() noexcept {
    if (used_ > 0) {
        // The write stands left of || so that it still runs after an earlier failure, and failed_
        // once set stays set.
        failed_ = !streams_.writeStandardOutput(std::string_view(buffer_, used_)) || failed_;
        // Emptied even when the write failed: appendBytes counts on getting room back.
        used_ = 0;
    }
}

bool Console::writeBinaryOutput(std::span<const std::byte> bytes) noexcept {
    // Buffered lines must go out first, or the bytes, which bypass the buffer, would overtake
    // them.
    flushOutput();
    failed_ = !streams_.writeStandardOutput(
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ||
              failed_;
    // Also false when an earlier write to standard output failed.
    return !failed_;
}

bool Console::standardOutputIsTerminal() noexcept {
    if (terminal_ == Terminal::kUnknown) {
        terminal_ = streams_.standardOutputIsTerminal() ? Terminal::kYes : Terminal::kNo;
    }
    return terminal_ == Terminal::kYes;
}

}  // namespace vantok
