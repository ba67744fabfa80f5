// The command line of the companion commands, read the GNU way. A pure
// function.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantok {

struct ParsedArguments {
    enum class Request { kRun, kHelp, kVersion, kUsageError };

    Request request = Request::kRun;
    // The long options given, without their dashes: "json".
    std::set<std::string, std::less<>> options;
    std::vector<std::string> operands;
    // For kUsageError: what is wrong, e.g. "unrecognized option '--jsn'",
    // with the argument at fault quoted as terminalText shows it.
    std::string error;

    bool has(std::string_view option) const { return options.contains(option); }
};

// Reads args, the arguments after the program name, left to right. Options
// and operands may come in any order; "--" makes everything after it an
// operand, and so does "-" alone. Besides "--help" and "--version", which
// end the reading at once, the long options in known are taken, without a
// value, spelled out or abbreviated to any prefix that only one option has
// ("--js"); an ambiguous prefix is a usage error that names the candidates.
// Anything else that begins with "-" is a usage error, and so is an operand
// count outside [fewest, most].
ParsedArguments parseArguments(std::span<const std::string> args,
                               std::span<const std::string_view> known, std::size_t fewest,
                               std::size_t most);

}  // namespace vantok
