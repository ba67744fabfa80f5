// vantok-list --json and vantok over the same arguments, each in a fresh
// folder set up the same way, for tests that hold one against the other.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {

struct ListAndCut {
    // Sets up both folders with setUp, then runs both commands over args.
    ListAndCut(const std::vector<std::string>& args,
               const std::function<void(const std::filesystem::path&)>& setUp);

    TempDir listed;
    TempDir cut;
    std::map<std::string, std::string> before;  // the listed folder before the runs
    RunResult list;
    RunResult vantok;
};

}  // namespace vantok::testing
