// Process start-up on POSIX hosts: the argument list is argv as the kernel
// delivers it, entry 0 included and never looked at.
#include <csignal>

#include "core/process_start.h"

namespace vantok {

std::vector<std::string> startProcess(int argc, char** argv) {
    // A write to a closed pipe then fails like any other failed write
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace vantok
