#include "support/run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/pidfd.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "generated/built_commands.h"
#include "support/temp_dir.h"

namespace vantok::testing {

namespace {

namespace fs = std::filesystem;

// A sanitized binary reserves terabytes of address space up front, and its
// leak check cannot run under ptrace: the runs below adapt to it.
#ifdef VANTOK_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// The environment of the binary: the test's choice, plus the sanitizers'
// settings of this process, so that a sanitized binary reports as the suite
// asks it to.
std::vector<std::string> childEnvironment(const RunOptions& options) {
    std::vector<std::string> environment = options.environment;
    for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    const char* inherited = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = inherited != nullptr ? inherited : "";
    // An address-space limit would stop a sanitized binary before it
    // starts; AddressSanitizer's own allocation limit stands in for it.
    if (kSanitized && options.addressSpaceLimit) {
        asanOptions += ":allocator_may_return_null=1:max_allocation_size_mb=" +
                       std::to_string(*options.addressSpaceLimit >> 20U);
    }
    // A traced binary would end in LeakSanitizer's fatal error instead of
    // its own exit.
    if (kSanitized && !options.wrapper.empty()) {
        asanOptions += ":detect_leaks=0";
    }
    if (!asanOptions.empty()) {
        environment.push_back("ASAN_OPTIONS=" + asanOptions);
    }
    return environment;
}

// AddressSanitizer says when its allocation limit turns a request down, even
// though the program then sees a null pointer as it asked to: the one line
// that the stand-in for an address-space limit adds.
std::string withoutAllocationWarnings(const std::string& err) {
    std::string kept;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(start, end - start);
        if (line.find("WARNING: AddressSanitizer failed to allocate 0x") == std::string::npos) {
            kept += line;
        }
        start = end;
    }
    return kept;
}

// The ends of the standard streams that a run needs besides plain files:
// for standard output a pseudo-terminal or a slow pipe, whose end the
// runner reads while the child writes the other, or a pipe whose reading
// end is closed; for standard input a slow pipe that the runner writes.
struct StreamEnds {
    int reader = -1;
    int childOut = -1;
    int writer = -1;
    int childIn = -1;
    std::string_view toWrite;  // what the runner has still to write
    // The most the runner reads at a time and the pause after each read;
    // none for a terminal.
    std::size_t readSize = 4096;
    std::chrono::milliseconds readPause{0};
    int closedPipe[2] = {-1, -1};
};

// A pipe of one page, the end that the child shares non-blocking: its
// reading end when childReads, else its writing end. ends[0] reads.
void openSlowPipe(int (&ends)[2], bool childReads) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    // O_NONBLOCK belongs to the open pipe that the child shares.
    if (::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(::sysconf(_SC_PAGESIZE))) < 0 ||
        ::fcntl(ends[childReads ? 0 : 1], F_SETFL, O_NONBLOCK) != 0) {
        fail("make the pipe small and non-blocking");
    }
}

StreamEnds openStreamEnds(const RunOptions& options) {
    const StandardOutput output = options.output;
    StreamEnds ends;
    if (output == StandardOutput::kTerminal) {
        // Raw, so that the terminal hands back exactly the bytes written.
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&ends.reader, &ends.childOut, nullptr, &raw, nullptr) != 0) {
            fail("openpty");
        }
    }
    if (output == StandardOutput::kNonBlockingPipe) {
        int pipeEnds[2] = {-1, -1};
        openSlowPipe(pipeEnds, false);
        ends.reader = pipeEnds[0];
        ends.childOut = pipeEnds[1];
        ends.readSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        ends.readPause = std::chrono::milliseconds(1);
    }
    if (options.nonBlockingInput) {
        int pipeEnds[2] = {-1, -1};
        openSlowPipe(pipeEnds, true);
        ends.childIn = pipeEnds[0];
        ends.writer = pipeEnds[1];
        // The runner's own end never waits, and a child that has gone
        // makes its write fail with EPIPE rather than end the runner.
        if (::fcntl(ends.writer, F_SETFL, O_NONBLOCK) != 0) {
            fail("make the runner's end non-blocking");
        }
        std::signal(SIGPIPE, SIG_IGN);
        ends.toWrite = *options.nonBlockingInput;
    }
    if (output == StandardOutput::kClosedPipe) {
        if (::pipe(ends.closedPipe) != 0) {
            fail("pipe");
        }
        ::close(ends.closedPipe[0]);
    }
    return ends;
}

