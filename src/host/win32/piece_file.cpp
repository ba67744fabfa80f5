// A piece file on Windows: created or truncated, refused unless it is a
// disk file (a device name such as NUL opens a device), written, closed.
#include <windows.h>

#include "host/system_host.h"
#include "host/win32/file_calls.h"
#include "host/win32/handle.h"

namespace vantok::system {

HANDLE openFile(const PlatformName& name, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
    return fileCalls().createFile(name, access, share, disposition, flags);
}

OpenedOutput SystemHost::openOutput(const std::string& name) {
    const PlatformName platformName(name);
    // Open for writing only, created or truncated, shared with no one.
    Handle file(openFile(platformName, GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
    if (!file.isOpen()) {
        return {kNoHandle, GetLastError()};
    }
    // A device name (NUL, CON, COM1 ...) opens the device in any folder: a
    // piece written there would be lost without a failure.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {kNoHandle, 0};
    }
    return {reinterpret_cast<FileHandle>(file.release()), 0};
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
