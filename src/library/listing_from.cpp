// vantok-list's run over the names of a list file, and what it refuses in
// its operands.
#include <cstddef>
#include <span>
#include <string>

#include "library/name_list.h"
#include "vantok/vantok.h"

namespace vantok {

namespace {

void printListError(Console& console, const std::string& text) {
    console.printErrorLine("vantok-list: " + text);
}

}  // namespace

int printListingsFrom(Host& host, Console& console, const std::string& listFile, bool json) {
    NameList list;
    try {
        list = splitNameList(host.readToEnd(listFile));
    } catch (const OutOfMemoryException&) {
        // Not the list's fault, and with no text of its own: the caller's
        // last-resort report's "Error: Out of memory".
        throw;
    } catch (const Exception& error) {
        printListError(console, displayFileError(listFile, error.msg()));
        return 1;
    }
    const std::string shownList = displayName(listFile);
    for (const std::size_t place : list.emptyAt) {
        printListError(console,
                       shownList + ":" + std::to_string(place) + ": invalid zero-length file name");
    }
    const int status = printListings(host, console, list.names, json);
    return list.emptyAt.empty() ? status : 1;
}

std::string listOperandsProblem(std::span<const std::string> operands, bool fromList) {
    if (!fromList) {
        return operands.empty() ? "missing operand" : "";
    }
    if (!operands.empty()) {
        return "extra operand '" + terminalText(operands.front()) +
               "': file operands cannot be combined with --files0-from";
    }
    return "";
}

}  // namespace vantok
