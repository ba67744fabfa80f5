// A file written whole or not at all on Windows: a new file under a
// temporary name in the same folder, flushed, then moved into place.
#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/device_name.h"
#include "core/exception.h"
#include "core/fileio/file_services.h"
#include "host/win32/file_calls.h"
#include "host/win32/paths.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {

// A temporary name in path's folder, so that the move stays on one volume.
// It is short whatever path's last component is, so that any name the file
// system takes can be written.
std::string temporaryName(std::string_view path, unsigned attempt) {
    return std::string(folderPart(path)) + temporaryFileName(GetCurrentProcessId(), attempt);
}


// Fills the new file, puts it on the disk, closes it and moves it from
// temporary to target. Returns 0 or the error code of the step that failed;
// the handle is closed on every path.
DWORD fillAndMove(HANDLE file, std::span<const std::byte> bytes, const PlatformName& temporary,
                  const PlatformName& target, bool mayReplace) {
    DWORD code = 0;
    while (code == 0 && !bytes.empty()) {
        const auto count =
            static_cast<DWORD>(bytes.size() < kLargestTransfer ? bytes.size() : kLargestTransfer);
        DWORD written = 0;
        if (WriteFile(file, bytes.data(), count, &written, nullptr) == FALSE) {
            code = GetLastError();
        } else if (written == 0) {
            code = ERROR_DISK_FULL;
        }
        bytes = bytes.subspan(written);
    }
    if (code == 0 && FlushFileBuffers(file) == FALSE) {
        code = GetLastError();
    }
    if (CloseHandle(file) == FALSE && code == 0) {
        code = GetLastError();
    }
    const DWORD replace = mayReplace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (code == 0 && fileCalls().move(temporary, target, replace | MOVEFILE_WRITE_THROUGH) == FALSE) {
        code = GetLastError();
    }
    return code;
}

}  // namespace

OutputTarget SystemHost::checkOutput(const std::string& name, bool mayReplace) {
    const PlatformName platformName(name);
    // A device name is the device in every folder, and reports the
    // attributes of a file.
    if (isReservedDeviceName(name)) {
        raiseNotRegular(name, FileKind::kCharacterDevice, 0);
    }
    const DWORD attributes = fileAttributes(platformName);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return {name};
        }
        raiseFileError(*this, name, code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        raiseNotRegular(name, FileKind::kDirectory, 0);
    }
    if (!mayReplace) {
        raiseOutputExists(name, ERROR_ALREADY_EXISTS);
    }
    return {name};
}

void SystemHost::writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) {
    const PlatformName target(path);
    for (unsigned attempt = 0;; ++attempt) {
        const PlatformName temporary(temporaryName(path, attempt));
        HANDLE file = openFile(temporary, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (code != ERROR_FILE_EXISTS || attempt + 1 == kTemporaryNameAttempts) {
                raiseFileError(*this, path, code);
            }
            continue;
        }
        const DWORD code = fillAndMove(file, bytes, temporary, target, mayReplace);
        if (code != 0) {
            fileCalls().remove(temporary);
            // A move that may not replace refuses a path that has appeared
            // since checkOutput.
            if (code == ERROR_ALREADY_EXISTS && !mayReplace) {
                raiseOutputExists(path, code);
            }
            raiseFileError(*this, path, code);
        }
        return;
    }
}

}  // namespace vantok::system
