// The start of every command's process. Each host has one implementation
// (process-posix.cpp, process-win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace vantok {

// Readies the host (its file calls, its handling of broken pipes) and builds
// the argument list, entry 0 being the program's name, each entry UTF-8
// where the host hands over characters rather than bytes. argc and argv are
// main's own; a host that splits its command line itself does not use them.
std::vector<std::string> startProcess(int argc, char** argv);

}  // namespace vantok
