#include "commands/vantok/run.h"

#include "core/bounds_error.h"
#include "core/console.h"
#include "core/cut.h"
#include "core/exception.h"
#include "core/piece_files.h"

namespace vantok {

int runArguments(std::span<const std::string> args) {
    if (args.empty()) {
        raiseBoundsError(kCheckArgumentList);
    }
    for (const std::string& name : args.subspan(1)) {
        try {
            PieceFiles pieces;
            if (!cutContainer(name, pieces)) {
                printLine(kTooShortLine);
            }
        } catch (const Exception& error) {
            // Outside the containment: what this raises ends the run.
            printLine(failureLine(error));
        }
        // The memory an out-of-memory report took, set aside again where
        // the file's handling gave enough back.
        keepMemoryForErrors();
    }
    return 0;
}

}  // namespace vantok
