// vantok's run over its arguments, with per-file containment.
#include "vantok/vantok.h"

#include <new>

#include "core/cut.h"
#include "core/exception.h"
#include "core/piece_files.h"

namespace vantok {

// Cuts the files one after another; an Exception or bad_alloc from one becomes its outcome, and
// the loop goes on to the next.
void runArguments(Host& host, Console& console, std::span<const std::string> args,
                  CutObserver* observer) {
    // The first argument is skipped below, and subspan(1) of an empty span would be undefined.
    if (args.empty()) {
        raiseBoundsError(kCheckArgumentList);
    }
    for (const std::string& name : args.subspan(1)) {
        // Declared outside the try so that the handlers can fill it in and the observer still gets
        // it after a failure.
        CutOutcome outcome;
        try {
            PieceFiles pieces(host, outcome.piecesWritten);
            if (!cutContainer(name, pieces, host)) {
                outcome.outcome = Listing::Outcome::kTooShort;
                outcome.line = kTooShortLine;
            }
        } catch (const Exception& error) {
            // Outside the containment: what this raises ends the run.
            outcome.outcome = Listing::Outcome::kFails;
            outcome.line = failureLine(error);
            outcome.errorCode = failureCode(error);
        } catch (const std::bad_alloc&) {
            outcome.outcome = Listing::Outcome::kFails;
            outcome.line = failureLine(OutOfMemoryException());
        }
        // A file cut without trouble has no line and prints nothing.
        if (outcome.line) {
            console.printLine(*outcome.line);
        }
        if (observer != nullptr && observer->fileDone(outcome) == CutObserver::Next::kStop) {
            break;
        }
    }
}

}  // namespace vantok
