// Reading on Linux: the cut's size query and read of a container, a
// piece read whole and its stamp, and a list of names read to its end.
// Names pass the UTF-8 check and then reach the system as the same bytes.
// Windows' sharing rules and its pattern search are not emulated: a name
// is looked up literally.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "core/exception.h"
#include "host/linux/linux_io.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {


// Reads exactly count bytes into bytes. Returns 0 on success, otherwise the
// error code of the read that failed. A read that finds the end of the file
// early reports ENODATA: the file holds less than the size it reported.
std::uint32_t readFully(int fd, std::byte* bytes, std::size_t count) {
    std::size_t done = 0;
    const std::uint32_t code = readUpTo(fd, {bytes, count}, done);
    return code != 0 || done == count ? code : ENODATA;
}

// What tells that the file of status changed (FileStamp).
FileStamp stampOf(const struct stat& status) {
    constexpr std::uint64_t kNanoseconds = 1000000000;
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size),
            static_cast<std::uint64_t>(status.st_ctim.tv_sec) * kNanoseconds +
                static_cast<std::uint64_t>(status.st_ctim.tv_nsec)};
}

}  // namespace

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
    // O_NONBLOCK: a FIFO put in the container's place after the size query
    // must not stop the run waiting for a writer; O_NOCTTY: a terminal put
    // there never becomes the process's. Neither changes anything for a
    // regular file, a folder or a device, which read as they always have.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        raiseFileError(*this, name, lastError());
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const std::uint32_t code = lastError();
        ::close(fd);
        raiseFileError(*this, name, code);
    }
    // The FIFO is refused with the line of a failed read, in read(2)'s
    // words for what cannot be read as a file: EINVAL.
    if (S_ISFIFO(status.st_mode)) {
        ::close(fd);
        raiseFileError(*this, name, EINVAL);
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

std::size_t SystemHost::readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                        FileStamp& stamp) {
    requireWellFormedName(name);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below. It changes nothing for a regular file.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        // A socket cannot be opened at all: say what it is.
        const std::uint32_t code = lastError();
        if (::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            raiseNotRegularFile(name, kindOf(status.st_mode));
        }
        raiseFileError(*this, name, code);
    }
    if (::fstat(fd, &status) != 0) {
        const std::uint32_t code = lastError();
        ::close(fd);
        raiseFileError(*this, name, code);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        raiseNotRegularFile(name, kindOf(status.st_mode));
    }
    stamp = stampOf(status);
    // To the end, whatever size the file reports (a /proc file says 0).
    std::size_t done = 0;
    const std::uint32_t code = readUpTo(fd, buffer, done);
    if (code != 0) {
        ::close(fd);
        raiseFileError(*this, name, code);
    }
    if (::close(fd) != 0) {
        raiseFileError(*this, name, lastError());
    }
    return done;
}

FileStamp SystemHost::stampFile(const std::string& name) {
    requireWellFormedName(name);
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0) {
        raiseFileError(*this, name, lastError());
    }
    return stampOf(status);
}

std::string SystemHost::readToEnd(const std::string& name) {
    const bool standardInput = name == "-";
    if (!standardInput) {
        requireWellFormedName(name);
    }
    // Opened to wait for a FIFO's writer, as a list from a pipe
    // (--files0-from=<(find ...)) needs; O_NOCTTY: a terminal named here
    // never becomes the process's.
    const int fd =
        standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        raiseFileError(*this, name, lastError());
    }
    std::string bytes;
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    std::uint32_t code = 0;
    for (std::size_t done = kChunk; code == 0 && done == kChunk;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        code = readUpTo(fd, std::as_writable_bytes(std::span(bytes)).subspan(used), done);
        bytes.resize(used + done);
    }
    if (!standardInput) {
        ::close(fd);
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
    }
    return bytes;
}

}  // namespace vantok::system
