// File services of the companions on Windows: reading a piece, writing a
// container whole or not at all, and telling which file a name stands for.
// The wide or the ANSI calls, as fileCalls() chose them.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/fileio/file_services.h"
#include "core/fileio/utf8.h"
#include "core/device_name.h"
#include "host/file_calls-win32.h"
#include "host/system_host-win32.h"

namespace vantok::system {

namespace {

// The most a single ReadFile or WriteFile is asked to move.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30U;

// The longest last component, in UTF-16 units, that Windows file systems hold.
constexpr std::size_t kLongestComponent = 255;

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

// The folder part of path, separator included: "" for a bare name, "C:" for
// a name relative to a drive's current folder.
std::string_view folderPart(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    if (separator != std::string_view::npos) {
        return path.substr(0, separator + 1);
    }
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string_view();
}

DWORD fileAttributes(const PlatformName& name) { return fileCalls().attributes(name); }

bool isDirectory(const PlatformName& name) {
    const DWORD attributes = fileAttributes(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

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

// Whether createOutput of name is bound to fail: a device name, a folder,
// or nothing there in a folder that is missing. A name the calls cannot
// take raises here what createOutput raises.
bool refusesPiece(const std::string& name) {
    const PlatformName platformName(name);
    if (isReservedDeviceName(name)) {
        return true;
    }
    const DWORD attributes = fileAttributes(platformName);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Nothing there: created, unless its folder is missing too or the
        // system takes no such name.
        const DWORD code = GetLastError();
        return code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The dry run's lookups: by full path, which needs no memory of folders.
class PathLookup final : public FileLookup {
public:
    std::optional<FileIdentity> identifyFile(const std::string& name) override;
    std::optional<FileIdentity> locateFile(const std::string& name) override;
    PieceTarget probePiece(const std::string& name) override;
};

}  // namespace

std::size_t SystemHost::readRegularFile(const std::string& name, std::span<std::byte> buffer) {
    const PlatformName platformName(name);
    HANDLE file = openFile(platformName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        // A directory cannot be opened as a file: say what it is.
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED && isDirectory(platformName)) {
            raiseNotRegular(name, FileKind::kDirectory);
        }
        raiseFileError(*this, name, code);
    }
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) {
        CloseHandle(file);
        switch (type) {
            case FILE_TYPE_CHAR:
                raiseNotRegular(name, FileKind::kCharacterDevice);
            case FILE_TYPE_PIPE:
                raiseNotRegular(name, FileKind::kFifo);
            default:
                raiseNotRegular(name, FileKind::kOther);
        }
    }
    // To the end, whatever size the file reports.
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t room = buffer.size() - done;
        const auto count = static_cast<DWORD>(room < kLargestTransfer ? room : kLargestTransfer);
        DWORD got = 0;
        if (ReadFile(file, buffer.data() + done, count, &got, nullptr) == FALSE) {
            const DWORD code = GetLastError();
            CloseHandle(file);
            raiseFileError(*this, name, code);
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (CloseHandle(file) == FALSE) {
        raiseFileError(*this, name, GetLastError());
    }
    return done;
}

std::string SystemHost::readToEnd(const std::string& name) {
    const bool standardInput = name == "-";
    HANDLE file = standardInput ? GetStdHandle(STD_INPUT_HANDLE)
                                : openFile(PlatformName(name), GENERIC_READ, FILE_SHARE_READ,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        raiseFileError(*this, name, GetLastError());
    }
    std::string bytes;
    constexpr DWORD kChunk = 64 * 1024;
    DWORD code = 0;
    for (DWORD got = kChunk; code == 0 && got > 0;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        got = 0;
        // A pipe whose writer has gone ends like a file.
        if (ReadFile(file, bytes.data() + used, kChunk, &got, nullptr) == FALSE &&
            GetLastError() != ERROR_BROKEN_PIPE) {
            code = GetLastError();
        }
        bytes.resize(used + got);
    }
    if (!standardInput) {
        CloseHandle(file);
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
    }
    return bytes;
}

OutputTarget SystemHost::checkOutput(const std::string& name) {
    const PlatformName platformName(name);
    // A device name is the device in every folder, and reports the
    // attributes of a file.
    if (isReservedDeviceName(name)) {
        raiseNotRegular(name, FileKind::kCharacterDevice);
    }
    const DWORD attributes = fileAttributes(platformName);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return {name, false};
        }
        raiseFileError(*this, name, code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        raiseNotRegular(name, FileKind::kDirectory);
    }
    return {name, true};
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
            raiseFileError(*this, path, code);
        }
        return;
    }
}

std::optional<FileIdentity> PathLookup::locateFile(const std::string& name) {
    FileIdentity identity;
    try {
        // The full path names the file whatever the spelling: relative, in
        // another case, or with trailing dots and spaces.
        const std::optional<std::string> path = fileCalls().comparablePath(PlatformName(name));
        if (!path) {
            return std::nullopt;
        }
        identity.name = *path;
    } catch (const Exception&) {
        // A name that is not UTF-8, or that the ANSI code page cannot hold,
        // finds no file.
        return std::nullopt;
    }
    const std::size_t separator = lastSeparator(name);
    const std::string_view leaf = separator == std::string::npos
                                      ? std::string_view(name)
                                      : std::string_view(name).substr(separator + 1);
    identity.fits = utf8ToUtf16(leaf).size() <= kLongestComponent;
    return identity;
}

// The full path names a file whether or not it exists.
std::optional<FileIdentity> PathLookup::identifyFile(const std::string& name) {
    return locateFile(name);
}

PieceTarget PathLookup::probePiece(const std::string& name) {
    return {locateFile(name), refusesPiece(name)};
}

std::unique_ptr<FileLookup> SystemHost::startLookup() { return std::make_unique<PathLookup>(); }

}  // namespace vantok::system
