// Small helpers that the POSIX host's files share.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "core/fileio/file_services.h"

namespace vantok::posix {

inline std::uint32_t lastError() { return static_cast<std::uint32_t>(errno); }

// Writes all of bytes to fd. Returns 0 or the error code of the write that
// failed.
inline std::uint32_t writeFully(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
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

inline FileKind kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileKind::kRegular;
        case S_IFDIR:
            return FileKind::kDirectory;
        case S_IFIFO:
            return FileKind::kFifo;
        case S_IFSOCK:
            return FileKind::kSocket;
        case S_IFCHR:
            return FileKind::kCharacterDevice;
        case S_IFBLK:
            return FileKind::kBlockDevice;
        default:
            return FileKind::kOther;
    }
}

}  // namespace vantok::posix
