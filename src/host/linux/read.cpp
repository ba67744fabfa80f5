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
#include "host/linux/descriptor.h"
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

// What the reads below return besides 0 and a system error code, which
// never takes these values.
constexpr std::uint32_t kNotRegular = 0xFFFFFFFFU;
constexpr std::uint32_t kNoMemory = 0xFFFFFFFEU;

// readWhole's work on the named file: its first bytes, at most limit, into
// bytes and count. Returns 0, the error code to raise for the file, or
// kNoMemory. The file is open only while this runs, so that it is closed
// before the failure is raised: the error's text may load the locale.
std::uint32_t readStart(const std::string& name, std::size_t limit,
                        std::unique_ptr<std::byte[]>& bytes, std::size_t& count) {
    // O_NONBLOCK: a FIFO put in the container's place after the size query
    // must not stop the run waiting for a writer; O_NOCTTY: a terminal put
    // there never becomes the process's. Neither changes anything for a
    // regular file, a folder or a device, which read as they always have.
    Descriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        return lastError();
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return lastError();
    }
    // The FIFO is refused with the line of a failed read, in read(2)'s
    // words for what cannot be read as a file: EINVAL.
    if (S_ISFIFO(status.st_mode)) {
        return EINVAL;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    count = size < limit ? static_cast<std::size_t>(size) : limit;
    // Default-initialised: the memory is not touched before the read fills it.
    bytes.reset(new (std::nothrow) std::byte[count]);
    if (!bytes) {
        return kNoMemory;
    }
    if (const std::uint32_t code = readFully(file.get(), bytes.get(), count)) {
        return code;
    }
    return file.close();
}

// readRegularFile's work on the named file, as readStart's: its bytes into
// buffer, done of them, its status and stamp as opened. Returns 0, the
// error code to raise for the file, or kNotRegular when status is not a
// regular file's.
std::uint32_t readRegular(const std::string& name, std::span<std::byte> buffer, struct stat& status,
                          FileStamp& stamp, std::size_t& done) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below. It changes nothing for a regular file.
    Descriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        // A socket cannot be opened at all: say what it is.
        const std::uint32_t code = lastError();
        return ::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) ? kNotRegular : code;
    }
    if (::fstat(file.get(), &status) != 0) {
        return lastError();
    }
    if (!S_ISREG(status.st_mode)) {
        return kNotRegular;
    }
    stamp = stampOf(status);
    // To the end, whatever size the file reports (a /proc file says 0).
    if (const std::uint32_t code = readUpTo(file.get(), buffer, done)) {
        return code;
    }
    return file.close();
}

// Reads fd to its end into bytes. Returns 0 or the error code of the read
// that failed.
std::uint32_t readAll(int fd, std::string& bytes) {
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    std::uint32_t code = 0;
    for (std::size_t done = kChunk; code == 0 && done == kChunk;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        code = readUpTo(fd, std::as_writable_bytes(std::span(bytes)).subspan(used), done);
        bytes.resize(used + done);
    }
    return code;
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
    std::unique_ptr<std::byte[]> bytes;
    std::size_t count = 0;
    const std::uint32_t code = readStart(name, limit, bytes, count);
    if (code == kNoMemory) {
        throw OutOfMemoryException();
    }
    if (code != 0) {
        bytes.reset();
        raiseFileError(*this, name, code);
    }
    return FileContents(std::move(bytes), count);
}

std::size_t SystemHost::readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                        FileStamp& stamp) {
    requireWellFormedName(name);
    struct stat status {};
    std::size_t done = 0;
    const std::uint32_t code = readRegular(name, buffer, status, stamp, done);
    if (code == kNotRegular) {
        raiseNotRegularFile(name, kindOf(status.st_mode));
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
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
    std::string bytes;
    std::uint32_t code = 0;
    if (name == "-") {
        code = readAll(STDIN_FILENO, bytes);
    } else {
        requireWellFormedName(name);
        // Opened to wait for a FIFO's writer, as a list from a pipe
        // (--files0-from=<(find ...)) needs; O_NOCTTY: a terminal named
        // here never becomes the process's.
        const Descriptor file(::open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        if (!file.isOpen()) {
            raiseFileError(*this, name, lastError());
        }
        code = readAll(file.get(), bytes);
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
    }
    return bytes;
}

}  // namespace vantok::system