// A mount as the child makes it: every text it needs is ready before the
// fork.
struct PreparedMount {
    Mount::Kind kind;
    std::string target;    // absolute
    std::string relative;  // the name under the run's folder; empty outside it
    std::string options;
    std::string what;  // what the child reports when the mount fails
};

// An overlay's options with each folder made absolute against directory.
std::string absoluteLayers(const std::string& options, const fs::path& directory) {
    std::string absolute;
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        const std::string option = options.substr(start, end - start);
        const std::size_t equals = option.find('=');
        absolute +=
            (absolute.empty() ? "" : ",") +
            (equals == std::string::npos
                 ? option
                 : option.substr(0, equals + 1) + (directory / option.substr(equals + 1)).string());
        start = end + 1;
    }
    return absolute;
}

std::vector<PreparedMount> prepareMounts(const RunOptions& options) {
    std::vector<PreparedMount> prepared;
    const fs::path directory = fs::absolute(options.directory);
    for (const Mount& mount : options.mounts) {
        const fs::path target = (directory / mount.target).lexically_normal();
        const fs::path relative = target.lexically_relative(directory);
        const bool inside = !relative.empty() && *relative.begin() != "..";
        const char* what = mount.kind == Mount::Kind::kTmpfs     ? "mount tmpfs on "
                           : mount.kind == Mount::Kind::kOverlay ? "mount an overlay on "
                                                                 : "bind read-only ";
        prepared.push_back({mount.kind, target.string(), inside ? relative.string() : "",
                            mount.kind == Mount::Kind::kOverlay
                                ? absoluteLayers(mount.options, directory)
                                : mount.options,
                            what + target.string()});
    }
    return prepared;
}

// What the child tells the runner before exec, through a pipe that exec
// closes: a step that failed, with its errno, or the process that holds
// the run's mounts.
struct ChildReport {
    char what[200] = {};
    int error = 0;
    pid_t keeper = 0;
};

void sendReport(int fd, const char* what, int error, pid_t keeper = 0) {
    ChildReport report;
    for (std::size_t i = 0; what[i] != '\0' && i + 1 < sizeof report.what; ++i) {
        report.what[i] = what[i];
    }
    report.error = error;
    report.keeper = keeper;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &report, sizeof report);
}

// The pipes a run shares with its child.
struct RunPipes {
    int report[2] = {-1, -1};
    int hold[2] = {-1, -1};  // the holder of the mounts lives until the write end closes
};

