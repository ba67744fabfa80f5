/*
 * Tracks one temporary file in storage the whole process shares, since a signal handler has no
 * object to reach it through; so only one TemporaryName may exist at a time. The constructor
 * installs the handlers before any name is made, then create or link tries names until one is free
 * and sets armed. While armed is set, the destructor or a signal removes the file; release clears
 * it once the file has moved.
 */
#include "host/temporary_name-posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <string>

#include "core/fileio/file_services.h"
#include "host/posix_io.h"

namespace vantok::posix {

namespace {

constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, in plain storage: the one temporary name
// that exists, if any, and its folder.
volatile std::sig_atomic_t armed = 0;
// Borrowed from the constructor's caller and not closed here.
int folder = -1;
char temporary[48] = {};
// Entry i holds the former action of kSignals[i].
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void removeAndReraise(int signal) {
    if (armed != 0) {
        ::unlinkat(folder, temporary, 0);
    }
    // The handler was installed with SA_RESETHAND: raised again, the signal
    // meets its default action once this handler returns.
    ::raise(signal);
}

void formName(unsigned attempt) {
    const std::string name = temporaryFileName(static_cast<std::uint64_t>(::getpid()), attempt);
    name.copy(temporary, sizeof temporary - 1);
    temporary[std::min(name.size(), sizeof temporary - 1)] = '\0';
}

// make returns true on success, or false with the reason in errno; only EEXIST leads to another
// attempt. Arming waits for success, so that a file someone else has under that name is not
// removed.
template <typename Make>
std::uint32_t makeFreeName(Make make) {
    for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        formName(attempt);
        if (make()) {
            armed = 1;
            return 0;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    temporary[0] = '\0';
    return static_cast<std::uint32_t>(errno);
}

}  // namespace

TemporaryName::TemporaryName(int dir) noexcept {
    folder = dir;
    struct sigaction action {};
    action.sa_handler = removeAndReraise;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (previous[i].sa_handler == SIG_IGN) {  // NOLINT(cppcoreguidelines-pro-type-union-access)
            ::sigaction(kSignals[i], &previous[i], nullptr);
        }
    }
}

TemporaryName::~TemporaryName() {
    if (armed != 0) {
        ::unlinkat(folder, temporary, 0);
        armed = 0;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
}

std::uint32_t TemporaryName::create(int& fd) noexcept {
    return makeFreeName([&] {
        // O_EXCL turns a taken name into EEXIST, which moves makeFreeName to its next attempt.
        fd = ::openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
}

std::uint32_t TemporaryName::link(int fd) noexcept {
    std::uint32_t code = 0;
    const std::uint32_t made = makeFreeName([&] {
        code = linkUnnamed(fd, folder, temporary);
        if (code == kCannotLinkUnnamed) {
            // Any value but EEXIST ends the attempts; the return below reports kCannotLinkUnnamed
            // itself.
            errno = ENOENT;
        } else if (code != 0) {
            errno = static_cast<int>(code);
        }
        return code == 0;
    });
    return code == kCannotLinkUnnamed ? code : made;
}

const char* TemporaryName::name() const noexcept { return temporary; }

void TemporaryName::release() noexcept { armed = 0; }

}  // namespace vantok::posix
