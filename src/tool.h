// Start-up and shutdown around the run, shared by every host's process entry.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "console.h"
#include "exception.h"
#include "run.h"

namespace vantok {

// Builds the argument list with buildArguments and runs it, inside the
// last-resort report: an error value that escapes prints "Error: " and its
// display text on standard error, and the status is 1. Otherwise the status
// is what the run returned. Standard output is written out either way.
template <typename BuildArguments>
int runTool(BuildArguments buildArguments) noexcept {
    std::set_new_handler(raiseOutOfMemory);
    int status = 1;
    try {
        const std::vector<std::string> args = buildArguments();
        status = runArguments(args);
    } catch (const Exception& error) {
        reportFatal(error.displayText());
    }
    flushOutput();
    return status;
}

}  // namespace vantok
