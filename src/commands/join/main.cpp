// vantok-join [--force] BASE OUTPUT: rebuilds a container from the piece
// files BASE.000 to BASE.017.
#include <string>
#include <string_view>

#include "commands/companion.h"
#include "vantok/vantok.h"

namespace {

// Declared ahead because kJoin needs its address while its body needs kJoin.
int runJoin(vantok::Host& host, vantok::Console& console, const vantok::ParsedArguments& arguments);

// kJoin keeps a span over this array, so the array must last as long as kJoin does.
constexpr std::string_view kJoinOptions[] = {"force"};

// The values fill CompanionCommand by position. Fewest and most operands are both 2, and the null
// usageProblem adds no further check.
constexpr vantok::CompanionCommand kJoin = {
    "vantok-join",
    "[--force] BASE OUTPUT",
    "Rebuild a container from the piece files BASE.000 to BASE.017, as vantok names\n"
    "them, and write it to OUTPUT: the pieces in order, with the first 48 bytes\n"
    "replaced by the table of their new end offsets. OUTPUT is written whole or\n"
    "not at all; with OUTPUT -, the container goes to standard output.\n"
    "\n"
    "  --force    replace OUTPUT if it exists\n"
    "  --help     display this help and exit\n"
    "  --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if OUTPUT was written, 1 if not, 2 on a usage error.",
    kJoinOptions,
    2,
    2,
    nullptr,
    runJoin,
};

int runJoin(vantok::Host& host, vantok::Console& console,
            const vantok::ParsedArguments& arguments) {
    try {
        // Indexing both operands relies on the count of exactly 2 demanded in kJoin.
        vantok::joinFiles(host, console, arguments.operands[0], arguments.operands[1],
                          arguments.has("force"));
    } catch (const vantok::Exception& error) {
        // Only vantok::Exception becomes a message and status 1 here; anything else passes on to
        // the caller.
        vantok::printCommandError(console, kJoin, error.displayText());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return vantok::companionMain(argc, argv, kJoin); }
