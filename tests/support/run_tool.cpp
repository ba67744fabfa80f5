#include "support/run_tool.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "support/temp_dir.h"

namespace vantok::testing {

namespace {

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

std::string drain(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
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

// The ends of standard output that a run needs besides plain files: a
// pseudo-terminal or a pipe whose reading end is closed.
struct OutputEnds {
    int terminal = -1;
    int terminalChild = -1;
    int closedPipe[2] = {-1, -1};
};

OutputEnds openOutputEnds(StandardOutput output) {
    OutputEnds ends;
    if (output == StandardOutput::kTerminal) {
        // Raw, so that the terminal hands back exactly the bytes written.
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&ends.terminal, &ends.terminalChild, nullptr, &raw, nullptr) != 0) {
            fail("openpty");
        }
    }
    if (output == StandardOutput::kClosedPipe) {
        if (::pipe(ends.closedPipe) != 0) {
            fail("pipe");
        }
        ::close(ends.closedPipe[0]);
    }
    return ends;
}

// In the child: its standard streams, folder and limits, then the binary.
// Only async-signal-safe calls.
[[noreturn]] void startChild(const RunOptions& options, const OutputEnds& ends,
                             const std::string& outPath, const std::string& errPath,
                             std::vector<char*>& argv, std::vector<char*>& environment) {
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
            out = ends.terminalChild;
            break;
    }
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(options.directory.c_str()) != 0) {
        ::_exit(126);
    }
    if (!kSanitized && options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            ::_exit(126);
        }
    }
    if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(126);
        }
    }
    ::execvpe(argv[0], argv.data(), environment.data());
    ::_exit(127);
}

// Waits for the child and fills in how it ended.
void waitFor(pid_t pid, RunResult& result) {
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fail("wait4");
        }
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.peakKiB = usage.ru_maxrss;
}

}  // namespace

bool sanitizedBuild() { return kSanitized; }

std::string vantokBinary() { return VANTOK_BINARY; }
std::string listBinary() { return VANTOK_LIST_BINARY; }
std::string joinBinary() { return VANTOK_JOIN_BINARY; }

RunResult runCommand(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options) {
    const TempDir captures;
    const std::string outPath = captures / "stdout";
    const std::string errPath = captures / "stderr";

    std::vector<std::string> argv = options.wrapper;
    argv.push_back(binary);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> environment = childEnvironment(options);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> environmentPointers = pointers(environment);
    OutputEnds ends = openOutputEnds(options.output);

    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        startChild(options, ends, outPath, errPath, argvPointers, environmentPointers);
    }

    RunResult result;
    if (ends.closedPipe[1] >= 0) {
        ::close(ends.closedPipe[1]);
    }
    if (ends.terminal >= 0) {
        ::close(ends.terminalChild);
        // Read while the child runs, so that a full terminal cannot stall it;
        // the read ends with EIO once the child has closed its side.
        result.out = drain(ends.terminal);
        ::close(ends.terminal);
    }
    waitFor(pid, result);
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
