// Console lines on text streams: every line feed written, at the end of a
// line or inside a message, becomes the host's line end.
#include "core/console.h"

#include <cstddef>
#include <cstring>

#include "core/host.h"

namespace vantok {

namespace {

constexpr std::size_t kOutputBufferSize = 16384;

// Hands text to write in parts, each line feed replaced by the host's line end.
template <typename Write>
void withHostLineEnds(std::string_view text, Write write) noexcept {
    for (std::size_t newline = text.find('\n'); newline != std::string_view::npos;
         newline = text.find('\n')) {
        write(text.substr(0, newline));
        write(host().lineEnd());
        text.remove_prefix(newline + 1);
    }
    write(text);
}

// Standard output: written out when the buffer is full, at every line end
// on a terminal, and at flushOutput().
class StandardOutput {
public:
    void append(std::string_view text) noexcept {
        withHostLineEnds(text, [this](std::string_view part) { appendBytes(part); });
    }

    void endLine() noexcept {
        appendBytes(host().lineEnd());
        if (isTerminal()) {
            flush();
        }
    }

    void flush() noexcept {
        if (used_ > 0) {
            failed_ = !host().writeStandardOutput(std::string_view(buffer_, used_)) || failed_;
            used_ = 0;
        }
    }

    bool failed() const noexcept { return failed_; }

    bool writeUnbuffered(std::string_view bytes) noexcept {
        flush();
        failed_ = !host().writeStandardOutput(bytes) || failed_;
        return !failed_;
    }

private:
    void appendBytes(std::string_view bytes) noexcept {
        while (!bytes.empty()) {
            const std::size_t room = kOutputBufferSize - used_;
            const std::size_t part = bytes.size() < room ? bytes.size() : room;
            std::memcpy(buffer_ + used_, bytes.data(), part);
            used_ += part;
            bytes.remove_prefix(part);
            if (used_ == kOutputBufferSize) {
                flush();
            }
        }
    }

public:
    bool isTerminal() noexcept {
        if (terminal_ == Terminal::kUnknown) {
            terminal_ = host().standardOutputIsTerminal() ? Terminal::kYes : Terminal::kNo;
        }
        return terminal_ == Terminal::kYes;
    }

private:
    enum class Terminal { kUnknown, kYes, kNo };

    char buffer_[kOutputBufferSize] = {};
    std::size_t used_ = 0;
    bool failed_ = false;
    Terminal terminal_ = Terminal::kUnknown;
};

StandardOutput standardOutput;

// Standard error is unbuffered: each part of the text goes out at once.
void writeErrorText(std::string_view text) noexcept {
    withHostLineEnds(text, [](std::string_view part) { host().writeStandardError(part); });
}

}  // namespace

void printLine(std::string_view text) noexcept {
    standardOutput.append(text);
    standardOutput.endLine();
}

void reportFatal(std::string_view text) noexcept {
    writeErrorText("Error: ");
    printErrorLine(text.substr(0, text.find('\0')));
}

void printErrorLine(std::string_view text) noexcept {
    writeErrorText(text);
    host().writeStandardError(host().lineEnd());
}

void flushOutput() noexcept { standardOutput.flush(); }

bool writeBinaryOutput(std::span<const std::byte> bytes) noexcept {
    return standardOutput.writeUnbuffered(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool standardOutputIsTerminal() noexcept { return standardOutput.isTerminal(); }

bool standardOutputFailed() noexcept { return standardOutput.failed(); }

}  // namespace vantok
