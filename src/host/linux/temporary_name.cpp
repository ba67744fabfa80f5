/*
 * Finds a free temporary name in an open folder by trying candidates until one can be made, and
 * remembers in named_ whether it still has to be removed. create and link only supply the making
 * step; makeFreeName runs the attempts, judges failures by errno and tells the watch once the name
 * exists. After that, remove or the destructor unlinks the name, unless release has ended that
 * duty first.
 */
#include "host/linux/temporary_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/linux/linux_io.h"

namespace vantok::system {

TemporaryName::TemporaryName(int dir, TemporaryFileWatch* watch) noexcept
    : folder_(dir), watch_(watch) {
    if (watch_ != nullptr) {
        watch_->startWatching();
    }
}

TemporaryName::~TemporaryName() {
    if (named_) {
        ::unlinkat(folder_, name_.data(), 0);
        release();
    }
    if (watch_ != nullptr) {
        watch_->stopWatching();
    }
}

template <typename Make>
std::uint32_t TemporaryName::makeFreeName(Make make) noexcept {
    for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        formTemporaryFileName(static_cast<std::uint64_t>(::getpid()), attempt, name_);
        if (make()) {
            named_ = true;
            if (watch_ != nullptr) {
                watch_->named(folder_, name_.data());
            }
            return 0;
        }
        // Only a taken name is worth another attempt; when all are taken, EEXIST is still in errno
        // and is returned below.
        if (errno != EEXIST) {
            break;
        }
    }
    name_.front() = '\0';
    return static_cast<std::uint32_t>(errno);
}

std::uint32_t TemporaryName::create(int& fd) noexcept {
    return makeFreeName([&] {
        fd = ::openat(folder_, name_.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
}

std::uint32_t TemporaryName::link(int fd) noexcept {
    std::uint32_t code = 0;
    const std::uint32_t made = makeFreeName([&] {
        code = linkUnnamed(fd, folder_, name_.data());
        // ENOENT is not EEXIST, so it ends the attempts; the real answer stays in code and is
        // returned after them.
        if (code == kCannotLinkUnnamed) {
            errno = ENOENT;
        } else if (code != 0) {
            errno = static_cast<int>(code);
        }
        return code == 0;
    });
    return code == kCannotLinkUnnamed ? code : made;
}

std::uint32_t TemporaryName::remove() noexcept {
    if (!named_) {
        return 0;
    }
    const std::uint32_t code = ::unlinkat(folder_, name_.data(), 0) == 0 ? 0 : lastError();
    // Released even when the unlink failed, so the destructor does not try again.
    release();
    return code;
}

void TemporaryName::release() noexcept {
    named_ = false;
    if (watch_ != nullptr) {
        watch_->unnamed();
    }
}

}  // namespace vantok::system
