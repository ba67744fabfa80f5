// What the companion commands (vantok-list, vantok-join) share: the GNU
// conventions of --help, --version and usage errors, and a check that
// standard output took everything.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/options.h"
#include "vantok/vantok.h"

namespace vantok {

struct CompanionCommand {
    std::string_view name;      // "vantok-list"
    std::string_view synopsis;  // "[--json] FILE..."
    // The rest of the --help text, after the usage line.
    std::string_view help;
    std::span<const std::string_view> options;  // the long options besides --help and --version
    std::size_t fewestOperands;
    std::size_t mostOperands;
    // What is wrong with the arguments beyond their count and their
    // options, as a usage error's text; empty when nothing is. May be
    // null.
    std::string (*usageProblem)(const ParsedArguments& arguments);
    // The command proper, on host with its lines on console; returns the
    // exit status.
    int (*run)(Host& host, Console& console, const ParsedArguments& arguments);
};

// Runs command over args (entry 0 being the program's name). --help and
// --version print on standard output with status 0; a usage error prints
// one line on standard error with status 2. When standard output lost
// anything, the command says so on standard error and the status is 1.
int runCompanion(Host& host, Console& console, std::span<const std::string> args,
                 const CompanionCommand& command);

// The whole of a companion's main: runCompanion over the process's own
// host and arguments, inside the last-resort report (runTool).
int companionMain(int argc, char** argv, const CompanionCommand& command) noexcept;

// "NAME: " and text, on standard error.
void printCommandError(Console& console, const CompanionCommand& command, std::string_view text);

}  // namespace vantok
