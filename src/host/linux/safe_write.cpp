// A file written whole or not at all on Linux: an unnamed file (O_TMPFILE)
// linked in once it is on the disk, or one under a temporary name renamed
// into place, never replacing a file unless asked to.
#include <fcntl.h>
#include <linux/fs.h>  // FS_IOC_GETFLAGS
#include <stdio.h>     // renameat2
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "host/linux/linux_io.h"
#include "host/linux/paths.h"
#include "host/linux/temporary_name.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {

// Returned by placeUnnamed when the file system has no unnamed files, or
// the system no way to name one.
constexpr std::uint32_t kNoUnnamedFiles = kCannotLinkUnnamed;

// A temporary name that could not be removed, and why; code 0 when there
// is none.
struct Leftover {
    std::string name;
    std::uint32_t code = 0;
};

// Removes temporary's name, unless it was released; where that fails, left
// tells it.
void removeTemporary(TemporaryName& temporary, Leftover& left) {
    const std::string name = temporary.name();
    if (const std::uint32_t code = temporary.remove(); code != 0) {
        left = {name, code};
    }
}

// An extended attribute: its name and value.
using Attribute = std::pair<std::string, std::string>;

// What the new file is to hold, and the file it replaces, if any, with
// that file's extended attributes.
struct NewFile {
    std::span<const std::byte> bytes;
    std::optional<struct stat> replaced;
    std::vector<Attribute> attributes;
};

// The extended attributes of the file at path that this process may read,
// its access control lists among them; none where the file system keeps
// none. Returns 0 or the error code.
std::uint32_t readAttributes(const std::string& path, std::vector<Attribute>& attributes) {
    const ssize_t listed = ::listxattr(path.c_str(), nullptr, 0);
    if (listed < 0) {
        return errno == ENOTSUP ? 0 : lastError();
    }
    std::string names(static_cast<std::size_t>(listed), '\0');
    const ssize_t length = ::listxattr(path.c_str(), names.data(), names.size());
    if (length < 0) {
        return lastError();
    }
    names.resize(static_cast<std::size_t>(length));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) {
            return lastError();
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) {
            return lastError();
        }
        value.resize(static_cast<std::size_t>(got));
        attributes.emplace_back(name, std::move(value));
    }
    return 0;
}

// Gives fd the owner, group, permissions and extended attributes of the
// file it replaces, so that a rebuilt file is no more open to others than
// the old one was. Where the owner cannot be kept (another user's file),
// neither are the set-user and set-group bits; where the group cannot be
// kept either, the group's and others' bits are cleared rather than handed
// to another group. The attributes come last: an access control list sets
// the permission bits it holds. Returns 0 or the error code.
std::uint32_t keepWhatTheOldFileHad(int fd, const NewFile& file) {
    const struct stat& replaced = *file.replaced;
    mode_t mode = replaced.st_mode & 07777U;
    if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
            mode &= ~static_cast<mode_t>(S_IRWXG | S_IRWXO);
        }
    }
    if (::fchmod(fd, mode) != 0) {
        return lastError();
    }
    for (const auto& [name, value] : file.attributes) {
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return lastError();
        }
    }
    return 0;
}

// Gives fd what file is to have and puts it on the disk. Returns 0 or the
// error code.
std::uint32_t fillAndSync(int fd, const NewFile& file) {
    std::uint32_t code = file.replaced ? keepWhatTheOldFileHad(fd, file) : 0;
    if (code == 0) {
        code = writeFully(fd, file.bytes);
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
// the process dies. In an append-only folder, which lets no name be renamed
// or removed, an existing leaf is never replaced. Returns 0, the error
// code, or kNoUnnamedFiles when the file system cannot make one or the
// system cannot name it; left tells a temporary name that stayed.
std::uint32_t placeUnnamed(int dir, const std::string& leaf, const NewFile& file, bool mayReplace,
                           bool appendOnly, TemporaryFileWatch* watch, Leftover& left) {
    const int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kNoUnnamedFiles
                                                                         : lastError();
    }
    std::uint32_t code = fillAndSync(fd, file);
    if (code == 0) {
        code = linkUnnamed(fd, dir, leaf.c_str());
        if (code == EEXIST && mayReplace && !appendOnly) {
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
            removeTemporary(temporary, left);
        }
    }
    // fsync has reported every write error, and the file may already have
    // its name: what close says changes nothing.
    ::close(fd);
    return code;
}

// The new file under a short temporary name of its own in dir, renamed to
// leaf once it is on the disk. Returns 0 or the error code; left tells a
// temporary name that could not be removed.
std::uint32_t placeNamed(int dir, const std::string& leaf, const NewFile& file, bool mayReplace,
                         TemporaryFileWatch* watch, Leftover& left) {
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
    if (code == 0 && mayReplace) {
        code = renameIn(dir, temporary.name(), leaf.c_str());
        if (code == 0) {
            temporary.release();
        }
    } else if (code == 0) {
        // After a hard link, the temporary name is removed below.
        bool linked = false;
        code = renameWithoutReplacing(dir, temporary.name(), leaf.c_str(), linked);
        if (code == 0 && !linked) {
            temporary.release();
        }
    }
    removeTemporary(temporary, left);
    return code;
}

}  // namespace