// The holder of the run's mounts: it shares the child's mount namespace and
// keeps it alive, with nothing open but the end of the pipe it waits on,
// until the runner has looked at what the run left there.
[[noreturn]] void holdMounts(int hold) {
    if (hold > 0) {
        ::close_range(0, static_cast<unsigned>(hold) - 1, 0);
    }
    ::close_range(static_cast<unsigned>(hold) + 1, ~0U, 0);
    char byte = 0;
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

// The child's own mount namespace, every mount in it private, then the
// run's mounts, and the process that holds them if any is to be looked at.
bool makeMounts(const std::vector<PreparedMount>& mounts, const RunPipes& pipes) {
    const int out = pipes.report[1];
    if (::unshare(CLONE_NEWNS) != 0) {
        sendReport(out, "unshare(CLONE_NEWNS)", errno);
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        sendReport(out, "make every mount private", errno);
        return false;
    }
    for (const PreparedMount& m : mounts) {
        const char* target = m.target.c_str();
        bool made = false;
        switch (m.kind) {
            case Mount::Kind::kTmpfs:
                made =
                    ::mount("tmpfs", target, "tmpfs", MS_NOSUID | MS_NODEV, m.options.c_str()) == 0;
                break;
            case Mount::Kind::kReadOnlyBind:
                made = ::mount(target, target, nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount(nullptr, target, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                               nullptr) == 0;
                break;
            case Mount::Kind::kOverlay:
                made = ::mount("overlay", target, "overlay", 0, m.options.c_str()) == 0;
                break;
        }
        if (!made) {
            sendReport(out, m.what.c_str(), errno);
            return false;
        }
    }
    if (pipes.hold[0] >= 0) {
        // A fork whose parent is the runner, so that the runner reaps it.
        const long keeper =
            ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (keeper == 0) {
            holdMounts(pipes.hold[0]);
        }
        if (keeper < 0) {
            sendReport(out, "clone the holder of the mounts", errno);
            return false;
        }
        sendReport(out, "", 0, static_cast<pid_t>(keeper));
    }
    return true;
}

[[noreturn]] void stopChild(int report, const char* what, int status) {
    sendReport(report, what, errno);
    ::_exit(status);
}

bool setLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    return ::setrlimit(resource, &limit) == 0;
}

// In the child: its signals, standard streams, mounts, folder, limits and
// user, then the binary. Only calls that are safe after a fork.
[[noreturn]] void startChild(const RunOptions& options, const std::vector<PreparedMount>& mounts,
                             const StreamEnds& ends, const RunPipes& pipes,
                             const std::string& outPath, const std::string& errPath,
                             std::vector<char*>& argv, std::vector<char*>& environment) {
    const int report = pipes.report[1];
    // Its own process group, so that a run past its time-out is killed whole.
    ::setpgid(0, 0);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number = 1; number < NSIG; ++number) {
        ::signal(number, SIG_DFL);  // refused for SIGKILL, SIGSTOP and glibc's own
    }

    int out = -1;
    switch (options.output) {
        case StandardOutput::kCaptured:
            out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
        case StandardOutput::kClosedPipe:
            out = ends.closedPipe[1];
            break;
        case StandardOutput::kDevFull:
            out = ::open("/dev/full", O_WRONLY);
            break;
        case StandardOutput::kTerminal:
        case StandardOutput::kNonBlockingPipe:
            out = ends.childOut;
            break;
    }
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ends.childIn >= 0 ? ends.childIn : ::open(options.input.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0) {
        stopChild(report, "open the standard streams", 126);
    }
    if (!mounts.empty() && !makeMounts(mounts, pipes)) {
        ::_exit(126);
    }
    if (options.directoryGone && ::mkdir(options.directory.c_str(), 0755) != 0) {
        stopChild(report, "make the working folder", 126);
    }
    if (::chdir(options.directory.c_str()) != 0) {
        stopChild(report, "chdir", 126);
    }
    if (options.directoryGone && ::rmdir(options.directory.c_str()) != 0) {
        stopChild(report, "remove the working folder", 126);
    }
    if (options.umask) {
        ::umask(*options.umask);
    }
    if (!kSanitized && options.addressSpaceLimit &&
        !setLimit(RLIMIT_AS, *options.addressSpaceLimit)) {
        stopChild(report, "setrlimit(RLIMIT_AS)", 126);
    }
    if (options.fileSizeLimit && !setLimit(RLIMIT_FSIZE, *options.fileSizeLimit)) {
        stopChild(report, "setrlimit(RLIMIT_FSIZE)", 126);
    }
    if (options.openFileLimit && !setLimit(RLIMIT_NOFILE, *options.openFileLimit)) {
        stopChild(report, "setrlimit(RLIMIT_NOFILE)", 126);
    }
    if (options.user && (::setgroups(0, nullptr) != 0 ||
                         ::setresgid(*options.user, *options.user, *options.user) != 0 ||
                         ::setresuid(*options.user, *options.user, *options.user) != 0)) {
        stopChild(report, "switch to the run's user", 126);
    }
    // Nothing but the standard streams reaches the binary.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        stopChild(report, "close_range", 126);
    }
    if ((options.watchStart || options.beforeOpen) &&
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
        stopChild(report, "ptrace(PTRACE_TRACEME)", 126);
    }
    ::execvpe(argv[0], argv.data(), environment.data());
    stopChild(report, "execve", 127);
}

// What the child reported before exec: the step that failed, and the
// holder of its mounts.
void readReports(int fd, RunResult& result, pid_t& keeper) {
    for (;;) {
        ChildReport report;
        const ssize_t n = ::read(fd, &report, sizeof report);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != static_cast<ssize_t>(sizeof report)) {
            return;
        }
        if (report.keeper > 0) {
            keeper = report.keeper;
        } else {
            result.startFailure = std::string(report.what) + ": " + std::strerror(report.error);
        }
    }
}

void recordEnd(int status, const struct rusage& usage, RunResult& result) {
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    // Unless read at the exit stop: wait4's figure, which counts the pages
    // the fork shared with this process.
    if (result.peakKiB == 0) {
        result.peakKiB = usage.ru_maxrss;
    }
}

// How the runner follows a traced child: the open it still waits for, if
// any, and whether it traces the child on to its exit stop.
struct Trace {
    const BeforeOpen* pending = nullptr;
    bool untilExit = false;
};

