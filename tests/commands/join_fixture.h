// The fixtures of the tests of vantok-join on real files: a temporary folder
// of the test's own, vantok-join and vantok run in it; and, for where OUTPUT
// goes, a set of pieces ready and the join traced by strace.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/strace_log.h"
#include "support/temp_dir.h"

namespace vantok::testing {

class JoinTest : public ::testing::Test {
protected:
    RunResult join(const std::vector<std::string>& args, RunOptions options = {});
    RunResult cut(const std::vector<std::string>& args);

    TempDir dir;
};

// For where OUTPUT goes: the pieces of container under the base "p" in the
// test's folder, and the join traced by strace.
class JoinOutputTest : public JoinTest {
protected:
    void SetUp() override;

    // The join under strace with these extra options; the calls it made.
    RunResult traced(const std::vector<std::string>& args, const std::vector<std::string>& extra,
                     std::vector<TracedCall>* calls = nullptr);

    // The strace option that makes the open of the unnamed file fail, as on
    // a file system that has none.
    std::string withoutUnnamedFiles(const std::vector<std::string>& args);

    // The folder's names other than the pieces.
    std::vector<std::string> othersThanPieces() const;

    TempDir traceDir;
    std::string container;
};

}  // namespace vantok::testing
