// File services of the companions on Linux and other POSIX hosts: reading
// a piece, writing a container whole or not at all, and telling which file
// a name stands for.
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "core/fileio/file_services.h"
#include "core/fileio/utf8.h"
#include "host/folder_names-posix.h"
#include "host/posix_io.h"
#include "host/system_host-posix.h"
#include "host/temporary_name-posix.h"

namespace vantok::system {

namespace {

using posix::kindOf;
using posix::lastError;
using posix::TemporaryName;

// How many symbolic links identifyFile follows, as Linux's own lookup does.
constexpr int kMostLinkHops = 40;

std::string_view lastComponent(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The folder that holds name, as a path that can be opened: "." for a name
// without a slash, "/" for one right under the root.
std::string_view folderPath(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? std::string_view("/") : name.substr(0, slash);
}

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

// Returned by placeUnnamed when the file system has no unnamed files, or
// the system no way to name one.
constexpr std::uint32_t kNoUnnamedFiles = posix::kCannotLinkUnnamed;

// What the new file is to hold, and the file it replaces, if any.
struct NewFile {
    std::span<const std::byte> bytes;
    std::optional<struct stat> replaced;
};

// Gives fd the owner, group and permissions of the file it replaces, so
// that a rebuilt file is no more open to others than the old one was. Where
// the owner cannot be kept (another user's file), neither are the set-user
// and set-group bits. Returns 0 or the error code of the permissions.
std::uint32_t keepOwnerAndMode(int fd, const struct stat& replaced) {
    mode_t mode = replaced.st_mode & 07777U;
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    }
    return ::fchmod(fd, mode) == 0 ? 0 : lastError();
}

// Gives fd what file is to have and puts it on the disk. Returns 0 or the
// error code.
std::uint32_t fillAndSync(int fd, const NewFile& file) {
    std::uint32_t code = file.replaced ? keepOwnerAndMode(fd, *file.replaced) : 0;
    if (code == 0) {
        code = posix::writeFully(fd, file.bytes);
    }
    if (code == 0 && ::fsync(fd) != 0) {
        code = lastError();
    }
    return code;
}

std::uint32_t renameIn(int dir, const char* from, const char* to) {
    return ::renameat(dir, from, dir, to) == 0 ? 0 : lastError();
}

// Renames from to to in dir, never replacing an existing to. Returns 0 or
// the error code. linked tells that to was made a hard link of from, which
// is still there.
std::uint32_t renameWithoutReplacing(int dir, const char* from, const char* to, bool& linked) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return lastError();
    }
    // No atomic no-replace rename here (FUSE, NFS): a hard link refuses an
    // existing name just as atomically.
    if (::linkat(dir, from, dir, to, 0) == 0) {
        linked = true;
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) {
        return lastError();
    }
    // No hard links either (FAT): look, then rename. A file that appears
    // between the two is replaced.
    struct stat status {};
    if (::fstatat(dir, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return EEXIST;
    }
    return errno == ENOENT ? renameIn(dir, from, to) : lastError();
}

// The new file as an unnamed file of dir (O_TMPFILE), linked in as leaf
// once it is on the disk: until then it has no name, so nothing is left if
// the process dies. Returns 0, the error code, or kNoUnnamedFiles when the
// file system cannot make one or the system cannot name it.
std::uint32_t placeUnnamed(int dir, const std::string& leaf, const NewFile& file,
                           bool mayReplace, TemporaryFileWatch* watch) {
    const int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kNoUnnamedFiles
                                                                         : lastError();
    }
    std::uint32_t code = fillAndSync(fd, file);
    if (code == 0) {
        code = posix::linkUnnamed(fd, dir, leaf.c_str());
        if (code == EEXIST && mayReplace) {
            // Only a rename replaces a file, and it takes a name: link the
            // file in under a temporary one first.
            TemporaryName temporary(dir, watch);
            code = temporary.link(fd);
            if (code == 0) {
                code = renameIn(dir, temporary.name(), leaf.c_str());
            }
            if (code == 0) {
                temporary.release();
            }
        }
    }
    // fsync has reported every write error, and the file may already have
    // its name: what close says changes nothing.
    ::close(fd);
    return code;
}

// The new file under a short temporary name of its own in dir, renamed to
// leaf once it is on the disk. Returns 0 or the error code.
std::uint32_t placeNamed(int dir, const std::string& leaf, const NewFile& file,
                         bool mayReplace, TemporaryFileWatch* watch) {
    TemporaryName temporary(dir, watch);
    int fd = -1;
    std::uint32_t code = temporary.create(fd);
    if (code != 0) {
        return code;
    }
    code = fillAndSync(fd, file);
    if (::close(fd) != 0 && code == 0) {
        code = lastError();
    }
    if (code != 0) {
        return code;
    }
    if (mayReplace) {
        code = renameIn(dir, temporary.name(), leaf.c_str());
        if (code == 0) {
            temporary.release();
        }
        return code;
    }
    // After a hard link, temporary removes its own name.
    bool linked = false;
    code = renameWithoutReplacing(dir, temporary.name(), leaf.c_str(), linked);
    if (code == 0 && !linked) {
        temporary.release();
    }
    return code;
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
            return {std::nullopt, true};
        }
        return {placeIn(*facts, name), !facts->writable};
    }

    std::string lastFolder_;
    std::optional<FolderFacts> lastFacts_;
};

}  // namespace

