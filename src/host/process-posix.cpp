// Process start-up on POSIX hosts: the argument list is argv as the kernel
// delivers it, entry 0 included and never looked at.
#include <unistd.h>

#include <csignal>
#include <new>

#include "core/exception.h"
#include "core/process_start.h"

namespace {

// The start-up cannot build the argument list: "Out of memory", without a
// line end, and exit status 1.
void startupOutOfMemory() {
    constexpr char kText[] = "Out of memory";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    ::_exit(1);
}

}  // namespace

namespace vantok {

std::vector<std::string> startProcess(int argc, char** argv) {
    // A write to a closed pipe, or past the file-size limit (ulimit -f),
    // then fails like any other failed write (EPIPE, EFBIG) instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::set_new_handler(startupOutOfMemory);
    if (!keepMemoryForErrors()) {
        startupOutOfMemory();
    }
    std::vector<std::string> args(argv, argv + argc);
    std::set_new_handler(raiseOutOfMemory);
    return args;
}

}  // namespace vantok
