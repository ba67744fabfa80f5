// Start-up and shutdown around a command's run, shared by every command.
#pragma once

#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/exception.h"
#include "core/process_start.h"

namespace vantok {

// Builds the argument list with buildArguments and hands it to command,
// inside the last-resort report: an error value that escapes prints
// "Error: " and its display text on standard error, and the status is 1;
// so does any other exception, with its what() text.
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
    } catch (const std::exception& error) {
        // Raised by the standard library or a dependency, past every
        // containment: a line and status 1 all the same, never std::terminate.
        reportFatal(error.what());
    } catch (...) {
        reportFatal("unknown error");
    }
    flushOutput();
    return status;
}

// runTool over the process's own argument list, as every command's main
// starts.
template <typename Command>
int runTool(int argc, char** argv, Command command) noexcept {
    return runTool([argc, argv] { return startProcess(argc, argv); }, command);
}

}  // namespace vantok
