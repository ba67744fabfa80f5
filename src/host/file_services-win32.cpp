// File services of the cut on Windows, through the file calls chosen at
// start-up (file_calls-win32.h). A name is checked as UTF-8 and converted
// at this boundary, just before the call that takes it.
#include <windows.h>

#include <memory>
#include <new>

#include "core/fileio/file_services.h"
#include "host/file_calls-win32.h"
#include "host/system_host-win32.h"

namespace vantok::system {

HANDLE openFile(const PlatformName& name, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
    return fileCalls().createFile(name, access, share, disposition, flags);
}

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* /*watch*/) {
    // The kind of file calls is fixed here, before any file is touched.
    fileCalls();
    return std::make_unique<SystemHost>();
}

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorText(code, 0); }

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
    HANDLE file = openFile(platformName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        raiseFileError(*this, name, GetLastError());
    }
    // The full 64-bit size: a file of 4 GiB or more is read up to limit
    // too. INVALID_FILE_SIZE is also a valid low half, so only the error
    // code tells a failure.
    SetLastError(NO_ERROR);
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        raiseFileError(*this, name, code);
    }
    const std::uint64_t size = (std::uint64_t{high} << 32U) | low;
    const std::size_t count = size < limit ? static_cast<std::size_t>(size) : limit;
    if constexpr (sizeof(std::size_t) > sizeof(DWORD)) {
        // One ReadFile takes a 32-bit count.
        if (count > MAXDWORD) {
            CloseHandle(file);
            raiseFileError(*this, name, ERROR_INVALID_PARAMETER);
        }
    }
    // Default-initialised: the memory is not touched before the read fills it.
    std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[count]);
    if (!bytes) {
        CloseHandle(file);
        throw OutOfMemoryException();
    }
    DWORD got = 0;
    const BOOL read = ReadFile(file, bytes.get(), static_cast<DWORD>(count), &got, nullptr);
    if (read != TRUE || got != count) {
        // A read that succeeds short met the end of a file that shrank
        // after its size was taken; it has no error code of its own.
        const DWORD code = read != TRUE ? GetLastError() : ERROR_HANDLE_EOF;
        CloseHandle(file);
        bytes.reset();
        raiseFileError(*this, name, code);
    }
    if (CloseHandle(file) == FALSE) {
        const DWORD code = GetLastError();
        bytes.reset();
        raiseFileError(*this, name, code);
    }
    return FileContents(std::move(bytes), count);
}

FileHandle SystemHost::openOutput(const std::string& name) {
    const PlatformName platformName(name);
    // Open for writing only, created or truncated, shared with no one.
    HANDLE file = openFile(platformName, GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return kNoHandle;
    }
    // A device name (NUL, CON, COM1 ...) opens the device in any folder: a
    // piece written there would be lost without a failure.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return kNoHandle;
    }
    return reinterpret_cast<FileHandle>(file);
}

std::uint32_t SystemHost::writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept {
    // A failed WriteFile reports 0 bytes written; its own result adds nothing.
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(handle), data, count, &written, nullptr);
    return written;
}

void SystemHost::closeHandle(FileHandle handle) noexcept {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace vantok::system
