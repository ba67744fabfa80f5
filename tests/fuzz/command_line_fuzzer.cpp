// The Windows command-line splitting: any line splits without fault, and a
// list quoted by the test's own quoting splits back to the same list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "support/require.h"

using vantok::testing::require;

namespace {

// Quotes one argument for the Windows runtime's rules: inside double
// quotes, backslashes are doubled only where a quote follows them.
std::string quote(const std::string& arg) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The raw bytes as a command line (up to a zero byte, as the host has it).
    const std::vector<std::string> raw =
        vantok::splitCommandLine(input.substr(0, input.find('\0')));
    for (const std::string& arg : raw) {
        require(arg.find('\0') == std::string::npos, "no zero byte in an argument");
    }

    // The bytes as a list of arguments, separated by zero bytes.
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start <= input.size() && !input.empty()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::string line = "vantok.exe";
    for (const std::string& arg : args) {
        line += ' ';
        line += quote(arg);
    }
    require(vantok::splitCommandLine(line) == args, "quoted list splits back to itself");
    return 0;
}
