// vantok on bad input, one row each: the built binary on real files in a
// temporary folder.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/vantok_fixture.h"
#include "support/file_kinds.h"
#include "support/privileges.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// Bad input, each case between two sound containers: a clear line (or none,
// where standard output itself is broken), the pieces before and after stay
// whole, and the exit status is 0.
struct BadInput {
    const char* title;
    std::vector<std::string> args;
    std::optional<std::string> expectedOut;  // nothing: standard output is unusable
    std::function<void(const TempDir&)> setUp = [](const TempDir&) {};
    std::function<void(const TempDir&)> check = [](const TempDir&) {};
    StandardOutput output = StandardOutput::kCaptured;
    std::optional<rlim_t> addressSpaceLimit;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.title; }

class BadInputTest : public VantokTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, GivesOneClearLineAndLosesNothing) {
    const BadInput& c = GetParam();
    const std::string first = writeContainer("first.bin", 400);
    const std::string last = writeContainer("last.bin", 333);
    try {
        c.setUp(dir);
    } catch (const NeedsRoot& why) {
        GTEST_SKIP() << why.what();
    }
    std::vector<std::string> args = {"first.bin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("last.bin");
    RunOptions options;
    options.output = c.output;
    options.addressSpaceLimit = c.addressSpaceLimit;
    const RunResult result = run(args, options);
    if (c.expectedOut) {
        EXPECT_EQ(result.out, *c.expectedOut);
    }
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    expectPieces("first", first);
    expectPieces("last", last);
    c.check(dir);
}

void noFileStartsWith(const TempDir& dir, const std::string& prefix) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0U) << entry.path();
    }
}

// A refused name must not be touched, although a sound container has it.
BadInput refusedName(const char* title, const std::string& name) {
    return {
        title,
        {name},
        "catch 4invalid UTF-8 sequence\n",
        [name](const TempDir& dir) { writeFile(dir / name, makeContainer(risingEnds(300), 300)); },
        [name](const TempDir& dir) {
            noFileStartsWith(dir, name.substr(0, name.find('.')) + ".0");
        }};
}

INSTANTIATE_TEST_SUITE_P(
    Vantok, BadInputTest,
    ::testing::Values(
        BadInput{"MissingFile", {"missing.bin"}, "catch missing.bin: No such file or directory\n"},
        BadInput{"MissingDirectoryOnThePath",
                 {"nowhere/x.bin"},
                 "catch nowhere/x.bin: No such file or directory\n"},
        BadInput{"DirectoryAsInput",
                 {"dir.d"},
                 "catch dir.d: Is a directory\n",
                 [](const TempDir& dir) {
                     // Enough entries that the directory's size is past 48
                     // on every file system.
                     makeFilledFolder(dir / "dir.d");
                     struct stat status {};
                     ASSERT_EQ(::stat((dir / "dir.d").c_str(), &status), 0);
                     ASSERT_GT(status.st_size, 48);
                 },
                 [](const TempDir& dir) { EXPECT_FALSE(fs::exists(dir / "dir.000")); }},
        BadInput{"OptionLikeArgumentIsAFileName",
                 {"--help", "-"},
                 "catch --help: No such file or directory\ncatch -: No such file or directory\n"},
        BadInput{"EmptyArgument", {""}, "catch : No such file or directory\n"},
        refusedName("LoneLatin1Byte", "\xE9.bin"), refusedName("OverlongSlash", "\xC0\xAF.bin"),
        refusedName("EncodedSurrogate", "\xED\xA0\x80.bin"),
        refusedName("TruncatedSequence", "ok\xE2\x82.bin"),
        BadInput{"PercentSignsArePrintedAsTheyAre",
                 {"%d%%%s%n.bin"},
                 "catch %d%%%s%n.bin: No such file or directory\n"},
        BadInput{"PieceNameTakenByDirectory",
                 {"taken.bin"},
                 "catch Cannot open or create file 'taken.005'\n",
                 [](const TempDir& dir) {
                     writeFile(dir / "taken.bin", makeContainer(risingEnds(300), 300));
                     fs::create_directory(dir / "taken.005");
                 },
                 [](const TempDir& dir) {
                     EXPECT_EQ(readFile(dir / "taken.004")->size(), 4U);
                     EXPECT_TRUE(fs::is_directory(dir / "taken.005"));
                     EXPECT_FALSE(fs::exists(dir / "taken.006"));
                 }},
        // A node of the test's own, the same device as /dev/full: a piece
        // goes to a regular file only, and the node stays as it was.
        BadInput{"PieceNameTakenByCharacterDevice",
                 {"full.bin"},
                 "catch Cannot open or create file 'full.003'\n",
                 [](const TempDir& dir) {
                     writeFile(dir / "full.bin", makeContainer(risingEnds(300), 300));
                     makeDevice(dir / "full.003", 7);
                 },
                 [](const TempDir& dir) {
                     EXPECT_EQ(readFile(dir / "full.002")->size(), 2U);
                     EXPECT_TRUE(fs::is_character_file(dir / "full.003"));
                     EXPECT_FALSE(fs::exists(dir / "full.004"));
                 }},
        BadInput{"StandardOutputIsAClosedPipe",
                 {"missing.bin", "short.bin"},
                 std::nullopt,
                 [](const TempDir& dir) { writeFile(dir / "short.bin", "tiny"); },
                 [](const TempDir&) {},
                 StandardOutput::kClosedPipe},
        BadInput{"StandardOutputIsFull",
                 {"missing.bin", "short.bin"},
                 std::nullopt,
                 [](const TempDir& dir) { writeFile(dir / "short.bin", "tiny"); },
                 [](const TempDir&) {},
                 StandardOutput::kDevFull},
        BadInput{"InputShorterThanItsRecordedSize",
                 {"online.bin"},
                 "catch online.bin: No data available\n",
                 [](const TempDir& dir) {
                     // A sysfs file records 4096 bytes and holds a few: the
                     // read meets the end of the file early.
                     ASSERT_TRUE(fs::exists("/sys/devices/system/cpu/online"));
                     fs::create_symlink("/sys/devices/system/cpu/online", dir / "online.bin");
                 },
                 [](const TempDir& dir) { EXPECT_FALSE(fs::exists(dir / "online.000")); }},
        BadInput{"ContainerLargerThanTheMemoryAllowedStillCuts",
                 {"huge.bin"},
                 "",
                 [](const TempDir& dir) {
                     // 16 GiB, sparse: it costs no disk space. Only as much
                     // as the table can reach is read.
                     writeFile(dir / "huge.bin", makeContainer(risingEnds(300), 300));
                     fs::resize_file(dir / "huge.bin", std::uintmax_t{16} << 30U);
                 },
                 [](const TempDir& dir) {
                     const std::string container = makeContainer(risingEnds(300), 300);
                     for (std::size_t k = 0; k < 24; ++k) {
                         EXPECT_EQ(readFile(dir / ("huge" + suffix(k))), slice(container, k));
                     }
                 },
                 StandardOutput::kCaptured,
                 rlim_t{512} << 20U}),
    [](const ::testing::TestParamInfo<BadInput>& row) { return std::string(row.param.title); });

}  // namespace
}  // namespace vantok::testing
