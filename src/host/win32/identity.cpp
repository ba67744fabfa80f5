// Which file a name stands for on Windows: a file that exists by its
// volume's serial number and file index, one that does not by its folder's
// and its last component as the folder compares names.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_name.h"
#include "core/utf8.h"
#include "host/system_host.h"
#include "host/win32/file_calls.h"
#include "host/win32/file_facts.h"
#include "host/win32/paths.h"
#include "host/win32/search.h"

namespace vantok::system {

namespace {

// The longest last component, in UTF-16 units, that Windows file systems
// hold; under Wine also in bytes of its UTF-8 Unix name.
constexpr std::size_t kLongestComponent = 255;

// Why the dry run cannot tell under Wine whether a piece may be written.
constexpr char kUnixPermissions[] =
    "Wine leaves write access to the Unix user's permissions, which Windows does not show";
constexpr char kDanglingLink[] =
    "a symbolic link to nothing: the piece is created where it leads, if that folder is there";

FileIdentity existingFile(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.folder = (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow;
    identity.exists = true;
    return identity;
}

// A full path taken apart: its folder (a root keeps its separator) and its
// last component.
struct PathParts {
    std::string folder;
    std::string leaf;
};

PathParts splitPath(const std::string& path) {
    const std::size_t separator = lastSeparator(path);
    if (separator == std::string::npos) {
        return {std::string(), path};
    }
    const bool root = separator > 0 && path[separator - 1] == ':';
    return {path.substr(0, root ? separator + 1 : separator), path.substr(separator + 1)};
}

// Whether the name is longer than the calls or the folder take.
bool tooLong(const std::string& name, const std::string& fullPath, const std::string& leaf) {
    const std::size_t longest = fileCalls().longestName;
    // The ANSI calls convert the name as given under Wine, the full path on
    // Windows.
    const std::string& converted = underWine() ? name : fullPath;
    return utf8ToUtf16(leaf).size() > kLongestComponent ||
           (underWine() && leaf.size() > kLongestComponent) ||
           (longest != 0 && utf8ToUtf16(converted).size() > longest);
}

// A piece that Windows refuses to create; under Wine, a piece that only the
// Unix user's permissions may refuse.
void markUnwritable(PieceTarget& target) {
    if (underWine()) {
        target.uncertain = kUnixPermissions;
    } else {
        target.refused = true;
    }
}

// A piece that createOutput is bound to fail on.
PieceTarget refusedTarget() {
    PieceTarget target;
    target.refused = true;
    return target;
}

// The dry run's lookups. The last folder asked about is remembered: a dry
// run asks about the same one 24 times for every container, and writes
// nothing that could change its facts.
class HandleLookup final : public FileLookup {
public:
    std::optional<FileIdentity> identifyFile(const std::string& name) override;
    std::optional<FileIdentity> locateFile(const std::string& name) override;
    PieceTarget probePiece(const std::string& name) override;
    bool isSearch(const std::string& name) override { return hasWildcard(name); }
    std::optional<std::string> searchFirst(const std::string& name,
                                           std::span<const std::string> created) override;

private:
    struct Place {
        FileIdentity identity;
        std::string leaf;  // as the name spells it
        bool mayWrite = true;
    };
    // Where name would live; nothing when its folder cannot be looked at.
    std::optional<Place> placeOf(const std::string& name);
    const FileFacts* folderFacts(const std::string& folder);
    // A piece where nothing is: created, if its folder may be written.
    PieceTarget newFile(const std::string& name);
    PieceTarget existingPiece(const std::string& name, const FileFacts& facts);

    std::string lastFolder_;
    std::optional<FileFacts> lastFacts_;
};

const FileFacts* HandleLookup::folderFacts(const std::string& folder) {
    if (!lastFacts_ || folder != lastFolder_) {
        lastFolder_ = folder;
        lastFacts_ = queryFile(PlatformName(folder.empty() ? "." : folder), false);
    }
    return lastFacts_->isFolder() ? &*lastFacts_ : nullptr;
}

std::optional<HandleLookup::Place> HandleLookup::placeOf(const std::string& name) {
    try {
        const std::optional<std::string> path = fileCalls().fullPath(PlatformName(name));
        if (!path) {
            return std::nullopt;
        }
        const PathParts parts = splitPath(*path);
        const FileFacts* folder = folderFacts(parts.folder);
        if (folder == nullptr) {
            return std::nullopt;
        }
        Place place;
        place.identity = existingFile(folder->info);
        place.identity.exists = false;
        // The name as the folder compares it: "A.003" is "a.003" unless the
        // folder is case-sensitive.
        std::optional<std::string> compared = parts.leaf;
        if (!folder->caseSensitive) {
            compared = fileCalls().upperCase(PlatformName(parts.leaf));
        }
        if (!compared) {
            return std::nullopt;
        }
        place.identity.name = *compared;
        place.identity.fits = !tooLong(name, *path, parts.leaf);
        place.leaf = parts.leaf;
        place.mayWrite = folder->mayWrite;
        return place;
    } catch (const Exception&) {
        // A name that is not UTF-8, or that the ANSI code page cannot hold,
        // finds no file.
        return std::nullopt;
    }
}

std::optional<FileIdentity> HandleLookup::locateFile(const std::string& name) {
    const std::optional<Place> place = placeOf(name);
    return place ? std::optional(place->identity) : std::nullopt;
}

std::optional<FileIdentity> HandleLookup::identifyFile(const std::string& name) {
    try {
        const FileFacts facts = queryFile(PlatformName(name), false);
        if (facts.isDisk()) {
            return existingFile(facts.info);
        }
    } catch (const Exception&) {
        return std::nullopt;
    }
    return locateFile(name);
}

PieceTarget HandleLookup::newFile(const std::string& name) {
    const std::optional<Place> place = placeOf(name);
    if (!place) {
        return refusedTarget();
    }
    PieceTarget target;
    target.identity = place->identity;
    if (!place->mayWrite) {
        markUnwritable(target);
    }
    return target;
}

PieceTarget HandleLookup::existingPiece(const std::string& name, const FileFacts& facts) {
    const DWORD attributes = facts.info.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return refusedTarget();
    }
    PieceTarget target;
    target.identity = existingFile(facts.info);
    target.sharedFile = facts.info.nNumberOfLinks > 1;
    // Windows refuses to write a read-only file, whoever asks.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 || !facts.mayWrite) {
        markUnwritable(target);
    }
    // The name itself, not followed, is a symbolic link: pieces of the
    // name it leads to are the same file.
    const DWORD own = fileAttributes(PlatformName(name));
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        facts.finalPath) {
        target.linkedPlace = locateFile(*facts.finalPath);
    }
    return target;
}

