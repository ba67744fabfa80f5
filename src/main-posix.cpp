// Process entry on POSIX hosts: the argument list is argv as the kernel
// delivers it, entry 0 included and never looked at.
#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include "tool.h"

int main(int argc, char** argv) {
    // System error texts follow the user's locale.
    std::setlocale(LC_ALL, "");
    // A write to a closed pipe then fails like any other failed write, and
    // is ignored, instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return vantok::runTool([argc, argv] { return std::vector<std::string>(argv, argv + argc); });
}
