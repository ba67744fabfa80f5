// How a run ends, as the text that a row's outcomes match (harness.h):
// what the harness needs of it besides the row builders.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hostile/harness.h"
#include "support/run_tool.h"

namespace vantok::testing::hostile {

// What every command writes when the start has not even the little memory
// it sets aside.
inline const std::string kStartOutOfMemory = "Out of memory";

bool matches(const Text& expected, const std::string& actual);

// The JSON objects of a listing, one a line; nothing for a line that is not one.
std::vector<std::optional<nlohmann::json>> listingEntries(const std::string& out);

// The lines a listing says vantok prints, in order, each with its line end.
std::string predictedLines(const std::string& out);

// Why the run never reached the program's own code, if it did not.
std::optional<std::string> whyNotStarted(const RunResult& r);

// The run as one text (harness.h).
std::string transcriptOf(Tool tool, const RunResult& r);

}  // namespace vantok::testing::hostile
