// Start-up and shutdown around a command's run, shared by every command.
#pragma once

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/process_start.h"
#include "vantok/vantok.h"

namespace vantok {

// Builds the argument list with buildArguments and hands it, with host and
// a console on it, to command, inside the last-resort report: an error
// value that escapes prints "Error: " and its display text on standard
// error, and the status is 1; so does any other exception, with its what()
// text. Otherwise the status is what command returned. Standard output is
// written out either way.
template <typename BuildArguments, typename Command>
int runTool(Host& host, BuildArguments buildArguments, Command command) noexcept {
    Console console(host);
    int status = 1;
    try {
        const std::vector<std::string> args = buildArguments();
        status = command(host, console, std::span<const std::string>(args));
    } catch (const Exception& error) {
        console.reportFatal(error.displayText());
    } catch (const std::bad_alloc&) {
        // operator new's failure, as the error family reports exhaustion.
        console.reportFatal(OutOfMemoryException().displayText());
    } catch (const std::exception& error) {
        // Raised by the standard library or a dependency, past every
        // containment: a line and status 1 all the same, never std::terminate.
        console.reportFatal(error.what());
    } catch (...) {
        console.reportFatal("unknown error");
    }
    console.flushOutput();
    return status;
}

// runTool over the process's own host and argument list, as every
// command's main starts.
template <typename Command>
int runTool(int argc, char** argv, Command command) noexcept {
    prepareProcess();
    const std::unique_ptr<Host> host = makeProcessHost();
    return runTool(
        *host, [argc, argv] { return processArguments(argc, argv); }, command);
}

}  // namespace vantok
