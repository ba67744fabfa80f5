// Console lines on POSIX hosts: LF line ends, standard output buffered unless
// it is a terminal, standard error unbuffered. Writes go straight to write(2).
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "console.h"

namespace vantok {

namespace {

constexpr std::size_t kOutputBufferSize = 16384;

// Writes all of text to fd; gives up silently on a failed write.
void writeOut(int fd, std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

class StandardOutput {
public:
    void append(std::string_view text) noexcept {
        while (!text.empty()) {
            const std::size_t room = kOutputBufferSize - used_;
            const std::size_t part = text.size() < room ? text.size() : room;
            std::memcpy(buffer_ + used_, text.data(), part);
            used_ += part;
            text.remove_prefix(part);
            if (used_ == kOutputBufferSize) {
                flush();
            }
        }
    }

    void endLine() noexcept {
        append("\n");
        if (isTerminal()) {
            flush();
        }
    }

    void flush() noexcept {
        writeOut(STDOUT_FILENO, std::string_view(buffer_, used_));
        used_ = 0;
    }

private:
    bool isTerminal() noexcept {
        if (terminal_ < 0) {
            terminal_ = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
        }
        return terminal_ == 1;
    }

    char buffer_[kOutputBufferSize] = {};
    std::size_t used_ = 0;
    int terminal_ = -1;  // not yet asked
};

StandardOutput standardOutput;

}  // namespace

void printLine(std::string_view text) noexcept {
    standardOutput.append(text);
    standardOutput.endLine();
}

void reportFatal(std::string_view text) noexcept {
    writeOut(STDERR_FILENO, "Error: ");
    writeOut(STDERR_FILENO, text.substr(0, text.find('\0')));
    writeOut(STDERR_FILENO, "\n");
}

void flushOutput() noexcept { standardOutput.flush(); }

}  // namespace vantok
