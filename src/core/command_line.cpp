/*
 * Walks a Windows command line once with a single index. skipProgramName finds where the arguments
 * start, giving backslashes no special meaning, and splitCommandLine goes on from there.
 */
#include "core/command_line.h"

#include <cstddef>

namespace vantok {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// The index just past the program name and the blanks after it.
std::size_t skipProgramName(std::string_view line) {
    std::size_t i = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && isSeparator(line[i])) {
            break;
        }
    }
    // Wider than isSeparator: a line feed is skipped here, but between later arguments it is
    // ordinary text.
    while (i < line.size() && line[i] >= 0x01 && line[i] <= 0x20) {
        ++i;
    }
    return i;
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = skipProgramName(line);
    for (;;) {
        while (i < line.size() && isSeparator(line[i])) {
            ++i;
        }
        if (i == line.size()) {
            return args;
        }
        // Added before its text is read, so "" alone still yields an empty argument.
        std::string& arg = args.emplace_back();
        bool quoted = false;
        while (i < line.size() && (quoted || !isSeparator(line[i]))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                // Three backslashes and a quote give one backslash (3 / 2) and, 3 being odd, a
                // literal quote.
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                // Checked again because the backslashes may have led up to the line's end or to an
                // unquoted separator, which ends the argument.
                if (i < line.size() && (quoted || !isSeparator(line[i]))) {
                    arg += line[i];
                    ++i;
                }
            }
        }
    }
}

}  // namespace vantok
