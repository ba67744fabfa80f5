// Process start-up on Linux: the argument list is argv as the kernel
// delivers it, entry 0 included and never looked at. The process's
// temporary files are removed when SIGINT, SIGTERM or SIGHUP ends it.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <new>

#include "host/process_start.h"
#include "host/system_host.h"

namespace vantok {

namespace {

// The start-up cannot build the argument list: "Out of memory", without a
// line end, and exit status 1.
void startupOutOfMemory() {
    constexpr char kText[] = "Out of memory";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(1);
}

constexpr std::array kSignals = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, in plain storage: the one temporary name
// that exists, if any, and its folder. A command writes one temporary file
// at a time, on one thread.
volatile std::sig_atomic_t armed = 0;
int folder = -1;
char temporary[48] = {};
std::array<struct sigaction, kSignals.size()> previous{};

extern "C" void removeAndReraise(int signal) {
    if (armed != 0) {
        ::unlinkat(folder, temporary, 0);
    }
    // The handler was installed with SA_RESETHAND: raised again, the signal
    // meets its default action once this handler returns.
    ::raise(signal);
}

class InterruptWatch final : public TemporaryFileWatch {
public:
    void startWatching() noexcept override {
        struct sigaction action {};
        action.sa_handler = removeAndReraise;
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &action, &previous[i]);
            // A signal the caller chose to ignore (nohup) stays ignored.
            if (previous[i].sa_handler ==
                SIG_IGN) {  // NOLINT(cppcoreguidelines-pro-type-union-access)
                ::sigaction(kSignals[i], &previous[i], nullptr);
            }
        }
    }

    void named(int dir, const char* name) noexcept override {
        folder = dir;
        const std::size_t length = std::min(std::strlen(name), sizeof temporary - 1);
        std::memcpy(temporary, name, length);
        temporary[length] = '\0';
        armed = 1;
    }

    void unnamed() noexcept override { armed = 0; }

    void stopWatching() noexcept override {
        armed = 0;
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &previous[i], nullptr);
        }
    }
};

InterruptWatch interruptWatch;

}  // namespace

void prepareProcess() {
    // A write to a closed pipe, or past the file-size limit (ulimit -f),
    // then fails like any other failed write (EPIPE, EFBIG) instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::set_new_handler(startupOutOfMemory);
    if (!keepMemoryForErrors()) {
        startupOutOfMemory();
    }
}

std::unique_ptr<Host> makeProcessHost() { return makeSystemHost(&interruptWatch); }

std::vector<std::string> processArguments(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::set_new_handler(raiseOutOfMemory);
    return args;
}

}  // namespace vantok
