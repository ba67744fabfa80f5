// vantok-join stopped by a signal: at the flush of its temporary file, and
// by SIGKILL at every one of its calls, staged with strace's fault
// injection. OUTPUT is always the old file or the new one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/join_fixture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// A signal during the fsync of a named temporary file: the file is
// removed, the signal ends the process, and OUTPUT is as it was.
class JoinInterrupted : public JoinOutputTest, public ::testing::WithParamInterface<int> {};

TEST_P(JoinInterrupted, RemovesItsTemporaryFileAndDiesOfTheSignal) {
    writeFile(dir / "old.bin", "old");
    const std::string noUnnamed = withoutUnnamedFiles({"--force", "p", "old.bin"});
    writeFile(dir / "old.bin", "old");
    const std::string signal = "inject=fsync:signal=" + std::to_string(GetParam()) + ":when=1";
    const RunResult result = traced({"--force", "p", "old.bin"}, {"-e", noUnnamed, "-e", signal});
    EXPECT_EQ(result.signal, GetParam());
    EXPECT_EQ(readFile(dir / "old.bin"), "old");
    EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"old.bin"});
}

INSTANTIATE_TEST_SUITE_P(Join, JoinInterrupted, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return std::string(sigabbrev_np(row.param));
                         });

// SIGKILL at each call from the open of OUTPUT's folder on: OUTPUT is the
// old file or the new one, never anything else.
struct Kill {
    const char* title;
    bool replace;
    bool unnamed;
};

void PrintTo(const Kill& c, std::ostream* os) { *os << c.title; }

class JoinKilled : public JoinOutputTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(JoinKilled, AtEveryCallLeavesTheOldFileOrTheNew) {
    if (sanitizedBuild()) {
        GTEST_SKIP() << "the sanitizers' runtime adds calls of its own";
    }
    const Kill& c = GetParam();
    const std::vector<std::string> args = c.replace
                                              ? std::vector<std::string>{"--force", "p", "out.bin"}
                                              : std::vector<std::string>{"p", "out.bin"};
    const auto reset = [&] {
        for (const std::string& name : othersThanPieces()) {
            fs::remove_all(dir / name);
        }
        if (c.replace) {
            writeFile(dir / "out.bin", "old");
        }
    };
    reset();
    std::vector<std::string> base;
    if (!c.unnamed) {
        base = {"-e", withoutUnnamedFiles(args)};
        reset();
    }
    std::vector<TracedCall> calls;
    traced(args, base, &calls);
    std::size_t first = 0;
    while (first < calls.size() && calls[first].line.find("O_DIRECTORY") == std::string::npos) {
        ++first;
    }
    ASSERT_LT(first, calls.size());
    std::size_t kills = 0;
    for (std::size_t i = first; i < calls.size(); ++i) {
        const TracedCall& call = calls[i];
        if (call.name == "exit_group") {
            continue;
        }
        reset();
        std::vector<std::string> extra = base;
        extra.insert(extra.end(), {"-e", "inject=" + call.name + ":signal=SIGKILL:when=" +
                                             std::to_string(call.occurrence)});
        const RunResult result = traced(args, extra);
        ++kills;
        const std::optional<std::string> output = readFile(dir / "out.bin");
        if (result.signal != SIGKILL) {
            EXPECT_EQ(output, container) << call.line;
            continue;
        }
        if (c.replace) {
            EXPECT_TRUE(output == "old" || output == container) << call.line;
        } else {
            EXPECT_TRUE(!output || output == container) << call.line;
        }
        std::vector<std::string> left = othersThanPieces();
        std::erase(left, "out.bin");
        // A named temporary file is left only by SIGKILL, which no handler
        // sees; an unnamed one has a name only between the link that gives
        // it one and the rename that replaces OUTPUT with it.
        if (c.unnamed && !(c.replace && call.name == "renameat")) {
            EXPECT_TRUE(left.empty()) << call.line;
        }
        for (const std::string& name : left) {
            EXPECT_TRUE(name.starts_with(".vantok-")) << name << " after " << call.line;
        }
    }
    EXPECT_GE(kills, 5U);
}

INSTANTIATE_TEST_SUITE_P(Join, JoinKilled,
                         ::testing::Values(Kill{"NewOutputUnnamedFile", false, true},
                                           Kill{"ReplacedOutputUnnamedFile", true, true},
                                           Kill{"NewOutputNamedFile", false, false},
                                           Kill{"ReplacedOutputNamedFile", true, false}),
                         [](const ::testing::TestParamInfo<Kill>& row) {
                             return std::string(row.param.title);
                         });

}  // namespace
}  // namespace vantok::testing
