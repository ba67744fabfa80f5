/*
 * Creates the kinds of files that tests need beyond plain ones and sets their modes and owners.
 * The system calls report through check, which turns a failure into an exception; the
 * std::filesystem calls throw by themselves.
 */
#include "support/file_kinds.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/files.h"
#include "support/privileges.h"

namespace vantok::testing {

namespace fs = std::filesystem;

namespace {

void check(bool done, const char* what, const fs::path& path) {
    // A refusal for lack of privilege gets its own exception type, so a caller can tell it from a
    // real failure. For root, EPERM is an ordinary error.
    if (!done && errno == EPERM && !runsAsRoot()) {
        throw NeedsRoot(std::string(what) + " " + path.string());
    }
    if (!done) {
        throw std::system_error(errno, std::generic_category(),
                                std::string(what) + " " + path.string());
    }
}

}  // namespace

void makeFilledFolder(const fs::path& path) {
    fs::create_directory(path);
    for (int i = 0; i < 16; ++i) {
        writeFile(path / ("entry-" + std::to_string(i)), "");
    }
}

void makeFifo(const fs::path& path) { check(::mkfifo(path.c_str(), 0644) == 0, "mkfifo", path); }

void makeDevice(const fs::path& path, unsigned minor) {
    check(::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0, "mknod", path);
}

void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    check(fd >= 0, "socket for", path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // sun_path is a short fixed array. A name that fills it exactly is refused too, as the closing
    // zero byte needs a place.
    if (name.size() >= sizeof address.sun_path) {
        ::close(fd);
        throw std::length_error("socket path too long: " + name);
    }
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    check(bound, "bind", path);
}

// The target is stored as given and need not exist, so dangling links can be made.
void makeLink(const fs::path& path, const std::string& target) { fs::create_symlink(target, path); }

void makeHardLink(const fs::path& path, const fs::path& existing) {
    fs::create_hard_link(existing, path);
}

void setMode(const fs::path& path, mode_t mode) {
    check(::chmod(path.c_str(), mode) == 0, "chmod", path);
}

void setOwner(const fs::path& path, uid_t user) {
    // The user's number is used for the group as well.
    check(::chown(path.c_str(), user, user) == 0, "chown", path);
}

}  // namespace vantok::testing
