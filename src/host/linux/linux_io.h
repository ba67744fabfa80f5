// Small helpers that the Linux host's files share: reads and writes that
// go on after interruptions, the link of an unnamed file, file kinds.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "core/exception.h"
#include "core/file_services.h"

namespace vantok::system {

inline std::uint32_t lastError() { return static_cast<std::uint32_t>(errno); }

// Waits until fd is ready for events (POLLIN, POLLOUT), or has an error or
// a hang-up that the next call reports. Returns 0 or the error code of poll.
inline std::uint32_t waitUntilReady(int fd, short events) {
    pollfd ready{fd, events, 0};
    while (::poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return lastError();
        }
    }
    return 0;
}

// Whether a call failed only because fd, which another holder made
// non-blocking, is not ready: no failure, the call waits and goes on.
inline bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Reads into bytes until they are full or the file ends, into done.
// Returns 0 or the error code of the read that failed. An empty pipe that
// another holder made non-blocking (a standard input shared with an event
// loop) is waited on, as a blocking one is.
inline std::uint32_t readUpTo(int fd, std::span<std::byte> bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && wouldBlock()) {
            if (const std::uint32_t code = waitUntilReady(fd, POLLIN)) {
                return code;
            }
            continue;
        }
        if (got < 0) {
            return lastError();
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

// Writes all of bytes to fd. Returns 0 or the error code of the write that
// failed. A full pipe that another holder made non-blocking (an event loop
// that shares it) refuses a write with EAGAIN: that is no failure, the
// write waits until the pipe takes bytes and goes on, as on a blocking one.
inline std::uint32_t writeFully(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && wouldBlock()) {
            // A reader that has gone makes the next write fail with EPIPE.
            if (const std::uint32_t code = waitUntilReady(fd, POLLOUT)) {
                return code;
            }
            continue;
        }
        if (written < 0) {
            return lastError();
        }
        if (written == 0) {
            return ENOSPC;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

// Returned by linkUnnamed when this system offers no way to name an
// unnamed file.
inline constexpr std::uint32_t kCannotLinkUnnamed = 0xFFFFFFFFU;

// Gives the unnamed file fd (O_TMPFILE) the name name in dir, never
// replacing one: through /proc/self/fd/FD, or, where /proc is not mounted
// (a chroot, a small container), by the descriptor itself (AT_EMPTY_PATH)
// where the process may. Returns 0, the error code of the link, or
// kCannotLinkUnnamed.
inline std::uint32_t linkUnnamed(int fd, int dir, const char* name) noexcept {
    constexpr std::string_view kPrefix = "/proc/self/fd/";
    char self[kPrefix.size() + 12] = {};
    kPrefix.copy(self, kPrefix.size());
    std::to_chars(self + kPrefix.size(), self + sizeof self - 1, fd);
    if (::linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    // ENOENT: the folder is there (dir) and name has no slash, so what is
    // missing is /proc/self/fd.
    if (errno != ENOENT && errno != ENOTDIR) {
        return lastError();
    }
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) {
        return 0;
    }
    // Without the right to link by descriptor, Linux answers ENOENT or EPERM.
    return errno == ENOENT || errno == EPERM ? kCannotLinkUnnamed : lastError();
}

inline FileKind kindOf(mode_t mode) {
    constexpr std::pair<mode_t, FileKind> kKinds[] = {
        {S_IFREG, FileKind::kRegular},
        {S_IFDIR, FileKind::kDirectory},
        {S_IFIFO, FileKind::kFifo},
        {S_IFSOCK, FileKind::kSocket},
        {S_IFCHR, FileKind::kCharacterDevice},
        {S_IFBLK, FileKind::kBlockDevice},
    };
    for (const auto& [type, kind] : kKinds) {
        if ((mode & S_IFMT) == type) {
            return kind;
        }
    }
    return FileKind::kOther;
}

// Raises FileException "NAME: not a regular file (a KIND)" with the code
// that a call wanting a regular file gets for such a file: EISDIR for a
// directory, ENOENT for a symbolic link to nothing, none for the rest.
[[noreturn]] inline void raiseNotRegularFile(std::string_view name, FileKind kind) {
    const std::uint32_t code = kind == FileKind::kDirectory      ? EISDIR
                               : kind == FileKind::kDanglingLink ? ENOENT
                                                                 : 0;
    raiseNotRegular(name, kind, code);
}

}  // namespace vantok::system
