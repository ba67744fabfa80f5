// Console streams on POSIX hosts: LF line ends, writes straight to write(2).
#include <unistd.h>

#include <cerrno>

#include "host/system_host.h"

namespace vantok::system {

namespace {

// True once every byte is taken; empty input succeeds without a system call.
bool writeAllTo(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 also ends the loop, which might otherwise never finish.
        if (written <= 0) {
            return false;
        }
        // write may take only part of the bytes; the next round goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string_view SystemHost::lineEnd() const noexcept { return "\n"; }

bool SystemHost::standardOutputIsTerminal() noexcept { return ::isatty(STDOUT_FILENO) == 1; }

bool SystemHost::writeStandardOutput(std::string_view bytes) noexcept {
    return writeAllTo(STDOUT_FILENO, bytes);
}

bool SystemHost::writeStandardError(std::string_view bytes) noexcept {
    return writeAllTo(STDERR_FILENO, bytes);
}

}  // namespace vantok::system
