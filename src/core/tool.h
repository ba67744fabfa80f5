// Start-up and shutdown around a command's run, shared by every command.
#pragma once

#include <new>
#include <span>
#include <string>
#include <vector>

#include "console.h"
#include "exception.h"

namespace vantok {

// Builds the argument list with buildArguments and hands it to command,
// inside the last-resort report: an error value that escapes prints
// "Error: " and its display text on standard error, and the status is 1.
// Otherwise the status is what command returned. Standard output is written
// out either way.
template <typename BuildArguments, typename Command>
int runTool(BuildArguments buildArguments, Command command) noexcept {
    std::set_new_handler(raiseOutOfMemory);
    int status = 1;
    try {
        const std::vector<std::string> args = buildArguments();
        status = command(std::span<const std::string>(args));
    } catch (const Exception& error) {
        reportFatal(error.displayText());
    }
    flushOutput();
    return status;
}

}  // namespace vantok
