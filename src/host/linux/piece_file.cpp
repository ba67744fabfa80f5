// A piece file on Linux: opened for writing only if it is a regular file,
// written, closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/system_host.h"

namespace vantok::system {

OpenedOutput SystemHost::openOutput(const std::string& name) {
    requireWellFormedName(name);
    // O_NONBLOCK: a FIFO at the name must not wait for a reader; O_NOCTTY:
    // a terminal there must not become ours. Only a regular file takes a
    // piece: whatever else the name finds (a FIFO, a device) is left as it
    // was, and the piece cannot be created.
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {kNoHandle, static_cast<std::uint32_t>(errno)};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return {kNoHandle, static_cast<std::uint32_t>(error)};
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return {kNoHandle, 0};
    }
    return {fd, 0};
}

std::uint32_t SystemHost::writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept {
    for (;;) {
        const ssize_t written = ::write(static_cast<int>(handle), data, count);
        if (written >= 0) {
            return static_cast<std::uint32_t>(written);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

void SystemHost::closeHandle(FileHandle handle) noexcept { ::close(static_cast<int>(handle)); }

}  // namespace vantok::system
