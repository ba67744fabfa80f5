// The fixture of the tests of vantok-list on real files: a temporary folder
// of the test's own, its containers, and vantok-list run in it. And, for the
// tests that hold vantok-list against vantok, both over the same arguments,
// each in a fresh folder set up the same way.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {

class ListTest : public ::testing::Test {
protected:
    // vantok-list over args, in the test's folder.
    RunResult list(const std::vector<std::string>& args, RunOptions options = {});

    // Writes a container of length bytes cut by risingEnds.
    void writeContainer(const std::string& name, std::size_t length);

    TempDir dir;
};

// The lines of text, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Whether lines holds line.
bool holds(const std::vector<std::string>& lines, const std::string& line);

// vantok-list --json and vantok over the same arguments.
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

// The tests that hold vantok-list against vantok, one row of Case each.
template <typename Case>
class ListAgainstVantok : public ::testing::TestWithParam<Case> {
protected:
    // Runs both commands over args, each in a fresh folder set up by setUp:
    // vantok-list leaves its folder as it was and writes no error.
    const ListAndCut& runBoth(const std::vector<std::string>& args,
                              const std::function<void(const std::filesystem::path&)>& setUp) {
        const ListAndCut& runs = runs_.emplace(args, setUp);
        EXPECT_EQ(snapshot(runs.listed.path()), runs.before) << "vantok-list writes nothing";
        EXPECT_EQ(runs.list.err, "");
        return runs;
    }

private:
    std::optional<ListAndCut> runs_;
};

}  // namespace vantok::testing