PieceTarget HandleLookup::probePiece(const std::string& name) {
    const PlatformName platformName(name);
    // A device name opens the device in any folder.
    if (isReservedDeviceName(name)) {
        return refusedTarget();
    }
    const FileFacts facts = queryFile(platformName, true);
    if (facts.error == 0) {
        // A FIFO, a device (\\.\NUL) or a folder never takes a piece.
        return facts.isDisk() ? existingPiece(name, facts) : refusedTarget();
    }
    if (facts.error != ERROR_FILE_NOT_FOUND) {
        // A missing folder, a loop of links, a name the system takes for
        // no file: the creation fails the same way.
        return refusedTarget();
    }
    PieceTarget target = newFile(name);
    const DWORD own = fileAttributes(platformName);
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        target.uncertain = kDanglingLink;
    }
    return target;
}

std::optional<std::string> HandleLookup::searchFirst(const std::string& name,
                                                     std::span<const std::string> created) {
    if (!hasWildcard(name)) {
        return std::nullopt;
    }
    const std::optional<Place> pattern = placeOf(name);
    if (!pattern) {
        return std::nullopt;
    }
    // The file system lists a folder's names in their upper-cased order
    // (NTFS, and Wine): the first of them is the least, on the disk or not.
    std::optional<std::string> first;
    std::u16string firstKey;
    const auto consider = [&](const std::string& leaf) {
        const std::optional<std::string> upper = fileCalls().upperCase(PlatformName(leaf));
        const std::u16string key = utf8ToUtf16(upper.value_or(leaf));
        if (!first || key < firstKey) {
            first = leaf;
            firstKey = key;
        }
    };
    std::string found;
    std::uint64_t size = 0;
    if (fileCalls().findFirst(PlatformName(name), found, size)) {
        consider(found);
    }
    const std::u16string wanted = utf8ToUtf16(pattern->identity.name);
    for (const std::string& file : created) {
        const std::optional<Place> place = placeOf(file);
        if (place && place->identity.device == pattern->identity.device &&
            place->identity.folder == pattern->identity.folder &&
            patternFinds(wanted, utf8ToUtf16(place->identity.name)) &&
            !identifyFile(file).value_or(FileIdentity()).exists) {
            consider(place->leaf);
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return std::string(folderPart(name)) + *first;
}

}  // namespace

std::unique_ptr<FileLookup> SystemHost::startLookup() { return std::make_unique<HandleLookup>(); }

}  // namespace vantok::system