std::size_t SystemHost::readRegularFile(const std::string& name, std::span<std::byte> buffer) {
    requireWellFormedName(name);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused
    // below. It changes nothing for a regular file.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        // A socket cannot be opened at all: say what it is.
        const std::uint32_t code = lastError();
        if (::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            raiseNotRegular(name, kindOf(status.st_mode));
        }
        raiseFileError(*this, name, code);
    }
    if (::fstat(fd, &status) != 0) {
        const std::uint32_t code = lastError();
        ::close(fd);
        raiseFileError(*this, name, code);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        raiseNotRegular(name, kindOf(status.st_mode));
    }
    // To the end, whatever size the file reports (a /proc file says 0).
    std::size_t done = 0;
    const std::uint32_t code = posix::readUpTo(fd, buffer, done);
    if (code != 0) {
        ::close(fd);
        raiseFileError(*this, name, code);
    }
    if (::close(fd) != 0) {
        raiseFileError(*this, name, lastError());
    }
    return done;
}

std::string SystemHost::readToEnd(const std::string& name) {
    const bool standardInput = name == "-";
    if (!standardInput) {
        requireWellFormedName(name);
    }
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        raiseFileError(*this, name, lastError());
    }
    std::string bytes;
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    std::uint32_t code = 0;
    for (std::size_t done = kChunk; code == 0 && done == kChunk;) {
        const std::size_t used = bytes.size();
        bytes.resize(used + kChunk);
        code = posix::readUpTo(fd, std::as_writable_bytes(std::span(bytes)).subspan(used), done);
        bytes.resize(used + done);
    }
    if (!standardInput) {
        ::close(fd);
    }
    if (code != 0) {
        raiseFileError(*this, name, code);
    }
    return bytes;
}

OutputTarget SystemHost::checkOutput(const std::string& name) {
    requireWellFormedName(name);
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {name, false};
        }
        raiseFileError(*this, name, lastError());
    }
    if (S_ISLNK(status.st_mode)) {
        if (::stat(name.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                raiseNotRegular(name, FileKind::kDanglingLink);
            }
            raiseFileError(*this, name, lastError());
        }
        if (!S_ISREG(status.st_mode)) {
            raiseNotRegular(name, kindOf(status.st_mode));
        }
        // The target is rebuilt where it lives, and the link stays.
        const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr),
                                                                 &std::free);
        if (!target) {
            raiseFileError(*this, name, lastError());
        }
        return {std::string(target.get()), true};
    }
    if (!S_ISREG(status.st_mode)) {
        raiseNotRegular(name, kindOf(status.st_mode));
    }
    return {name, true};
}

void SystemHost::writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) {
    // path is checkOutput's: the operand itself, checked as UTF-8 by the
    // caller, or the file a link to it names, whose name may be any bytes.
    if (path.empty()) {
        raiseFileError(*this, path, ENOENT);
    }
    const std::string leaf(lastComponent(path));
    if (leaf.empty() || leaf == "." || leaf == "..") {
        raiseFileError(*this, path, EISDIR);
    }
    // A folder that may not be read (a drop folder, mode 1733) can still
    // take a new name: open it only as a place (O_PATH), which cannot be
    // flushed.
    const std::string folder(folderPath(path));
    bool mayFlush = true;
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 && errno == EACCES) {
        dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        mayFlush = false;
    }
    if (dir < 0) {
        raiseFileError(*this, path, lastError());
    }
    NewFile file{bytes, std::nullopt};
    struct stat replaced {};
    if (mayReplace && ::fstatat(dir, leaf.c_str(), &replaced, 0) == 0 && S_ISREG(replaced.st_mode)) {
        file.replaced = replaced;
    }
    std::uint32_t code = placeUnnamed(dir, leaf, file, mayReplace, watch_);
    if (code == kNoUnnamedFiles) {
        code = placeNamed(dir, leaf, file, mayReplace, watch_);
    }
    if (code != 0) {
        ::close(dir);
        raiseFileError(*this, path, code);
    }
    // The new name is on the disk only once its folder is. A file system
    // that cannot sync a folder says EINVAL, and has nothing more to do.
    const bool flushed = !mayFlush || ::fsync(dir) == 0 || errno == EINVAL;
    code = flushed ? 0 : lastError();
    ::close(dir);
    if (!flushed) {
        raiseUnflushedFolder(*this, path, code);
    }
}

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
        return {placeIn(*facts, name), !facts->writable};
    }
    struct stat status {};
    const bool found = ::lstat(name.c_str(), &status) == 0;
    if (found && S_ISLNK(status.st_mode) && ::stat(name.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return {std::nullopt, true};  // a loop of links
        }
        // A dangling link: opening it creates the name its chain ends in.
        const std::optional<std::string> path = createdPath(name);
        return path ? newFile(*path) : PieceTarget{std::nullopt, true};
    }
    if (found) {
        const bool writable = S_ISREG(status.st_mode) &&
                              ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
        return {existingFile(status), !writable};
    }
    return errno == ENOENT ? newFile(name) : PieceTarget{std::nullopt, true};
}

std::unique_ptr<FileLookup> SystemHost::startLookup() { return std::make_unique<FolderLookup>(); }

}  // namespace vantok::system
