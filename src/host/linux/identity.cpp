// Which file a name stands for on Linux: a file that exists by its device
// and inode, one that does not by its folder's and its last component, as
// a dry run asks many times over.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/fileio/utf8.h"
#include "host/linux/folder_names.h"
#include "host/linux/paths.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {

using posix::folderPath;
using posix::lastComponent;

// How many symbolic links identifyFile follows, as Linux's own lookup does.
constexpr int kMostLinkHops = 40;

// The name that opening name for writing would create, name itself unless
// it is a dangling symbolic link: then the name its chain of links ends
// in. Nothing when a link cannot be read.
std::optional<std::string> createdPath(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            break;
        }
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.starts_with('/') || path.find('/') == std::string::npos) {
            path = std::move(target);
        } else {
            path = std::string(folderPath(path)).append("/").append(target);
        }
    }
    return path;
}

// What locateFile and probePiece need of a folder.
struct FolderFacts {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::size_t longestName = 0;
    std::size_t longestPath = 0;
    bool writable = false;  // a new file can be made in it
    std::optional<posix::FolderNames> names;
};

std::size_t folderLimit(const char* folder, int which, std::size_t fallback) {
    const long limit = ::pathconf(folder, which);
    return limit > 0 ? static_cast<std::size_t>(limit) : fallback;
}

// The facts of folder, or nothing when it cannot be looked at.
std::optional<FolderFacts> lookAtFolder(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return std::nullopt;
    }
    FolderFacts facts;
    facts.device = status.st_dev;
    facts.inode = status.st_ino;
    facts.longestName = folderLimit(folder.c_str(), _PC_NAME_MAX, NAME_MAX);
    facts.longestPath = folderLimit(folder.c_str(), _PC_PATH_MAX, PATH_MAX);
    facts.writable = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    facts.names.emplace(folder, static_cast<std::uint64_t>(status.st_size));
    return facts;
}

// Where name would live, in the folder facts describes.
FileIdentity placeIn(const FolderFacts& facts, std::string_view name) {
    const std::string_view leaf = lastComponent(name);
    FileIdentity identity;
    identity.device = facts.device;
    identity.folder = facts.inode;
    identity.name = leaf;
    // Both limits count bytes; the path limit counts the terminating zero.
    identity.fits = leaf.size() <= facts.longestName && name.size() < facts.longestPath;
    return identity;
}

// The identity of a file that exists, from its status.
FileIdentity existingFile(const struct stat& status) {
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.folder = status.st_ino;
    identity.exists = true;
    return identity;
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
class FolderLookup final : public FileLookup {
public:
    std::optional<FileIdentity> identifyFile(const std::string& name) override;
    std::optional<FileIdentity> locateFile(const std::string& name) override;
    PieceTarget probePiece(const std::string& name) override;

private:
    FolderFacts* folderFacts(std::string_view folder) {
        if (lastFacts_ && folder == lastFolder_) {
            return &*lastFacts_;
        }
        lastFacts_.reset();
        lastFolder_ = folder;
        lastFacts_ = lookAtFolder(lastFolder_);
        return lastFacts_ ? &*lastFacts_ : nullptr;
    }

    // A piece that does not exist yet: created in its folder, if that may
    // be written.
    PieceTarget newFile(const std::string& name) {
        const FolderFacts* facts = folderFacts(folderPath(name));
        if (facts == nullptr) {
            return refusedTarget();
        }
        PieceTarget target;
        target.identity = placeIn(*facts, name);
        target.refused = !facts->writable;
        return target;
    }

    // A dangling link: opening it creates the name its chain ends in.
    PieceTarget danglingLink(const std::string& name) {
        const std::optional<std::string> path = createdPath(name);
        if (!path) {
            return refusedTarget();
        }
        PieceTarget target = newFile(*path);
        target.linkedPlace = target.identity;
        return target;
    }

    // Where a symbolic link's chain ends, by name: the place of its last
    // name, when its folder can be looked at.
    std::optional<FileIdentity> linkedPlace(const std::string& name) {
        const std::optional<std::string> path = createdPath(name);
        return path ? locateFile(*path) : std::nullopt;
    }

    std::string lastFolder_;
    std::optional<FolderFacts> lastFacts_;
};

}  // namespace

std::optional<FileIdentity> FolderLookup::locateFile(const std::string& name) {
    if (!isAscii(name) && findInvalidUtf8(name) != kWellFormed) {
        return std::nullopt;
    }
    const FolderFacts* facts = folderFacts(folderPath(name));
    return facts == nullptr ? std::nullopt : std::optional(placeIn(*facts, name));
}

std::optional<FileIdentity> FolderLookup::identifyFile(const std::string& name) {
    if (!isAscii(name) && findInvalidUtf8(name) != kWellFormed) {
        return std::nullopt;
    }
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0) {
        return existingFile(status);
    }
    const std::optional<std::string> path = createdPath(name);
    return path ? locateFile(*path) : std::nullopt;
}

PieceTarget FolderLookup::probePiece(const std::string& name) {
    // No call at all for a name that a read of its folder shows missing;
    // otherwise one lstat for a name that finds nothing or a file that is
    // no link, the usual cases; a link is followed by stat.
    FolderFacts* facts = folderFacts(folderPath(name));
    if (facts != nullptr && !facts->names->mayHold(lastComponent(name))) {
        PieceTarget target;
        target.identity = placeIn(*facts, name);
        target.refused = !facts->writable;
        return target;
    }
    struct stat status {};
    const bool found = ::lstat(name.c_str(), &status) == 0;
    const bool link = found && S_ISLNK(status.st_mode);
    if (link && ::stat(name.c_str(), &status) != 0) {
        return errno == ENOENT ? danglingLink(name) : refusedTarget();  // or a loop of links
    }
    if (!found) {
        return errno == ENOENT ? newFile(name) : refusedTarget();
    }
    PieceTarget target;
    target.identity = existingFile(status);
    target.refused = !S_ISREG(status.st_mode) ||
                     ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0;
    target.sharedFile = status.st_nlink > 1;
    if (link) {
        target.linkedPlace = linkedPlace(name);
    }
    return target;
}

std::unique_ptr<FileLookup> SystemHost::startLookup() { return std::make_unique<FolderLookup>(); }

}  // namespace vantok::system
