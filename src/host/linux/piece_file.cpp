// A piece file on Linux: opened for writing only if it is a regular file,
// written, closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/linux/descriptor.h"
#include "host/system_host.h"

namespace vantok::system {

OpenedOutput SystemHost::openOutput(const std::string& name) {
    requireWellFormedName(name);
    // O_NONBLOCK: a FIFO at the name must not wait for a reader; O_NOCTTY:
    // a terminal there must not become ours. Only a regular file takes a
    // piece: whatever else the name finds (a FIFO, a device) is left as it
    // was, and the piece cannot be created.
    Descriptor file(::open(name.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.isOpen()) {
        return {kNoHandle, static_cast<std::uint32_t>(errno)};
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return {kNoHandle, static_cast<std::uint32_t>(errno)};
    }
    if (!S_ISREG(status.st_mode)) {
        return {kNoHandle, 0};
    }
    return {file.release(), 0};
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
