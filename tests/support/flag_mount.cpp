#include "support/flag_mount.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vantok::testing {

namespace fs = std::filesystem;

namespace {

// This process's own mount namespace, every mount in it private, entered
// once: what is mounted from then on is seen by this process and the
// commands it starts, and by nothing else on the machine. Empty, or why
// it cannot be had.
const std::string& ownMountNamespace() {
    static const std::string why = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("making every mount private: ") + std::strerror(errno);
        }
        return std::string();
    }();
    return why;
}

// Runs a program found on PATH, its output written to log; its exit
// status, or -1 when it could not be run.
int runProgram(std::vector<std::string> args, const fs::path& log) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0600);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Whether a folder made in folder takes FS_APPEND_FL; empty, or why not.
std::string takesFlags(const fs::path& folder) {
    const fs::path probe = folder / "flag-probe";
    fs::create_directory(probe);
    const int error = changeFileFlags(probe, FS_APPEND_FL, 0);
    changeFileFlags(probe, 0, FS_APPEND_FL);
    fs::remove(probe);
    return error == 0 ? std::string() : std::strerror(error);
}

}  // namespace

int changeFileFlags(const fs::path& path, int on, int off) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    int error = fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ? errno : 0;
    flags = (flags | on) & ~off;
    if (error == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        error = errno;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return error;
}

FlagTakingMount::FlagTakingMount(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    whyNot_ = ownMountNamespace();
    if (!whyNot_.empty()) {
        return;
    }
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0) {
        whyNot_ = std::string("mount tmpfs: ") + std::strerror(errno);
        return;
    }
    const std::string tmpfs = takesFlags(folder);
    if (tmpfs.empty()) {
        mounted_ = true;
        return;
    }
    ::umount2(folder.c_str(), MNT_DETACH);
    // An ext4 image, outside the test's folder, whose snapshot must not see
    // it change.
    imageDir_ = std::make_unique<TempDir>();
    const std::string image = (imageDir_->path() / "flags.ext4").string();
    const fs::path log = imageDir_->path() / "mount.log";
    if (runProgram({"mkfs.ext4", "-q", "-F", image, "4M"}, log) != 0) {
        whyNot_ = "tmpfs takes no file flags here (" + tmpfs +
                  "), and mkfs.ext4 (e2fsprogs) could not make an image";
        return;
    }
    if (runProgram({"mount", "-o", "loop", image, folder.string()}, log) != 0) {
        whyNot_ = "tmpfs takes no file flags here (" + tmpfs +
                  "), and an ext4 image could not be loop-mounted";
        return;
    }
    mounted_ = true;
    if (const std::string ext4 = takesFlags(folder); !ext4.empty()) {
        whyNot_ = "neither tmpfs (" + tmpfs + ") nor ext4 (" + ext4 + ") takes file flags here";
    }
}

FlagTakingMount::~FlagTakingMount() {
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

}  // namespace vantok::testing