OutputTarget SystemHost::checkOutput(const std::string& name, bool mayReplace) {
    requireWellFormedName(name);
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {name};
        }
        raiseFileError(*this, name, lastError());
    }
    if (S_ISLNK(status.st_mode)) {
        if (::stat(name.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                raiseNotRegularFile(name, FileKind::kDanglingLink);
            }
            raiseFileError(*this, name, lastError());
        }
        if (!S_ISREG(status.st_mode)) {
            raiseNotRegularFile(name, kindOf(status.st_mode));
        }
        if (!mayReplace) {
            raiseOutputExists(name, EEXIST);
        }
        // The target is rebuilt where it lives, and the link stays.
        const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr),
                                                                 &std::free);
        if (!target) {
            raiseFileError(*this, name, lastError());
        }
        return {std::string(target.get())};
    }
    if (!S_ISREG(status.st_mode)) {
        raiseNotRegularFile(name, kindOf(status.st_mode));
    }
    if (!mayReplace) {
        raiseOutputExists(name, EEXIST);
    }
    return {name};
}

void SystemHost::writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) {
    // path is checkOutput's: the operand itself, checked as UTF-8 by the
    // caller, or the file a link to it names, whose name may be any bytes.
    // The watch is read before the folder is opened: UndefinedBehaviorSanitizer
    // checks a member access with a pipe, which a limit of open files would
    // refuse once the folder and the new file take the last descriptors.
    TemporaryFileWatch* const watch = watch_;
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
    // The folder's file flags (chattr), where they can be read: an
    // immutable folder takes no new name, and an append-only one lets none
    // be renamed or removed, so that neither a replace nor a temporary name
    // could be undone there. Such a folder is refused before anything is
    // made in it.
    int flags = 0;
    if (!mayFlush || ::ioctl(dir, FS_IOC_GETFLAGS, &flags) != 0) {
        flags = 0;
    }
    const bool appendOnly = (flags & FS_APPEND_FL) != 0;
    NewFile file{bytes, std::nullopt, {}};
    struct stat replaced {};
    std::uint32_t code = 0;
    if (mayReplace && ::fstatat(dir, leaf.c_str(), &replaced, 0) == 0 &&
        S_ISREG(replaced.st_mode)) {
        file.replaced = replaced;
    }
    if ((flags & FS_IMMUTABLE_FL) != 0 || (appendOnly && file.replaced)) {
        ::close(dir);
        raiseFlaggedFolder(path, (flags & FS_IMMUTABLE_FL) != 0, EPERM);
    }
    if (file.replaced) {
        code = readAttributes(path, file.attributes);
    }
    Leftover left;
    if (code == 0) {
        code = placeUnnamed(dir, leaf, file, mayReplace, appendOnly, watch, left);
    }
    if (code == kNoUnnamedFiles && appendOnly) {
        ::close(dir);
        raiseFlaggedFolder(path, false, EPERM);
    }
    if (code == kNoUnnamedFiles) {
        code = placeNamed(dir, leaf, file, mayReplace, watch, left);
    }
    if (left.code != 0) {
        ::close(dir);
        // Named as path is, from path's folder part on.
        const std::string temporary = path.substr(0, path.size() - leaf.size()) + left.name;
        raiseTemporaryLeft(*this, path, code, temporary, left.code);
    }
    if (code != 0) {
        ::close(dir);
        // Without mayReplace, path itself is the operand (checkOutput), and
        // it has appeared since it was checked.
        if (code == EEXIST && !mayReplace) {
            raiseOutputExists(path, code);
        }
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

}  // namespace vantok::system
