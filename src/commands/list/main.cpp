// vantok-list [--json] FILE...: what vantok would do with each container,
// without writing any file.
#include <string>
#include <string_view>

#include "companion.h"
#include "console.h"
#include "listing.h"
#include "process.h"
#include "tool.h"

namespace {

int listFiles(const vantok::ParsedArguments& arguments) {
    const bool json = arguments.has("json");
    int status = 0;
    bool first = true;
    for (const std::string& file : arguments.operands) {
        const vantok::Listing listing = vantok::listContainer(file);
        if (listing.outcome != vantok::Listing::Outcome::kCut) {
            status = 1;
        }
        if (json) {
            vantok::printLine(vantok::listingJson(listing));
            continue;
        }
        if (!first) {
            vantok::printLine("");
        }
        first = false;
        for (const std::string& line : vantok::listingText(listing)) {
            vantok::printLine(line);
        }
    }
    return status;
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
    static_cast<std::size_t>(-1),
    listFiles,
};

}  // namespace

int main(int argc, char** argv) {
    return vantok::runTool(
        [argc, argv] { return vantok::startProcess(argc, argv); },
        [](std::span<const std::string> args) { return vantok::runCompanion(args, kList); });
}
