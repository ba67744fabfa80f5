// vantok-list [--json] FILE...: what vantok would do with each container,
// without writing any file.
#include <limits>
#include <string>
#include <string_view>

#include "commands/companion.h"
#include "commands/list/listing.h"
#include "core/tool.h"

namespace {

int listFiles(const vantok::ParsedArguments& arguments) {
    return vantok::printListings(arguments.operands, arguments.has("json"));
}

constexpr std::string_view kListOptions[] = {"json"};

constexpr vantok::CompanionCommand kList = {
    "vantok-list",
    "[--json] FILE...",
    "Show what vantok would do with each container FILE, without writing any file:\n"
    "its size, the 24 pieces with their files and byte ranges, and the line vantok\n"
    "would print for it.\n"
    "\n"
    "  --json     one JSON object per FILE, one per line\n"
    "  --help     display this help and exit\n"
    "  --version  output version information and exit\n"
    "\n"
    "Exit status: 0 if vantok would cut every FILE without a message, 1 if not,\n"
    "2 on a usage error.",
    kListOptions,
    1,
    std::numeric_limits<std::size_t>::max(),
    listFiles,
};

}  // namespace

int main(int argc, char** argv) {
    return vantok::runTool(argc, argv, [](std::span<const std::string> args) {
        return vantok::runCompanion(args, kList);
    });
}
