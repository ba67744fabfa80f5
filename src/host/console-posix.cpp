// Console streams on POSIX hosts: LF line ends, writes straight to write(2).
#include <unistd.h>

#include <cerrno>

#include "core/console_host.h"

namespace vantok::host {

namespace {

bool writeAllTo(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::string_view lineEnd() noexcept { return "\n"; }

bool standardOutputIsTerminal() noexcept { return ::isatty(STDOUT_FILENO) == 1; }

bool writeStandardOutput(std::string_view bytes) noexcept {
    return writeAllTo(STDOUT_FILENO, bytes);
}

bool writeStandardError(std::string_view bytes) noexcept {
    return writeAllTo(STDERR_FILENO, bytes);
}

}  // namespace vantok::host