// Lets the child go on: stopping at its next call while an open is awaited,
// at its exit if it is traced that far, and otherwise untraced.
void resume(pid_t pid, int signal, const Trace& trace) {
    const auto passOn = reinterpret_cast<void*>(static_cast<std::uintptr_t>(signal));
    const auto request = trace.pending != nullptr ? PTRACE_SYSCALL
                         : trace.untilExit        ? PTRACE_CONT
                                                  : PTRACE_DETACH;
    ::ptrace(request, pid, nullptr, passOn);
}

// The zero-ended string at address in the stopped child, of at most limit
// bytes.
std::string childString(pid_t pid, std::uint64_t address, std::size_t limit) {
    std::string text;
    while (text.size() < limit) {
        errno = 0;
        const long word = ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address), nullptr);
        if (errno != 0) {
            break;
        }
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (const char byte : bytes) {
            if (byte == '\0' || text.size() == limit) {
                return text;
            }
            text += byte;
        }
        address += sizeof word;
    }
    return text;
}

// Whether the child stands at the entry of an openat of name.
bool opensName(pid_t pid, const std::string& name) {
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.nr != SYS_openat) {
        return false;
    }
    return childString(pid, info.entry.args[1], name.size() + 1) == name;
}

// The peak of the binary's own memory: the high-water mark of the image
// exec loaded, read while the child stops on its way out.
long ownPeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// A traced child stopped: at its exit, its own peak is read; at a call,
// the awaited open is looked for, and the change made once it comes; any
// other stop is a signal on its way, passed on.
void handleStop(pid_t pid, int status, Trace& trace, RunResult& result) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        result.peakKiB = ownPeakKiB(pid);
        resume(pid, 0, trace);
        return;
    }
    if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        if (trace.pending != nullptr && opensName(pid, trace.pending->name)) {
            trace.pending->change();
            trace.pending = nullptr;
        }
        resume(pid, 0, trace);
        return;
    }
    resume(pid, WSTOPSIG(status), trace);
}

// Waits for the child and fills in how it ended.
void waitFor(pid_t pid, Trace& trace, RunResult& result) {
    for (;;) {
        int status = 0;
        struct rusage usage {};
        if (::wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR) {
                fail("wait4");
            }
            continue;
        }
        if (WIFSTOPPED(status)) {
            handleStop(pid, status, trace, result);
            continue;
        }
        recordEnd(status, usage, result);
        return;
    }
}

std::string loadFailure(int number) {
    return "killed by signal " + std::to_string(number) + " while the kernel loaded it";
}

enum class Load { kFailed, kTraced, kUntraced };

// With RunOptions::watchStart or beforeOpen the child stops once exec has
// loaded the image. An unsanitized one is then traced on to its exit,
// where its own peak memory is read; a sanitized one, whose leak check
// cannot run under ptrace, runs on untraced, once the awaited open has
// come if there is one. A child that never got that far has been waited
// for.
Load watchLoad(pid_t pid, Trace& trace, RunResult& result) {
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fail("wait4");
        }
    }
    if (!WIFSTOPPED(status)) {
        recordEnd(status, usage, result);
        if (result.startFailure.empty()) {
            result.startFailure =
                WIFSIGNALED(status) ? loadFailure(WTERMSIG(status)) : "ended before exec";
        }
        return Load::kFailed;
    }
    // SIGTRAP: exec has loaded the image. Any other signal comes from a
    // kernel that could not, past exec's point of no return (SIGSEGV), and
    // is passed on.
    const int stopSignal = WSTOPSIG(status);
    if (stopSignal != SIGTRAP) {
        if (result.startFailure.empty()) {
            result.startFailure = loadFailure(stopSignal);
        }
        const auto passOn = static_cast<std::uintptr_t>(stopSignal);
        ::ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(passOn));
        return Load::kUntraced;
    }
    trace.untilExit = !kSanitized;
    if (trace.pending == nullptr && !trace.untilExit) {
        ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
        return Load::kUntraced;
    }
    const std::uintptr_t traceOptions = PTRACE_O_EXITKILL |
                                        (trace.untilExit ? PTRACE_O_TRACEEXIT : 0) |
                                        (trace.pending != nullptr ? PTRACE_O_TRACESYSGOOD : 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(traceOptions));
    resume(pid, 0, trace);
    return Load::kTraced;
}

