// The command line of the companion commands, read the GNU way. A pure
// function.
#pragma once

#include <map>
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
    // The value of each option given that takes one ("files0-from"), the
    // last one given.
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> operands;
    // For kUsageError: what is wrong, e.g. "unrecognized option '--jsn'",
    // with the argument at fault quoted as terminalText shows it.
    std::string error;

    bool has(std::string_view option) const { return options.contains(option); }
    const std::string* value(std::string_view option) const {
        const auto found = values.find(option);
        return found == values.end() ? nullptr : &found->second;
    }
};

// Reads args, the arguments after the program name, left to right. Options
// and operands may come in any order; "--" makes everything after it an
// operand, and so does "-" alone. Besides "--help" and "--version", which
// end the reading at once, the long options in known are taken, spelled out
// or abbreviated to any prefix that only one option has ("--js"); an
// ambiguous prefix is a usage error that names the candidates. An option
// declared with a trailing "=" ("files0-from=") takes a value, as
// "--files0-from=F" or as the next argument, "--files0-from F"; the others
// take none.
// Anything else that begins with "-" is a usage error, and so is an operand
// count outside [fewest, most].
ParsedArguments parseArguments(std::span<const std::string> args,
                               std::span<const std::string_view> known, std::size_t fewest,
                               std::size_t most);

}  // namespace vantok
