// vantok-list [--json] FILE...: what vantok would do with each container,
// without writing any file; or with --files0-from=F, for the names that F
// holds, NUL-separated, as one run.
#include <limits>
#include <string>
#include <string_view>

#include "commands/companion.h"
#include "vantok/vantok.h"

namespace {

// Declared ahead so that kList can hold its address; the body follows the table.
int listFiles(vantok::Host& host, vantok::Console& console,
              const vantok::ParsedArguments& arguments);

// Passes on whether --files0-from was given, not its value: "--files0-from=" stores an empty
// string, and value() still returns a non-null pointer for it.
std::string usageProblem(const vantok::ParsedArguments& arguments) {
    return vantok::listOperandsProblem(arguments.operands,
                                       arguments.value("files0-from") != nullptr);
}

// The trailing "=" marks an option that takes a value. help and version are missing because
// matchOption adds them itself.
constexpr std::string_view kListOptions[] = {"json", "files0-from="};

// The bounds 0 and max put no limit on the operand count; the count that is right depends on
// --files0-from, which usageProblem takes into account.
constexpr vantok::CompanionCommand kList = {
    "vantok-list",
    "[--json] FILE...\n"
    "  or:  vantok-list [--json] --files0-from=F",
    "Show what vantok would do with each container FILE, without writing any file:\n"
    "its size, the 24 pieces with their files and byte ranges, and the line vantok\n"
    "would print for it.\n"
    "\n"
    "  --json            one JSON object per FILE, one per line\n"
    "  --files0-from=F   list the files named in F, each name ended by a NUL byte,\n"
    "                    as one run; F - is standard input\n"
    "  --help            display this help and exit\n"
    "  --version         output version information and exit\n"
    "\n"
    "Exit status: 0 if vantok would cut every FILE without a message, 1 if not,\n"
    "2 on a usage error.",
    kListOptions,
    0,
    std::numeric_limits<std::size_t>::max(),
    usageProblem,
    listFiles,
};

int listFiles(vantok::Host& host, vantok::Console& console,
              const vantok::ParsedArguments& arguments) {
    const bool json = arguments.has("json");
    const std::string* listFile = arguments.value("files0-from");
    if (listFile == nullptr) {
        return vantok::printListings(host, console, arguments.operands, json);
    }
    // The operands are not passed on here, so usageProblem is the place where operands given
    // beside --files0-from can be turned down.
    return vantok::printListingsFrom(host, console, *listFile, json);
}

}  // namespace

int main(int argc, char** argv) { return vantok::companionMain(argc, argv, kList); }
