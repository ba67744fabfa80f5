// Which file a name stands for on Windows: its full path, upper-cased as
// the file system compares names, whether or not the file exists.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_name.h"
#include "core/fileio/utf8.h"
#include "host/win32/file_calls.h"
#include "host/win32/paths.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {

// The longest last component, in UTF-16 units, that Windows file systems hold.
constexpr std::size_t kLongestComponent = 255;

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
