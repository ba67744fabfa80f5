// How vantok-join reads its pieces and where its replace cannot be done or
// undone: the calls it makes on the pieces, a rename that fails, a
// temporary file that cannot be removed, append-only and immutable
// folders. The built binary on real files; failures are staged with
// strace's fault injection, and file flags are set only on a file system
// mounted for the test in its own mount namespace.
#include <gtest/gtest.h>
#include <linux/fs.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "commands/join_fixture.h"
#include "support/flag_mount.h"
#include "support/privileges.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

const std::string kAppendOnly =
    "its folder is append-only (no file in it may be renamed or removed)";

// The piece file k of base "p", as the join names it.
std::string pieceOfP(std::size_t k) { return "p" + suffix(k); }

// Each piece is opened, asked for its stamp and read once; once all are
// read, each is asked by name, in order, whether it is still as it was.
// The folder's open is followed by one look at its file flags.
TEST_F(JoinOutputTest, ReadsEachPieceOnceAndAsksEachAgainOnceAllAreRead) {
    if (sanitizedBuild()) {
        GTEST_SKIP() << "the calls of a sanitized build are not the tool's own";
    }
    std::vector<TracedCall> calls;
    const RunResult result = traced({"p", "out.bin"}, {}, &calls);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::vector<std::string> pieceCalls;
    std::size_t lastPieceClose = 0;
    bool inPiece = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const TracedCall& call = calls[i];
        const bool namesPiece = std::regex_search(call.line, std::regex(R"("p\.0[01][0-9a-f]")"));
        if (call.name == "openat" && namesPiece) {
            inPiece = true;
        }
        // A piece's reads, up to the one that finds its end, count as one.
        if (inPiece && call.name == "read" && !pieceCalls.empty() && pieceCalls.back() == "read") {
            continue;
        }
        if (inPiece || namesPiece) {
            pieceCalls.push_back(call.name == "newfstatat" && namesPiece
                                     ? "stat " + call.line.substr(call.line.find('"'), 7)
                                     : call.name);
        }
        if (inPiece && call.name == "close") {
            inPiece = false;
            lastPieceClose = i;
        }
    }
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < 24; ++k) {
        expected.insert(expected.end(), {"openat", "newfstatat", "read", "close"});
    }
    for (std::size_t k = 0; k < 24; ++k) {
        expected.push_back("stat \"" + pieceOfP(k) + "\"");
    }
    EXPECT_EQ(pieceCalls, expected);
    // Then OUTPUT: its own look, its folder and the folder's flags.
    std::vector<std::string> next;
    for (std::size_t i = lastPieceClose + 25; i < calls.size() && next.size() < 3; ++i) {
        next.push_back(calls[i].name);
    }
    EXPECT_EQ(next, (std::vector<std::string>{"newfstatat", "openat", "ioctl"}));
    ASSERT_GE(calls.size(), lastPieceClose + 28);
    EXPECT_NE(calls[lastPieceClose + 27].line.find("FS_IOC_GETFLAGS"), std::string::npos)
        << calls[lastPieceClose + 27].line;
}

// A rename over OUTPUT that fails, on the unnamed path (the file linked in
// under a temporary name first) and on the named one: the temporary name
// is removed, and OUTPUT is as it was.
TEST_F(JoinOutputTest, RenameThatFailsLeavesNoTemporaryFile) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
        writeFile(dir / "old.bin", "old");
        std::vector<std::string> extra = {"-e", "inject=renameat:error=EIO"};
        if (!unnamed) {
            extra.insert(extra.end(), {"-e", withoutUnnamedFiles({"--force", "p", "old.bin"})});
            writeFile(dir / "old.bin", "old");
        }
        const RunResult result = traced({"--force", "p", "old.bin"}, extra);
        EXPECT_EQ(result.err, "vantok-join: old.bin: Input/output error\n");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(readFile(dir / "old.bin"), "old");
        EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"old.bin"});
    }
}

// Where the temporary name cannot be removed either, the line names it,
// from OUTPUT's folder part on, so that it can be found and removed.
TEST_F(JoinOutputTest, TemporaryFileThatCannotBeRemovedIsNamed) {
    fs::create_directory(dir / "sub");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
        writeFile(dir / "sub" / "old.bin", "old");
        std::vector<std::string> extra = {"-e", "inject=renameat:error=EIO", "-e",
                                          "inject=unlinkat:error=EPERM"};
        if (!unnamed) {
            extra.insert(extra.end(), {"-e", withoutUnnamedFiles({"--force", "p", "sub/old.bin"})});
            writeFile(dir / "sub" / "old.bin", "old");
        }
        const RunResult result = traced({"--force", "p", "sub/old.bin"}, extra);
        std::smatch named;
        ASSERT_TRUE(std::regex_match(
            result.err, named,
            std::regex("vantok-join: sub/old\\.bin: Input/output error; the temporary file "
                       "sub/(\\.vantok-[0-9]+-0\\.tmp) beside it could not be removed: "
                       "Operation not permitted\n")))
            << result.err;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(readFile(dir / "sub" / "old.bin"), "old");
        EXPECT_EQ(readFile(dir / "sub" / named[1].str()), container);
        fs::remove(dir / "sub" / named[1].str());
    }
}

