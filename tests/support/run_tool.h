// Runs the built commands as a user would, in a directory of the test's
// choosing, and collects what they wrote and how they ended. A binary is
// started as a shell starts it: every signal at its default disposition,
// none blocked, and only standard input, output and error open.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::testing {

enum class StandardOutput {
    kCaptured,    // a file the test reads afterwards
    kClosedPipe,  // a pipe whose reading end is already closed
    kDevFull,     // /dev/full: every write fails with ENOSPC
    kTerminal,    // a pseudo-terminal the test reads
    // A pipe of one page whose writing end is non-blocking, as an event
    // loop that shares the pipe leaves it, and whose reader, the runner,
    // is slow: a page a millisecond.
    kNonBlockingPipe,
};

// A race staged exactly: once the binary asks to open the file of this
// name (at the entry of its first openat of name, as the binary spells
// it), the runner calls change while the binary stands still, and then
// lets the open go on. The binary is traced from exec for it.
struct BeforeOpen {
    std::string name;
    std::function<void()> change;
};

// A file system mounted for one run only: the child unshares its mount
// namespace and makes every mount in it private before it mounts, so that
// the machine's own mounts never change.
struct Mount {
    enum class Kind {
        kTmpfs,         // an empty tmpfs, with options such as "size=16k"
        kReadOnlyBind,  // the folder itself, bound over itself read-only
        // An overlay; options as mount(8) takes them, "lowerdir=L,upperdir=U,
        // workdir=W", with folders relative to RunOptions::directory.
        kOverlay,
    };
    Kind kind = Kind::kTmpfs;
    // Relative to RunOptions::directory, or absolute (a tmpfs over /proc).
    std::filesystem::path target;
    std::string options;
};

struct RunOptions {
    std::filesystem::path directory;
    // The file standard input reads.
    std::filesystem::path input = "/dev/null";
    // Instead: standard input as a pipe of one page whose reading end is
    // non-blocking, as an event loop that shares the pipe leaves it, and
    // these bytes written to it by the runner, a page a millisecond.
    std::optional<std::string> nonBlockingInput;
    StandardOutput output = StandardOutput::kCaptured;
    std::optional<rlim_t> addressSpaceLimit;
    // RLIMIT_FSIZE: a write beyond it raises SIGXFSZ, left at its default
    // as a shell leaves it (the commands ignore it themselves), and fails
    // with EFBIG.
    std::optional<rlim_t> fileSizeLimit;
    // RLIMIT_NOFILE. The binary starts with standard input, output and
    // error open and nothing else, whatever limit is set.
    std::optional<rlim_t> openFileLimit;
    std::vector<Mount> mounts;
    // The user and group id to run as, with no supplementary groups.
    std::optional<uid_t> user;
    // The umask the binary starts with; by default this process's.
    std::optional<mode_t> umask;
    // The binary starts in a working folder that has been removed: the
    // child makes directory, enters it and removes it.
    bool directoryGone = false;
    // Past it the run's process group is killed and RunResult::timedOut set.
    std::optional<std::chrono::milliseconds> timeout;
    // Trace the binary from exec, so that RunResult::startFailure also
    // tells an image the kernel could not map, and RunResult::peakKiB is
    // the binary's own.
    bool watchStart = false;
    // The environment: by default only the C locale, so that system texts
    // are the C library's English ones.
    std::vector<std::string> environment = {"LC_ALL=C"};
    // Programs run before the binary, e.g. {"strace", "-o", "log"}.
    std::vector<std::string> wrapper;
    std::optional<BeforeOpen> beforeOpen;
};

struct RunResult {
    std::string out;
    std::string err;
    int exitStatus = -1;  // -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    // Its peak resident memory. With RunOptions::watchStart and a binary
    // that is not sanitized, the binary's own, from exec to its exit;
    // otherwise as wait4 gives it, which also counts the pages of this
    // process that the fork shared with the child until exec.
    long peakKiB = 0;
    bool timedOut = false;
    // Empty when the binary was started. Otherwise what stopped it before
    // its first instruction: the runner's own preparation ("mount tmpfs on
    // full: Operation not permitted"), exec ("execve: Cannot allocate
    // memory"), or, with RunOptions::watchStart, the kernel's loading of the
    // image ("killed by signal 11 while the kernel loaded it").
    std::string startFailure;
    // What each tmpfs mounted inside the run's folder held when the run
    // ended, by path relative to that folder, as snapshot() shows it.
    std::map<std::string, std::string> mountedFiles;
};

// Whether the commands under test were built with the sanitizers.
bool sanitizedBuild();

// The path of the binary of the command the build declares as name
// (vantok_command); throws std::invalid_argument for any other name.
std::string commandBinary(std::string_view name);

// The paths of the built commands.
std::string vantokBinary();
std::string listBinary();
std::string joinBinary();

RunResult runCommand(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options);

inline RunResult runVantok(const std::vector<std::string>& args, const RunOptions& options) {
    return runCommand(vantokBinary(), args, options);
}

}  // namespace vantok::testing
