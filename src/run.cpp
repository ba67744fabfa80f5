/*
 * Takes the arguments after the first as container names and cuts them in order; an Exception from
 * one is printed and the next is still tried.
 */
#include "run.h"

#include "bounds_error.h"
#include "console.h"
#include "fileio/file_services.h"
#include "offset_table.h"

namespace vantok {

namespace {

void cutContainer(const std::string& name) {
    // A size equal to kOffsetTableSize is refused too, before anything is read.
    if (querySize(name) <= kOffsetTableSize) {
        printLine("length too short!");
        return;
    }
    const FileContents contents = readWhole(name);
    extractPieces(name, contents.bytes());
}

}  // namespace

int runArguments(std::span<const std::string> args) {
    if (args.empty()) {
        raiseBoundsError(kCheckArgumentList);
    }
    for (const std::string& name : args.subspan(1)) {
        try {
            cutContainer(name);
        } catch (const Exception& error) {
            // Outside the containment: what this raises ends the run.
            printLine("catch " + error.msg());
        }
    }
    return 0;
}

}  // namespace vantok
