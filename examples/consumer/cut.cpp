// cut-cxx FILE...: cuts each container as vantok does, on the system's
// files, and prints vantok's lines, through the C++ interface.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vantok/vantok.h"

int main(int argc, char** argv) {
    // The header this was compiled with and the library it linked agree.
    constexpr unsigned built = VANTOK_VERSION_NUMBER;
    if (vantok::version() != built) {
        std::fprintf(stderr, "cut-cxx: built with vantok %u, linked %u\n", built,
                     vantok::version());
        return 2;
    }
    // The system's host is also the console's streams: standard output and error.
    const std::unique_ptr<vantok::Host> host = vantok::makeSystemHost();
    vantok::Console console(*host);
    const std::vector<std::string> args(argv, argv + argc);
    vantok::runArguments(*host, console, args);
    console.flushOutput();
    return 0;
}
