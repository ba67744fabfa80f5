// Which file a name stands for on Linux: a file that exists by its device
// and inode, one that does not by its folder's and its last component, as
// a dry run asks many times over.
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/utf8.h"
#include "host/linux/folder_names.h"
#include "host/linux/paths.h"
#include "host/linux/piece_risks.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {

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
    bool overlay = false;   // it lies on an overlay file system
    std::optional<FolderNames> names;
};

// The facts of folder, or nothing when it cannot be looked at.
std::optional<FolderFacts> lookAtFolder(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        return std::nullopt;
    }
    FolderFacts facts;
    facts.device = status.st_dev;
    facts.inode = status.st_ino;
    // One statfs tells the longest name (as pathconf would ask it) and the
    // file system's kind.
    struct statfs system {};
    const bool known = ::statfs(folder.c_str(), &system) == 0;
    facts.longestName =
        known && system.f_namelen > 0 ? static_cast<std::size_t>(system.f_namelen) : NAME_MAX;
    facts.longestPath = PATH_MAX;
    facts.overlay = known && system.f_type == OVERLAYFS_SUPER_MAGIC;
    // A removed folder (a working folder deleted under the process) has no
    // links left, and nothing can be created in it.
    facts.writable =
        status.st_nlink > 0 && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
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
FileIdentity existingFile(std::uint64_t device, std::uint64_t inode) {
    FileIdentity identity;
    identity.device = device;
    identity.folder = inode;
    identity.exists = true;
    return identity;
}

// What a probe reads of a file; follow: of the file a final link leads to.
bool lookAt(const std::string& name, bool follow, struct statx& status) {
    constexpr unsigned kFields = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO;
    return ::statx(AT_FDCWD, name.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, kFields, &status) == 0;
}

std::uint64_t deviceOf(const struct statx& status) {
    return makedev(status.stx_dev_major, status.stx_dev_minor);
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
        return createdIn(*facts, name);
    }

    // A piece that this process creates in the folder facts describes.
    PieceTarget createdIn(const FolderFacts& facts, const std::string& name) {
        if (!created_) {
            created_ = createdFiles();
        }
        PieceTarget target;
        target.identity = placeIn(facts, name);
        target.refused = !facts.writable;
        target.createdUnwritable = created_->unwritable;
        target.uncertain = created_->unknown;
        return target;
    }

    // An existing regular file: its flags, its permission for this
    // process, and what may stop it being written all the same.
    void writeExisting(const std::string& name, const struct statx& status,
                       const FolderFacts* facts, PieceTarget& target) {
        target.refused = refusesTruncation(name.c_str(), status) ||
                         ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0;
        if (!target.refused) {
            target.uncertain =
                existingFileRisk(status, target.sharedFile && onOverlay(name, status, facts));
        }
    }

    // Whether the file lies on an overlay: asked of its folder's file
    // system, or of its own where it is on another.
    static bool onOverlay(const std::string& name, const struct statx& status,
                          const FolderFacts* facts) {
        if (facts != nullptr && facts->device == deviceOf(status)) {
            return facts->overlay;
        }
        struct statfs system {};
        return ::statfs(name.c_str(), &system) == 0 && system.f_type == OVERLAYFS_SUPER_MAGIC;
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
    // How the files this process creates come out, once a piece is new.
    std::optional<CreatedFiles> created_;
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
        return existingFile(status.st_dev, status.st_ino);
    }
    const std::optional<std::string> path = createdPath(name);
    return path ? locateFile(*path) : std::nullopt;
}

PieceTarget FolderLookup::probePiece(const std::string& name) {
    // No call at all for a name that a read of its folder shows missing;
    // otherwise one statx for a name that finds nothing or a file that is
    // no link, the usual cases, which also tells a file's flags; a link is
    // followed by another.
    FolderFacts* facts = folderFacts(folderPath(name));
    if (facts != nullptr && !facts->names->mayHold(lastComponent(name))) {
        return createdIn(*facts, name);
    }
    struct statx status {};
    const bool found = lookAt(name, false, status);
    const bool link = found && S_ISLNK(status.stx_mode);
    if (link && !lookAt(name, true, status)) {
        return errno == ENOENT ? danglingLink(name) : refusedTarget();  // or a loop of links
    }
    if (!found) {
        return errno == ENOENT ? newFile(name) : refusedTarget();
    }
    PieceTarget target;
    target.identity = existingFile(deviceOf(status), status.stx_ino);
    target.sharedFile = status.stx_nlink > 1;
    target.refused = !S_ISREG(status.stx_mode);
    if (!target.refused) {
        writeExisting(name, status, facts, target);
    }
    if (link) {
        target.linkedPlace = linkedPlace(name);
    }
    return target;
}

std::unique_ptr<FileLookup> SystemHost::startLookup() { return std::make_unique<FolderLookup>(); }

}  // namespace vantok::system
