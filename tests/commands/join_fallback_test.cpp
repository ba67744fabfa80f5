// vantok-join on file systems without the usual calls: no unnamed files,
// no atomic no-replace rename, no hard links, staged with strace's fault
// injection, and a real FUSE mount that has none of the first two.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/join_fixture.h"
#include "support/pieces.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// Without an atomic no-replace rename (FUSE, NFS) the join links the new
// file in; without hard links either (FAT) it looks, then renames.
struct Fallback {
    const char* title;
    std::vector<std::string> faults;
};

void PrintTo(const Fallback& c, std::ostream* os) { *os << c.title; }

class JoinFallback : public JoinOutputTest, public ::testing::WithParamInterface<Fallback> {};

TEST_P(JoinFallback, NewOutputIsWrittenAndNothingIsLeft) {
    std::vector<std::string> extra = {"-e", withoutUnnamedFiles({"p", "out.bin"})};
    for (const std::string& fault : GetParam().faults) {
        extra.insert(extra.end(), {"-e", fault});
    }
    const RunResult result = traced({"p", "out.bin"}, extra);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "out.bin"), container);
    EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"out.bin"});

    // With --force, an existing output is replaced the same way.
    writeFile(dir / "old.bin", "old");
    std::vector<std::string> extraOld = {"-e", withoutUnnamedFiles({"--force", "p", "old.bin"})};
    writeFile(dir / "old.bin", "old");
    for (const std::string& fault : GetParam().faults) {
        extraOld.insert(extraOld.end(), {"-e", fault});
    }
    const RunResult replaced = traced({"--force", "p", "old.bin"}, extraOld);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    EXPECT_EQ(readFile(dir / "old.bin"), container);
}

INSTANTIATE_TEST_SUITE_P(
    Join, JoinFallback,
    ::testing::Values(Fallback{"NoUnnamedFiles", {}},
                      Fallback{"NoAtomicNoReplaceRename", {"inject=renameat2:error=EINVAL"}},
                      Fallback{"NoRenameat2AtAll", {"inject=renameat2:error=ENOSYS"}},
                      Fallback{"NoHardLinksEither",
                               {"inject=renameat2:error=EINVAL", "inject=linkat:error=EPERM"}}),
    [](const ::testing::TestParamInfo<Fallback>& row) { return std::string(row.param.title); });

TEST_F(JoinOutputTest, NoReplaceStillRefusesAFileThatAppearedAfterTheCheck) {
    // The file appears between the check and the link: the link refuses it,
    // with the refusal of a file that was there before.
    std::vector<TracedCall> calls;
    traced({"p", "out.bin"}, {}, &calls);
    fs::remove(dir / "out.bin");
    std::size_t linkat = 0;
    for (const TracedCall& call : calls) {
        if (call.name == "linkat") {
            linkat = call.occurrence;
        }
    }
    ASSERT_EQ(linkat, 1U);
    const RunResult result = traced({"p", "out.bin"}, {"-e", "inject=linkat:error=EEXIST:when=1"});
    EXPECT_EQ(result.err, "vantok-join: out.bin already exists (--force replaces it)\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(othersThanPieces().empty());
}

// A FUSE mount (bindfs) has neither unnamed files nor the no-replace
// rename: the join falls back to a named file and a hard link, for real.
class JoinOnFuse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/dev/fuse")) {
            GTEST_SKIP() << "no /dev/fuse here";
        }
        fs::create_directory(dir / "src");
        fs::create_directory(dir / "mnt");
        RunOptions options;
        options.directory = dir.path();
        const RunResult mounted = runCommand("bindfs", {"--no-allow-other", "src", "mnt"}, options);
        if (mounted.exitStatus != 0) {
            // /dev/fuse is there, but this machine does not let it be mounted.
            GTEST_SKIP() << "bindfs could not mount: " << mounted.err;
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            RunOptions options;
            options.directory = dir.path();
            EXPECT_EQ(runCommand("fusermount3", {"-u", "mnt"}, options).exitStatus, 0);
        }
    }

    TempDir dir;
    bool mounted_ = false;
};

TEST_F(JoinOnFuse, WritesWholeRefusesAnExistingOutputAndLeavesNothing) {
    const fs::path mnt = dir / "mnt";
    const std::string container = writeCutPieces(mnt, "p", makeContainer(risingEnds(300), 300));
    RunOptions options;
    options.directory = mnt;
    const RunResult created = runCommand(joinBinary(), {"p", "out.bin"}, options);
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.exitStatus, 0);
    const RunResult refused = runCommand(joinBinary(), {"p", "out.bin"}, options);
    EXPECT_EQ(refused.err, "vantok-join: out.bin already exists (--force replaces it)\n");
    writeFile(mnt / "old.bin", "old");
    const RunResult replaced = runCommand(joinBinary(), {"--force", "p", "old.bin"}, options);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    // Read beneath the mount, past FUSE's caches.
    EXPECT_EQ(readFile(dir / "src" / "out.bin"), container);
    EXPECT_EQ(readFile(dir / "src" / "old.bin"), container);
    EXPECT_EQ(snapshot(dir / "src").size(), 26U) << "the pieces, out.bin and old.bin";
}

}  // namespace
}  // namespace vantok::testing
