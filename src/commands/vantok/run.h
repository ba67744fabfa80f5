// The run over the command-line arguments, with per-file containment.
#pragma once

#include <span>
#include <string>

#include "core/console.h"
#include "core/host.h"

namespace vantok {

// Handles every entry after the program name as one container file on
// host, in order, its line on console. A file's failure is reported as
// "catch " and its msg, and the run goes on; memory that runs out is
// reported as OutOfMemoryException is, whether the allocation raised it or
// std::bad_alloc. afterEachFile, if given, is called once each file is
// done (vantok sets memory aside again there). Returns 0. Raises
// ArrayBoundsError 7 when args holds no entry at all, and whatever is
// raised while a "catch " line is formed.
int runArguments(Host& host, Console& console, std::span<const std::string> args,
                 void (*afterEachFile)() noexcept = nullptr);

}  // namespace vantok
