// Small helpers that the POSIX host's files share.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>

#include "core/fileio/file_services.h"

namespace vantok::posix {

inline std::uint32_t lastError() { return static_cast<std::uint32_t>(errno); }

// Reads into bytes until they are full or the file ends, into done.
// Returns 0 or the error code of the read that failed.
inline std::uint32_t readUpTo(int fd, std::span<std::byte> bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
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

}  // namespace vantok::posix
