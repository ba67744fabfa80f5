/*
 * Reads a command line in one pass from left to right. For each long option parseArguments has
 * matchOption turn the spelling given into the full name, then asks takesValue whether a value
 * belongs to it. The first problem ends the pass with a result that holds only the error. Operand
 * counts are checked last, so a bad option or a request for help is answered before a missing
 * operand.
 */
#include "commands/options.h"

#include <algorithm>
#include <vector>

#include "core/display_name.h"
#include "core/utf8.h"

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

// The first character of text: its whole UTF-8 sequence when that is
// well-formed, otherwise its first byte.
std::string_view firstCharacter(std::string_view text) {
    // Lengths are tried upwards, so the shortest well-formed prefix wins: a two-byte character
    // fails at length 1 and is taken at 2. Four bytes is the longest UTF-8 sequence.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        if (findInvalidUtf8(text.substr(0, length)) == kWellFormed) {
            return text.substr(0, length);
        }
    }
    return text.substr(0, 1);
}

// The option that arg ("--given" or "--given=value") names, exactly or as an
// unambiguous abbreviation, into name; otherwise the usage error, which
// quotes arg whole, as GNU getopt does.
std::string matchOption(const std::string& arg, const std::string& given,
                        std::span<const std::string_view> known, std::string& name) {
    std::vector<std::string_view> options = {"help", "version"};
    for (std::string_view option : known) {
        if (option.ends_with('=')) {
            // Stripped so that names compare without the marker; takesValue looks it up again in
            // known.
            option.remove_suffix(1);
        }
        options.push_back(option);
    }
    std::vector<std::string_view> candidates;
    for (const std::string_view option : options) {
        // An exact name wins at once, even if it is also the beginning of a longer option or
        // candidates were already collected.
        if (option == given) {
            name = given;
            return {};
        }
        // An empty name, as in "--=x", is a prefix of everything; leaving it out makes it
        // unrecognized, not ambiguous.
        if (!given.empty() && option.starts_with(given)) {
            candidates.push_back(option);
        }
    }
    if (candidates.size() == 1) {
        name = candidates.front();
        return {};
    }
    std::string quoted = "'";
    quoted += terminalText(arg);
    quoted += "'";
    if (candidates.empty()) {
        return "unrecognized option " + quoted;
    }
    std::string error = "option " + quoted + " is ambiguous; possibilities:";
    for (const std::string_view candidate : candidates) {
        error += " '--";
        error += candidate;
        error += "'";
    }
    return error;
}

// Whether the option name, as matchOption gives it, takes a value.
bool takesValue(std::string_view name, std::span<const std::string_view> known) {
    // name must be the full name, so an abbreviation has to pass through matchOption first.
    return std::any_of(known.begin(), known.end(), [name](std::string_view option) {
        return option.ends_with('=') && option.substr(0, option.size() - 1) == name;
    });
}

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> args,
                               std::span<const std::string_view> known, std::size_t fewest,
                               std::size_t most) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tested before the other branches, so after "--" a second "--" is an operand too.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!arg.starts_with("--")) {
            // Only the first character after the dash is named: "-json" gives "invalid option --
            // 'j'".
            return usageError("invalid option -- '" +
                              terminalText(firstCharacter(std::string_view(arg).substr(1))) + "'");
        } else {
            const std::size_t equals = arg.find('=');
            // For "--files0-from=F" equals is 13, and the 11 characters from index 2 are the name.
            // Without "=", npos takes the rest of arg.
            const std::string given =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            std::string name;
            std::string error = matchOption(arg, given, known, name);
            if (!error.empty()) {
                return usageError(std::move(error));
            }
            if (takesValue(name, known)) {
                if (equals != std::string::npos) {
                    // Splits at the first "=", so "--files0-from=a=b" gives "a=b". A repeated
                    // option overwrites the earlier value.
                    parsed.values[name] = arg.substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    // The next argument is taken whatever it looks like, even "--"; advancing i
                    // keeps the loop from reading it again.
                    parsed.values[name] = args[++i];
                } else {
                    return usageError("option '--" + name + "' requires an argument");
                }
                parsed.options.insert(name);
                continue;
            }
            if (equals != std::string::npos) {
                return usageError("option '--" + name + "' doesn't allow an argument");
            }
            if (name == "help") {
                // A fresh result drops what was read so far. Errors further left have already
                // returned; those further right are never reached.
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
        // Index most is the first operand too many: with most 2, the third one.
        return usageError("extra operand '" + terminalText(parsed.operands[most]) + "'");
    }
    return parsed;
}

}  // namespace vantok
