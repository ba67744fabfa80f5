#include "options.h"

#include <algorithm>

namespace vantok {

namespace {

ParsedArguments usageError(std::string error) {
    ParsedArguments parsed;
    parsed.request = ParsedArguments::Request::kUsageError;
    parsed.error = std::move(error);
    return parsed;
}

ParsedArguments request(ParsedArguments::Request what) {
    ParsedArguments parsed;
    parsed.request = what;
    return parsed;
}

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> args,
                               std::span<const std::string_view> known, std::size_t fewest,
                               std::size_t most) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!arg.starts_with("--")) {
            return usageError("invalid option -- '" + arg.substr(1, 1) + "'");
        } else {
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const bool isKnown = name == "help" || name == "version" ||
                                 std::find(known.begin(), known.end(), name) != known.end();
            if (!isKnown) {
                return usageError("unrecognized option '--" + name + "'");
            }
            if (equals != std::string::npos) {
                return usageError("option '--" + name + "' doesn't allow an argument");
            }
            if (name == "help") {
                return request(ParsedArguments::Request::kHelp);
            }
            if (name == "version") {
                return request(ParsedArguments::Request::kVersion);
            }
            parsed.options.insert(name);
        }
    }
    if (parsed.operands.size() < fewest) {
        return usageError("missing operand");
    }
    if (parsed.operands.size() > most) {
        return usageError("extra operand '" + parsed.operands[most] + "'");
    }
    return parsed;
}

}  // namespace vantok