// An append-only folder lets a new name be made but none be renamed or
// removed, and an immutable one not even that: the join refuses before it
// makes anything there, and a new OUTPUT is still written where it can be
// without a temporary name.
class JoinFlaggedFolder : public JoinOutputTest {
protected:
    void SetUp() override {
        if (!runsAsRoot()) {
            GTEST_SKIP() << "needs root: an ext4 image mounted in a mount namespace of its own";
        }
        JoinOutputTest::SetUp();
        // Found before the folder is flagged: the open of the unnamed file
        // is the same call whatever folder OUTPUT is in.
        noUnnamed = withoutUnnamedFiles({"p", "out.bin"});
        mount = std::make_unique<FlagTakingMount>(dir / "ap");
        if (!mount->whyNot().empty()) {
            GTEST_SKIP() << "no file system that takes file flags: " << mount->whyNot();
        }
        // An ext4 image brings its own folder.
        fs::remove(dir / "ap" / "lost+found");
    }
    void TearDown() override {
        if (mount && mount->whyNot().empty()) {
            changeFileFlags(dir / "ap", 0, FS_APPEND_FL | FS_IMMUTABLE_FL);
        }
        mount.reset();
    }

    void flag(int flags) { ASSERT_EQ(changeFileFlags(dir / "ap", flags, 0), 0); }

    // What the folder holds.
    std::vector<std::string> inFolder() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "ap")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string noUnnamed;
    std::unique_ptr<FlagTakingMount> mount;
};

TEST_F(JoinFlaggedFolder, AppendOnlyRefusesTheReplaceBeforeMakingAnything) {
    writeFile(dir / "ap" / "out.bin", "old");
    flag(FS_APPEND_FL);
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named file");
        std::vector<TracedCall> calls;
        const RunResult result =
            traced({"--force", "p", "ap/out.bin"},
                   unnamed ? std::vector<std::string>{} : std::vector<std::string>{"-e", noUnnamed},
                   &calls);
        EXPECT_EQ(result.err, "vantok-join: ap/out.bin: " + kAppendOnly + "\n");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(readFile(dir / "ap" / "out.bin"), "old");
        EXPECT_EQ(inFolder(), std::vector<std::string>{"out.bin"});
        for (const TracedCall& call : calls) {
            EXPECT_EQ(call.line.find("O_TMPFILE"), std::string::npos) << call.line;
            EXPECT_EQ(call.line.find("O_CREAT"), std::string::npos) << call.line;
        }
    }
}

TEST_F(JoinFlaggedFolder, AppendOnlyTakesANewOutputOnlyWithoutATemporaryName) {
    flag(FS_APPEND_FL);
    const RunResult created = traced({"--force", "p", "ap/out.bin"}, {});
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "ap" / "out.bin"), container);

    // A file system without unnamed files would need a temporary name,
    // which the folder would keep.
    const RunResult named = traced({"p", "ap/new.bin"}, {"-e", noUnnamed});
    EXPECT_EQ(named.err, "vantok-join: ap/new.bin: " + kAppendOnly + "\n");
    EXPECT_EQ(named.exitStatus, 1);

    // An OUTPUT that appears after the look is not replaced through a
    // temporary name either.
    const RunResult appeared =
        traced({"--force", "p", "ap/late.bin"}, {"-e", "inject=linkat:error=EEXIST:when=1"});
    EXPECT_EQ(appeared.err, "vantok-join: ap/late.bin: File exists\n");
    EXPECT_EQ(appeared.exitStatus, 1);
    EXPECT_EQ(inFolder(), std::vector<std::string>{"out.bin"});
}

TEST_F(JoinFlaggedFolder, ImmutableRefusesEveryOutput) {
    writeFile(dir / "ap" / "out.bin", "old");
    flag(FS_IMMUTABLE_FL);
    const std::string immutable =
        "its folder is immutable (no file in it may be added, renamed or removed)";
    const RunResult replaced = traced({"--force", "p", "ap/out.bin"}, {});
    EXPECT_EQ(replaced.err, "vantok-join: ap/out.bin: " + immutable + "\n");
    EXPECT_EQ(replaced.exitStatus, 1);
    const RunResult created = traced({"p", "ap/new.bin"}, {});
    EXPECT_EQ(created.err, "vantok-join: ap/new.bin: " + immutable + "\n");
    EXPECT_EQ(readFile(dir / "ap" / "out.bin"), "old");
    EXPECT_EQ(inFolder(), std::vector<std::string>{"out.bin"});
}

}  // namespace
}  // namespace vantok::testing