// Reads the terminal or the slow pipe while the child runs, passes a
// traced child's stops on (handleStop), and kills the child's process
// group when the time-out passes. Whether it has waited for the child.
bool supervise(pid_t pid, const RunOptions& options, StreamEnds& ends, bool traced, Trace& trace,
               RunResult& result) {
    using Clock = std::chrono::steady_clock;
    const int child = options.timeout && !traced ? ::pidfd_open(pid, 0) : -1;
    if (options.timeout && !traced && child < 0) {
        fail("pidfd_open");
    }
    const Clock::time_point deadline =
        Clock::now() + options.timeout.value_or(std::chrono::milliseconds(0));
    std::vector<char> chunk(ends.readSize);
    Clock::time_point nextRead = Clock::now();
    Clock::time_point nextWrite = Clock::now();
    bool exited = false;
    bool waited = false;
    for (;;) {
        if (traced && !waited) {
            // A traced child's stops are seen only by waiting: without
            // blocking, every few milliseconds.
            int status = 0;
            struct rusage usage {};
            const pid_t seen = ::wait4(pid, &status, WNOHANG, &usage);
            if (seen < 0 && errno != EINTR) {
                fail("wait4");
            }
            if (seen == pid && WIFSTOPPED(status)) {
                handleStop(pid, status, trace, result);
                continue;
            }
            if (seen == pid) {
                recordEnd(status, usage, result);
                waited = exited = true;
            }
        }
        const Clock::time_point now = Clock::now();
        const bool reading = ends.reader >= 0 && now >= nextRead;
        const bool writing = ends.writer >= 0 && now >= nextWrite;
        std::vector<pollfd> watched;
        if (reading) {
            watched.push_back({ends.reader, POLLIN, 0});
        }
        if (writing) {
            watched.push_back({ends.writer, POLLOUT, 0});
        }
        if (child >= 0 && !exited) {
            watched.push_back({child, POLLIN, 0});
        }
        if (ends.reader < 0 && ends.writer < 0 && watched.empty() && (!traced || waited)) {
            break;
        }
        int wait = -1;
        const auto atMost = [&wait](long long milliseconds) {
            const int bound = static_cast<int>(std::max<long long>(milliseconds, 0));
            wait = wait < 0 ? bound : std::min(wait, bound);
        };
        if (options.timeout) {
            atMost(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        }
        if (traced && !waited) {
            atMost(2);
        }
        if (ends.reader >= 0 && !reading) {
            atMost(std::chrono::ceil<std::chrono::milliseconds>(nextRead - now).count());
        }
        if (ends.writer >= 0 && !writing) {
            atMost(std::chrono::ceil<std::chrono::milliseconds>(nextWrite - now).count());
        }
        const int ready = ::poll(watched.data(), watched.size(), wait);
        if (ready < 0 && errno != EINTR) {
            fail("poll");
        }
        if (options.timeout && Clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        for (const pollfd& entry : watched) {
            if (ready <= 0 || entry.revents == 0) {
                continue;
            }
            if (entry.fd == child) {
                exited = true;
                continue;
            }
            if (entry.fd == ends.writer) {
                const std::size_t part = std::min(ends.toWrite.size(), ends.readSize);
                const ssize_t n = ::write(ends.writer, ends.toWrite.data(), part);
                if (n > 0) {
                    ends.toWrite.remove_prefix(static_cast<std::size_t>(n));
                    nextWrite = Clock::now() + std::chrono::milliseconds(1);
                }
                // All written, or the child has gone: the end of its input.
                if (ends.toWrite.empty() || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                    ::close(ends.writer);
                    ends.writer = -1;
                }
                continue;
            }
            // The read ends at the end of the pipe, or with EIO once every
            // holder of the terminal's child side has closed it.
            const ssize_t n = ::read(ends.reader, chunk.data(), chunk.size());
            if (n > 0) {
                result.out.append(chunk.data(), static_cast<std::size_t>(n));
                nextRead = Clock::now() + ends.readPause;
            } else if (n == 0 || errno != EINTR) {
                ::close(ends.reader);
                ends.reader = -1;
            }
        }
    }
    for (int* end : {&ends.reader, &ends.writer}) {
        if (*end >= 0) {
            ::close(*end);
            *end = -1;
        }
    }
    if (child >= 0) {
        ::close(child);
    }
    return waited;
}

// What the tmpfs mounts inside the run's folder hold, seen through the
// holder's root, which is in the run's mount namespace.
void lookIntoMounts(pid_t keeper, const std::vector<PreparedMount>& mounts, RunResult& result) {
    const fs::path root = "/proc/" + std::to_string(keeper) + "/root";
    for (const PreparedMount& m : mounts) {
        if (m.kind != Mount::Kind::kTmpfs || m.relative.empty()) {
            continue;
        }
        try {
            for (const auto& [name, bytes] : snapshot(root / fs::path(m.target).relative_path())) {
                result.mountedFiles[(fs::path(m.relative) / name).string()] = bytes;
            }
        } catch (const fs::filesystem_error& error) {
            result.mountedFiles[m.relative] = std::string("<not seen: ") + error.what() + ">";
        }
    }
}

bool holdsMountsToLookInto(const std::vector<PreparedMount>& mounts) {
    return std::any_of(mounts.begin(), mounts.end(), [](const PreparedMount& m) {
        return m.kind == Mount::Kind::kTmpfs && !m.relative.empty();
    });
}

// Another user may not reach the build folder (a checkout in a folder of
// mode 0700): a copy of binary in captures, which that user may enter.
std::string reachableCopy(const std::string& binary, const TempDir& captures) {
    const fs::path copy = captures / fs::path(binary).filename();
    fs::copy_file(binary, copy);
    fs::permissions(captures.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    return copy.string();
}

}  // namespace

bool sanitizedBuild() { return kSanitized; }

std::string commandBinary(std::string_view name) {
    for (const BuiltCommand& command : kBuiltCommands) {
        if (command.name == name) {
            return std::string(command.binary);
        }
    }
    throw std::invalid_argument("the build declares no command " + std::string(name));
}

std::string vantokBinary() { return commandBinary("vantok"); }
std::string listBinary() { return commandBinary("vantok-list"); }
std::string joinBinary() { return commandBinary("vantok-join"); }

RunResult runCommand(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
    const TempDir captures;
    const std::string outPath = captures / "stdout";
    const std::string errPath = captures / "stderr";

    std::vector<std::string> argv = options.wrapper;
    argv.push_back(options.user ? reachableCopy(binary, captures) : binary);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = childEnvironment(options);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> environmentPointers = pointers(environment);
    const std::vector<PreparedMount> mounts = prepareMounts(options);
    StreamEnds ends = openStreamEnds(options);
    RunPipes pipes;
    if (::pipe2(pipes.report, O_CLOEXEC) != 0 ||
        (holdsMountsToLookInto(mounts) && ::pipe2(pipes.hold, O_CLOEXEC) != 0)) {
        fail("pipe2");
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        startChild(options, mounts, ends, pipes, outPath, errPath, argvPointers,
                   environmentPointers);
    }
    ::setpgid(pid, pid);  // as the child does, whichever comes first

    RunResult result;
    ::close(pipes.report[1]);
    if (pipes.hold[0] >= 0) {
        ::close(pipes.hold[0]);
    }
    if (ends.closedPipe[1] >= 0) {
        ::close(ends.closedPipe[1]);
    }
    for (const int end : {ends.childOut, ends.childIn}) {
        if (end >= 0) {
            ::close(end);
        }
    }
    pid_t keeper = -1;
    readReports(pipes.report[0], result, keeper);
    ::close(pipes.report[0]);

    Trace trace{options.beforeOpen ? &*options.beforeOpen : nullptr};
    const Load load =
        options.watchStart || options.beforeOpen ? watchLoad(pid, trace, result) : Load::kUntraced;
    if (load != Load::kFailed &&
        !supervise(pid, options, ends, load == Load::kTraced, trace, result)) {
        waitFor(pid, trace, result);
    }
    for (const int end : {ends.reader, ends.writer}) {
        if (end >= 0) {
            ::close(end);
        }
    }
    if (keeper > 0) {
        lookIntoMounts(keeper, mounts, result);
    }
    if (pipes.hold[1] >= 0) {
        ::close(pipes.hold[1]);
    }
    if (keeper > 0) {
        while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (options.output == StandardOutput::kCaptured) {
        result.out = readFile(outPath).value_or("");
    }
    result.err = readFile(errPath).value_or("");
    if (kSanitized && options.addressSpaceLimit) {
        result.err = withoutAllocationWarnings(result.err);
    }
    return result;
}

}  // namespace vantok::testing
