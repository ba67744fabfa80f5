// File services on Linux and other POSIX hosts. Names pass the UTF-8 check
// and then reach the system as the same bytes. Windows' sharing rules and
// its pattern search are not emulated: a name is looked up literally.
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>

#include "fileio/file_services.h"
#include "fileio/utf8.h"

namespace vantok {

namespace {

// Linux hands out at most about 2 GiB per read(2); a whole file larger than
// that takes several calls.
constexpr std::size_t kLargestRead = std::size_t{1} << 30U;

bool userLocaleLoaded = false;

std::uint32_t lastError() { return static_cast<std::uint32_t>(errno); }

// Reads exactly count bytes into bytes. Returns 0 on success, otherwise the
// error code of the read that failed. A read that finds the end of the file
// early reports ENODATA: the file holds less than the size it reported.
std::uint32_t readFully(int fd, std::byte* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t chunk = count - done < kLargestRead ? count - done : kLargestRead;
        const ssize_t got = ::read(fd, bytes + done, chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return lastError();
        }
        if (got == 0) {
            return ENODATA;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

// Writes all of bytes to fd. Returns 0 or the error code of the write that
// failed.
std::uint32_t writeFully(int fd, std::span<const std::byte> bytes) {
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

// How many names the search for a free temporary name tries.
constexpr unsigned kTemporaryNames = 100;

// A temporary name beside name, so that the rename stays on one file system.
std::string temporaryName(const std::string& name, unsigned attempt) {
    return name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

// Fills the new file fd, puts it on the disk, closes it and renames it from
// temporary to name. Returns 0 or the error code of the step that failed;
// fd is closed on every path.
std::uint32_t fillAndRename(int fd, std::span<const std::byte> bytes, const std::string& temporary,
                            const std::string& name, bool mayReplace) {
    std::uint32_t code = writeFully(fd, bytes);
    if (code == 0 && ::fsync(fd) != 0) {
        code = lastError();
    }
    if (::close(fd) != 0 && code == 0) {
        code = lastError();
    }
    if (code == 0) {
        const int renamed = mayReplace ? ::rename(temporary.c_str(), name.c_str())
                                       : ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD,
                                                     name.c_str(), RENAME_NOREPLACE);
        if (renamed != 0) {
            code = lastError();
        }
    }
    return code;
}

// The locale's text in its own character set, converted to UTF-8. On a
// failed conversion the nested text is made with depth + 1; at the limit it
// is left empty, so a failing conversion cannot recurse without bound.
std::string convertedErrorText(std::uint32_t code, int depth);

[[noreturn]] void raiseConversionError(int depth) {
    const std::uint32_t code = lastError();
    std::string text = "Couldn't convert string: ";
    if (depth < 1) {
        text += convertedErrorText(code, depth + 1);
    }
    throw Exception(std::move(text));
}

std::string toUtf8(const char* text, int depth) {
    const std::string_view source(text);
    const char* charset = ::nl_langinfo(CODESET);
    if (isAscii(source) || std::string_view(charset) == "UTF-8") {
        return std::string(source);
    }
    const iconv_t converter = ::iconv_open("UTF-8", charset);
    if (reinterpret_cast<std::intptr_t>(converter) == -1) {
        raiseConversionError(depth);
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
        errno = conversionErrno;
        raiseConversionError(depth);
    }
    result.resize(result.size() - outLeft);
    return result;
}

std::string convertedErrorText(std::uint32_t code, int depth) {
    return toUtf8(::strerror(static_cast<int>(code)), depth);
}

}  // namespace

std::string systemErrorText(std::uint32_t code) {
    // The user's locale is loaded when the first system text is needed, so
    // that a run which prints none opens no locale file.
    if (!userLocaleLoaded) {
        std::setlocale(LC_ALL, "");
        userLocaleLoaded = true;
    }
    return convertedErrorText(code, 0);
}

std::uint64_t querySize(const std::string& name) {
    requireWellFormedName(name);
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        raiseFileError(name, lastError());
    }
    return static_cast<std::uint64_t>(status.st_size);
}

FileContents readWhole(const std::string& name) {
    requireWellFormedName(name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        raiseFileError(name, lastError());
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const std::uint32_t code = lastError();
        ::close(fd);
        raiseFileError(name, code);
    }
    const auto count = static_cast<std::size_t>(status.st_size);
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
        raiseFileError(name, readError);
    }
    if (::close(fd) != 0) {
        const std::uint32_t code = lastError();
        bytes.reset();
        raiseFileError(name, code);
    }
    return FileContents(std::move(bytes), count);
}

bool fileExists(const std::string& name) {
    requireWellFormedName(name);
    struct stat status {};
    if (::lstat(name.c_str(), &status) == 0) {
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    raiseFileError(name, lastError());
}

void writeFileSafely(const std::string& name, std::span<const std::byte> bytes, bool mayReplace) {
    requireWellFormedName(name);
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(name, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt + 1 == kTemporaryNames)) {
            raiseFileError(name, lastError());
        }
    }
    const std::uint32_t code = fillAndRename(fd, bytes, temporary, name, mayReplace);
    if (code != 0) {
        ::unlink(temporary.c_str());
        raiseFileError(name, code);
    }
}

File createOutput(const std::string& name) {
    requireWellFormedName(name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        raiseOpenError(name);
    }
    return File(fd);
}

std::uint32_t File::writeBlock(const std::byte* data, std::uint32_t count) {
    if (!mayWrite_) {
        throw WriteException("Stream is not writeable");
    }
    for (;;) {
        const ssize_t written = ::write(static_cast<int>(handle_), data, count);
        if (written >= 0) {
            return static_cast<std::uint32_t>(written);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

void File::closeOutput() noexcept {
    if (handle_ == kNoHandle) {
        return;
    }
    mayWrite_ = false;
    ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
}

}  // namespace vantok
