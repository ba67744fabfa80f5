// File services of the cut on Linux and other POSIX hosts. Names pass the
// UTF-8 check and then reach the system as the same bytes. Windows' sharing
// rules and its pattern search are not emulated: a name is looked up
// literally.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/fileio/file_services.h"
#include "core/fileio/utf8.h"
#include "host/posix_io.h"
#include "host/system_host-posix.h"

namespace vantok::system {

namespace {

using posix::lastError;

// Reads exactly count bytes into bytes. Returns 0 on success, otherwise the
// error code of the read that failed. A read that finds the end of the file
// early reports ENODATA: the file holds less than the size it reported.
std::uint32_t readFully(int fd, std::byte* bytes, std::size_t count) {
    std::size_t done = 0;
    const std::uint32_t code = posix::readUpTo(fd, {bytes, count}, done);
    return code != 0 || done == count ? code : ENODATA;
}

}  // namespace

SystemHost::~SystemHost() {
    if (locale_ != nullptr) {
        ::freelocale(locale_);
    }
}

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch) {
    return std::make_unique<SystemHost>(watch);
}

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorTextAt(code, 0); }

std::string SystemHost::errorTextAt(std::uint32_t code, int depth) {
    // The user's locale is loaded when the first system text is needed, so
    // that a run which prints none opens no locale file. It is this host's
    // own: the process's locale stays as it is.
    if (locale_ == nullptr) {
        locale_ = ::newlocale(LC_ALL_MASK, "", nullptr);
        if (locale_ == nullptr) {
            locale_ = ::newlocale(LC_ALL_MASK, "C", nullptr);
        }
        if (locale_ == nullptr) {
            return toUtf8(::strerror(static_cast<int>(code)), depth);
        }
    }
    return toUtf8(::strerror_l(static_cast<int>(code), locale_), depth);
}

// The locale's text in its own character set, converted to UTF-8.
std::string SystemHost::toUtf8(const char* text, int depth) {
    const std::string_view source(text);
    const char* charset = locale_ != nullptr ? ::nl_langinfo_l(CODESET, locale_) : "ANSI_X3.4-1968";
    if (isAscii(source) || std::string_view(charset) == "UTF-8") {
        return std::string(source);
    }
    const auto conversionFailed = [&](int code) {
        raiseConversionError(depth < kConversionDepth
                                 ? errorTextAt(static_cast<std::uint32_t>(code), depth + 1)
                                 : std::string());
    };
    const iconv_t converter = ::iconv_open("UTF-8", charset);
    if (reinterpret_cast<std::intptr_t>(converter) == -1) {
        conversionFailed(errno);
    }
    // Every byte of a single-byte or multi-byte charset needs at most four
    // bytes of UTF-8.
    std::string result(source.size() * 4, '\0');
    char* in = const_cast<char*>(source.data());
    std::size_t inLeft = source.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    const std::size_t converted = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    const int conversionErrno = errno;
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1)) {
        conversionFailed(conversionErrno);
    }
    result.resize(result.size() - outLeft);
    return result;
}

std::uint64_t SystemHost::querySize(const std::string& name) {
    requireWellFormedName(name);
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        raiseFileError(*this, name, lastError());
    }
    return static_cast<std::uint64_t>(status.st_size);
}

FileContents SystemHost::readWhole(const std::string& name, std::size_t limit) {
    requireWellFormedName(name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        raiseFileError(*this, name, lastError());
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const std::uint32_t code = lastError();
        ::close(fd);
        raiseFileError(*this, name, code);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::size_t count = size < limit ? static_cast<std::size_t>(size) : limit;
    // Default-initialised: the memory is not touched before the read fills it.
    std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[count]);
    if (!bytes) {
        ::close(fd);
        throw OutOfMemoryException();
    }
    const std::uint32_t readError = readFully(fd, bytes.get(), count);
    if (readError != 0) {
        ::close(fd);
        bytes.reset();
        raiseFileError(*this, name, readError);
    }
    if (::close(fd) != 0) {
        const std::uint32_t code = lastError();
        bytes.reset();
        raiseFileError(*this, name, code);
    }
    return FileContents(std::move(bytes), count);
}

FileHandle SystemHost::openOutput(const std::string& name) {
    requireWellFormedName(name);
    // O_NONBLOCK: a FIFO at the name must not wait for a reader; O_NOCTTY:
    // a terminal there must not become ours. Only a regular file takes a
    // piece: whatever else the name finds (a FIFO, a device) is left as it
    // was, and the piece cannot be created.
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return kNoHandle;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return kNoHandle;
    }
    return fd;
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
