// vantok's run over its arguments, with per-file containment.
#include "vantok/vantok.h"

#include <new>

#include "core/cut.h"
#include "core/exception.h"
#include "core/piece_files.h"

namespace vantok {

int runArguments(Host& host, Console& console, std::span<const std::string> args,
                 CutObserver* observer) {
    if (args.empty()) {
        raiseBoundsError(kCheckArgumentList);
    }
    for (const std::string& name : args.subspan(1)) {
        try {
            PieceFiles pieces(host);
            if (!cutContainer(name, pieces, host)) {
                console.printLine(kTooShortLine);
            }
        } catch (const Exception& error) {
            // Outside the containment: what this raises ends the run.
            console.printLine(failureLine(error));
        } catch (const std::bad_alloc&) {
            console.printLine(failureLine(OutOfMemoryException()));
        }
        if (observer != nullptr) {
            observer->fileDone();
        }
    }
    return 0;
}

}  // namespace vantok
