/*
 * Runs a companion command from its raw arguments to its exit status. companionMain hands runTool
 * a callback into runCompanion, which parses the arguments, lets the command object to them, then
 * answers help or version itself or calls the command's run function. Standard output is flushed
 * and checked last, so lost output can still change the status.
 */
#include "commands/companion.h"

#include "commands/tool.h"

namespace vantok {

void printCommandError(Console& console, const CompanionCommand& command, std::string_view text) {
    std::string line(command.name);
    line += ": ";
    line += text;
    console.printErrorLine(line);
}

int companionMain(int argc, char** argv, const CompanionCommand& command) noexcept {
    return runTool(argc, argv,
                   [&command](Host& host, Console& console, std::span<const std::string> args) {
                       return runCompanion(host, console, args, command);
                   });
}

int runCompanion(Host& host, Console& console, std::span<const std::string> args,
                 const CompanionCommand& command) {
    // An empty args has no program name to drop, and subspan(1) on it would be undefined.
    ParsedArguments parsed = parseArguments(args.empty() ? args : args.subspan(1), command.options,
                                            command.fewestOperands, command.mostOperands);
    // Only a plain run is checked further, so --help and --version are answered whatever the
    // operands are like.
    if (parsed.request == ParsedArguments::Request::kRun && command.usageProblem != nullptr) {
        parsed.error = command.usageProblem(parsed);
        if (!parsed.error.empty()) {
            parsed.request = ParsedArguments::Request::kUsageError;
        }
    }
    int status = 0;
    switch (parsed.request) {
        case ParsedArguments::Request::kUsageError:
            printCommandError(console, command,
                              parsed.error + " (see '" + std::string(command.name) + " --help')");
            return 2;
        case ParsedArguments::Request::kHelp:
            console.printLine("Usage: " + std::string(command.name) + " " +
                              std::string(command.synopsis));
            // The console turns each line feed into the host's line end.
            console.printLine(command.help);
            break;
        case ParsedArguments::Request::kVersion:
            console.printLine(std::string(command.name) + " (vantok) " VANTOK_VERSION);
            break;
        case ParsedArguments::Request::kRun:
            // The status is kept rather than returned, so that the output check below still runs.
            status = command.run(host, console, parsed);
            break;
    }
    console.flushOutput();
    // Checked after the flush, since a write may fail only there; a command that returned 0 then
    // ends with 1.
    if (console.standardOutputFailed()) {
        printCommandError(console, command, "cannot write to standard output");
        return 1;
    }
    return status;
}

}  // namespace vantok
