// The run over the command-line arguments, with per-file containment.
#pragma once

#include <span>
#include <string>

namespace vantok {

// Handles every entry after the program name as one container file, in
// order. A file's failure is reported as "catch " and its msg, and the run
// goes on. Returns 0. Raises ArrayBoundsError 7 when args holds no entry at
// all, and whatever is raised while a "catch " line is formed.
int runArguments(std::span<const std::string> args);

}  // namespace vantok
