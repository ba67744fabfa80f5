// Reading on Windows: the cut's size query (FindFirstFile, as the file
// system records the size) and read of a container, a piece read whole
// and its stamp, and a list of names read to its end. A name is checked as
// UTF-8 and converted at this boundary, just before the call that takes it.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "core/exception.h"
#include "host/system_host.h"
#include "host/win32/file_calls.h"
#include "host/win32/handle.h"
#include "host/win32/paths.h"

namespace vantok::system {

namespace {

// What tells that the open file changed (FileStamp): its last-write time,
// which every system of the family keeps (the change time only NT's).
// False when the handle cannot be asked; GetLastError says why.
bool stampOf(HANDLE file, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) == FALSE) {
        return false;
    }
    const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32U) | low; };
    stamp = {info.dwVolumeSerialNumber, wide(info.nFileIndexHigh, info.nFileIndexLow),
             wide(info.nFileSizeHigh, info.nFileSizeLow),
             wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
    return true;
}

// What the reads below return besides 0 and a system error code, which
// never takes these values.
constexpr DWORD kNotRegular = 0xFFFFFFFFU;
constexpr DWORD kNoMemory = 0xFFFFFFFEU;

// readWhole's work on the named file: its first bytes, at most limit, into
// bytes and count. Returns 0, the error code to raise for the file, or
// kNoMemory. The file is open only while this runs, so that it is closed
// before the failure is raised.
DWORD readStart(const PlatformName& platformName, std::size_t limit,
                std::unique_ptr<std::byte[]>& bytes, std::size_t& count) {
    Handle file(openFile(platformName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
    if (!file.isOpen()) {
        return GetLastError();
    }
    // The full 64-bit size: a file of 4 GiB or more is read up to limit
    // too. INVALID_FILE_SIZE is also a valid low half, so only the error
    // code tells a failure.
    SetLastError(NO_ERROR);
    DWORD high = 0;
    const DWORD low = GetFileSize(file.get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return GetLastError();
    }
    const std::uint64_t size = (std::uint64_t{high} << 32U) | low;
    count = size < limit ? static_cast<std::size_t>(size) : limit;
    if constexpr (sizeof(std::size_t) > sizeof(DWORD)) {
        // One ReadFile takes a 32-bit count.
        if (count > MAXDWORD) {
            return ERROR_INVALID_PARAMETER;
        }
    }
    // Default-initialised: the memory is not touched before the read fills it.
    bytes.reset(new (std::nothrow) std::byte[count]);
    if (!bytes) {
        return kNoMemory;
    }
    DWORD got = 0;
    const BOOL read = ReadFile(file.get(), bytes.get(), static_cast<DWORD>(count), &got, nullptr);
    if (read != TRUE || got != count) {
        // A read that succeeds short met the end of a file that shrank
        // after its size was taken; it has no error code of its own.
        return read != TRUE ? GetLastError() : ERROR_HANDLE_EOF;
    }
    return file.close();
}

// readRegularFile's work on the named file, as readStart's: its bytes into
// buffer, done of them, and its stamp as opened. Returns 0, the error code
// to raise for the file, or kNotRegular, with kind what the file is.
DWORD readRegular(const PlatformName& platformName, std::span<std::byte> buffer, FileKind& kind,
                  FileStamp& stamp, std::size_t& done) {
    Handle file(openFile(platformName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN));
    if (!file.isOpen()) {
        // A directory cannot be opened as a file: say what it is.
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED && isDirectory(platformName)) {
            kind = FileKind::kDirectory;
            return kNotRegular;
        }
        return code;
    }
    const DWORD type = GetFileType(file.get());
    if (type != FILE_TYPE_DISK) {
        kind = type == FILE_TYPE_CHAR   ? FileKind::kCharacterDevice
               : type == FILE_TYPE_PIPE ? FileKind::kFifo
                                        : FileKind::kOther;
        return kNotRegular;
    }
    if (!stampOf(file.get(), stamp)) {
        return GetLastError();
    }
    // To the end, whatever size the file reports.
    while (done < buffer.size()) {
        const std::size_t room = buffer.size() - done;
        const auto count = static_cast<DWORD>(room < kLargestTransfer ? room : kLargestTransfer);
        DWORD got = 0;
        if (ReadFile(file.get(), buffer.data() + done, count, &got, nullptr) == FALSE) {
            return GetLastError();
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return file.close();
}

// Reads file to its end into bytes; a pipe whose writer has gone ends like
// a file. Returns 0 or the error code of the read that failed.
DWORD readAll(HANDLE file, std::string& bytes) {
    constexpr DWORD kChunk = 64 * 1024;
    DWORD code = 0;
    for (DWORD got = kChunk; code == 0 && got > 0;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        got = 0;
        if (ReadFile(file, bytes.data() + used, kChunk, &got, nullptr) == FALSE &&
            GetLastError() != ERROR_BROKEN_PIPE) {
            code = GetLastError();
        }
        bytes.resize(used + got);
    }
    return code;
}

}  // namespace

std::uint64_t SystemHost::querySize(const std::string& name) {
    const PlatformName platformName(name);
    std::uint64_t size = 0;
    if (!fileCalls().findSize(platformName, size)) {
        raiseFileError(*this, name, GetLastError());
    }
    return size;
}

FileContents SystemHost::readWhole(const std::string& name, std::size_t limit) {
    const PlatformName platformName(name);
    std::unique_ptr<std::byte[]> bytes;
    std::size_t count = 0;
    const DWORD code = readStart(platformName, limit, bytes, count);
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
    const PlatformName platformName(name);
    FileKind kind = FileKind::kOther;
    std::size_t done = 0;
    const DWORD code = readRegular(platformName, buffer, kind, stamp, done);
    if (code == kNotRegular) {
        raiseNotRegular(name, kind, 0);
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
    }
    return done;
}

FileStamp SystemHost::stampFile(const std::string& name) {
    const PlatformName platformName(name);
    // No right to the data: a writer's sharing rules do not keep it out.
    const Handle file(openFile(platformName, FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL));
    FileStamp stamp;
    if (file.get() == INVALID_HANDLE_VALUE || !stampOf(file.get(), stamp)) {
        raiseFileError(*this, name, GetLastError());
    }
    return stamp;
}

std::string SystemHost::readToEnd(const std::string& name) {
    std::string bytes;
    DWORD code = 0;
    if (name == "-") {
        const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        if (input == INVALID_HANDLE_VALUE || input == nullptr) {
            raiseFileError(*this, name, GetLastError());
        }
        code = readAll(input, bytes);
    } else {
        const Handle file(openFile(PlatformName(name), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN));
        if (!file.isOpen()) {
            raiseFileError(*this, name, GetLastError());
        }
        code = readAll(file.get(), bytes);
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
    }
    return bytes;
}

}  // namespace vantok::system
