// The built binary on real files in a temporary folder.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built binary on containers and compares what it leaves in the folder with slices taken
// from the same bytes. A container opens with a table of 24 sixteen-bit ends, 48 bytes in all;
// piece 0 starts at byte 0 and every later piece starts at the end recorded before it. Tests write
// their input first, call run, then look at output, exit status and pieces. Failures show up as
// lines on standard output while the status stays 0, so the text has to be checked too.
// BadInputTest reuses the fixture to put each row's arguments between two sound containers.
class CliTest : public ::testing::Test {
protected:
    // Options come in by value, so setting the directory here leaves the caller's object alone; a
    // directory the caller chose is overwritten. Tests can therefore pass bare names such as
    // "sample.bin" for files they wrote under dir.
    RunResult run(const std::vector<std::string>& args, RunOptions options = {}) {
        options.directory = dir.path();
        return runVantok(args, options);
    }

    // Writes a container of length bytes cut by risingEnds, and returns it.
    std::string writeContainer(const std::string& name, std::size_t length = 400) {
        // The bytes are kept for the caller because the input itself may be overwritten by a
        // piece; expectations are computed from this copy, not from the file.
        const std::string bytes = makeContainer(risingEnds(length), length);
        writeFile(dir / name, bytes);
        return bytes;
    }

    // Every piece from first up to (not including) last holds its slice.
    void expectPieces(const std::string& base, const std::string& container, std::size_t first = 0,
                      std::size_t last = 24) {
        // The container and the index are all that slice gets, so the expected bytes follow the
        // table inside the container. The whole content is compared: a piece that is too long
        // fails as surely as one that is cut short.
        for (std::size_t k = first; k < last; ++k) {
            EXPECT_EQ(readFile(dir / (base + suffix(k))), slice(container, k))
                << base << suffix(k);
        }
    }

    void expectNoPieces(const std::string& base, std::size_t first = 0) {
        // symlink_status does not follow links, so even a dangling link under a piece's name
        // counts as present and fails the check.
        for (std::size_t k = first; k < 24; ++k) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (base + suffix(k)))))
                << base << suffix(k);
        }
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    TempDir dir;
};

TEST_F(CliTest, NoArgumentWritesNothing) {
    const RunResult result = run({});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, CutsContainerIntoItsPiecesSilently) {
    const std::string container = writeContainer("sample.bin", 400);
    const RunResult result = run({"sample.bin"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    expectPieces("sample", container);
    // Exactly the 24 pieces beside the input, with hexadecimal suffixes.
    std::vector<std::string> names;
    // The listing takes in everything in the folder, so a stray temporary file left by the binary
    // would raise the count above 25, the 24 pieces and the input.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename());
    }
    // Directory order is unspecified. After sorting, digits come before letters, so index k is
    // piece k: 10 gives .00a, 23 gives .017 (hexadecimal 17 is 23), and "sample.bin" comes last.
    std::sort(names.begin(), names.end());
    // This has to be an ASSERT: with fewer names, the indexing below would read past the vector.
    ASSERT_EQ(names.size(), 25U);
    EXPECT_EQ(names[10], "sample.00a");
    EXPECT_EQ(names[11], "sample.00b");
    EXPECT_EQ(names[23], "sample.017");
    EXPECT_EQ(names[24], "sample.bin");
}

TEST_F(CliTest, BytesAfterTheLastEndAreDropped) {
    std::array<std::uint16_t, 24> ends = risingEnds(400);
    // The last end is 350 in a file of 400 bytes, so the final 50 bytes belong to no piece and
    // must vanish without a message.
    ends[23] = 350;
    const std::string container = makeContainer(ends, 400);
    writeFile(dir / "tail.bin", container);
    EXPECT_EQ(run({"tail.bin"}).out, "");
    expectPieces("tail", container);
    // Piece 23 (.017) runs from entry 22 to entry 23. Its size is checked directly, apart from
    // slice, to show that it stops at 350 and not at the end of the file.
    EXPECT_EQ(readFile(dir / "tail.017")->size(), 350U - ends[22]);
}

TEST_F(CliTest, SizeLimitIsFortyEightBytes) {
    writeFile(dir / "empty.bin", "");
    writeFile(dir / "short.bin", std::string(48, '\0'));
    // One byte more than the table is enough: 48 bytes are refused and 49 are accepted. That is
    // why three inputs give only two lines.
    writeFile(dir / "zeros.bin", std::string(49, '\0'));
    const RunResult result = run({"empty.bin", "short.bin", "zeros.bin"});
    EXPECT_EQ(result.out, "length too short!\nlength too short!\n");
    EXPECT_EQ(result.exitStatus, 0);
    expectNoPieces("empty");
    expectNoPieces("short");
    // An all-zero table gives 24 empty pieces.
    for (std::size_t k = 0; k < 24; ++k) {
        // Each piece must exist and be empty. Every start is 0, which lies inside the 49 bytes, so
        // an empty piece is no error here, unlike one starting at the very end of a file.
        EXPECT_EQ(readFile(dir / ("zeros" + suffix(k))), "") << k;
    }
}

TEST_F(CliTest, PieceStartingAtTheEndFailsWithTag28) {
    // Entry 0 = 48, entries 1 to 23 = 100 in a file of 100 bytes.
    std::array<std::uint16_t, 24> ends{};
    ends.fill(100);
    // Piece 0 is bytes 0 to 47, the table itself, and piece 1 is the remaining 52 bytes. Piece 2
    // would start at 100, the file's size, and fails there although its length would be zero.
    ends[0] = 48;
    const std::string container = makeContainer(ends, 100);
    writeFile(dir / "c.bin", container);
    writeContainer("next.bin");
    const RunResult result = run({"c.bin", "next.bin"});
    EXPECT_EQ(result.out, "catch ArrayBoundsError vantok(28)\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "c.000"), container.substr(0, 48));
    EXPECT_EQ(readFile(dir / "c.001"), container.substr(48));
    // The file of the failing piece is created before the failure, so it stays behind empty, while
    // pieces 3 and later are never created.
    EXPECT_EQ(readFile(dir / "c.002"), "");
    expectNoPieces("c", 3);
    // A failure ends only its own container; the next argument is still cut, down to its last
    // piece.
    EXPECT_TRUE(fs::exists(dir / "next.017"));
}

TEST_F(CliTest, UnorderedOrOversizedEntriesFailBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::uint16_t entry4;
    };
    // Only entry 4 differs from a sound table. 401 is one past the 400 bytes of the file, and
    // 65535 is the largest end a sixteen-bit entry can hold.
    for (const Case& c : {Case{"down.bin", 50}, Case{"over.bin", 401}, Case{"far.bin", 65535}}) {
        std::array<std::uint16_t, 24> ends = risingEnds(400);
        ends[4] = c.entry4;
        const std::string container = makeContainer(ends, 400);
        writeFile(dir / c.name, container);
        const RunResult result = run({c.name});
        EXPECT_EQ(result.out, "catch ArrayBoundsError vantok(28)\n") << c.name;
        // Each name here has a single dot, so stem gives the same base as cutting at the first
        // dot.
        const std::string base = fs::path(c.name).stem();
        // Entries 0 to 3 are untouched, so those four pieces are complete. Piece 4 exists but is
        // empty, and nothing after it is created.
        expectPieces(base, container, 0, 4);
        EXPECT_EQ(readFile(dir / (base + ".004")), "") << c.name;
        expectNoPieces(base, 5);
    }
}

TEST_F(CliTest, PieceNamesComeFromTheArgumentBeforeItsFirstDot) {
    struct Case {
        std::string argument;
        std::string base;
    };
    // Both folders must exist before writeContainer puts files in them. For "old.dir/file.bin" the
    // first dot is in the folder's name, so the pieces land beside old.dir as "old.000" and so on,
    // whereas "sub/x.bin" keeps its folder.
    fs::create_directory(dir / "old.dir");
    fs::create_directory(dir / "sub");
    // An empty base gives names that are only a suffix, such as ".000". The row with percent signs
    // shows that names are never used as format strings, and the last row that valid UTF-8 and
    // spaces pass unchanged.
    const std::vector<Case> cases = {
        {"a.b.c", "a"},        {"data", "data"},         {".hidden", ""},
        {"old.dir/file.bin", "old"}, {"sub/x.bin", "sub/x"}, {"%s%n%x.bin", "%s%n%x"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80.bin", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        const std::string container = writeContainer(c.argument);
        const RunResult result = run({c.argument});
        EXPECT_EQ(result.out, "") << c.argument;
        expectPieces(c.base, container);
        for (std::size_t k = 0; k < 24; ++k) {
            // All containers in this test have the same length, so pieces left from one case could
            // satisfy a later case with the same base: ".hidden" and "./x.bin" both have an empty
            // one.
            fs::remove(dir / (c.base + suffix(k)));
        }
    }
    // "./x.bin" also has an empty base name.
    const std::string container = writeContainer("x.bin");
    EXPECT_EQ(run({"./x.bin"}).out, "");
    expectPieces("", container);
}

TEST_F(CliTest, PieceNamedLikeItsInputReplacesItFromMemory) {
    // Piece 0 is written over the input. The other 23 pieces can be right only if the bytes they
    // need were read before that.
    const std::string container = writeContainer("data.000");
    EXPECT_EQ(run({"data.000"}).out, "");
    expectPieces("data", container);
}

TEST_F(CliTest, ExistingPiecesAreTruncatedAndLaterArgumentsWin) {
    // 5000 bytes are longer than either container, so a piece written over the old file without
    // truncation would keep a tail of x and fail the comparison.
    writeFile(dir / "a.005", std::string(5000, 'x'));
    const std::string first = writeContainer("a.one", 400);
    const std::string second = writeContainer("a.two", 300);
    EXPECT_EQ(run({"a.one", "a.two"}).out, "");
    expectPieces("a", second);
    // Guards the test itself: if both containers were equal, the check above could not tell which
    // argument won.
    EXPECT_NE(first, second);
}

TEST_F(CliTest, SameNameTwiceIsHandledTwice) {
    const RunResult result = run({"gone.bin", "gone.bin"});
    EXPECT_EQ(result.out,
              "catch gone.bin: No such file or directory\n"
              "catch gone.bin: No such file or directory\n");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, EveryFailureIsReportedInArgumentOrder) {
    // A directory with the name of piece 0 makes the opening of that piece fail, which mixes an
    // output failure with missing files and a name that is not UTF-8.
    fs::create_directory(dir / "taken.000");
    writeContainer("taken.bin");
    const RunResult result = run({"a", "taken.bin", "b", "\xE9", "c"});
    EXPECT_EQ(result.out,
              "catch a: No such file or directory\n"
              "catch Cannot open or create file 'taken.000'\n"
              "catch b: No such file or directory\n"
              "catch 4invalid UTF-8 sequence\n"
              "catch c: No such file or directory\n");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, TerminalGetsTheSameLines) {
    RunOptions options;
    // The expected text is what captured output would hold, so colours or another layout on a
    // terminal would fail here.
    options.output = StandardOutput::kTerminal;
    const RunResult result = run({"a", "b"}, options);
    EXPECT_EQ(result.out,
              "catch a: No such file or directory\ncatch b: No such file or directory\n");
    EXPECT_EQ(result.exitStatus, 0);
}

TEST_F(CliTest, OutputPastTheBufferArrivesWhole) {
    // Enough lines to fill the 16 KiB output buffer several times.
    std::vector<std::string> args;
    std::string expected;
    // A line has 42 bytes plus the digits of its number, so the 2000 lines come to 90890 bytes,
    // more than five buffers of 16384. A lost or repeated flush would show in the comparison.
    for (int i = 0; i < 2000; ++i) {
        args.push_back("missing-" + std::to_string(i));
        expected += "catch missing-" + std::to_string(i) + ": No such file or directory\n";
    }
    const RunResult result = run(args);
    EXPECT_EQ(result.out, expected);
}

TEST_F(CliTest, SystemTextsFollowTheLocaleAndArriveAsUtf8) {
    // A Latin-1 locale made for this test: glibc's Brazilian Portuguese text
    // for ENOENT holds an o-acute, which must reach the output as UTF-8.
    const TempDir locales;
    const std::string make = "localedef -i pt_BR -f ISO-8859-1 '" +
                             (locales / "pt_BR.ISO-8859-1").string() + "' 2>/dev/null";
    // A zero status alone is not trusted: the compiled locale must also be there. Otherwise the
    // test is skipped, since the binary would have no Portuguese text to convert.
    if (std::system(make.c_str()) != 0 || !fs::exists(locales / "pt_BR.ISO-8859-1")) {
        GTEST_SKIP() << "localedef cannot make pt_BR.ISO-8859-1 here";
    }
    RunOptions options;
    // LOCPATH makes glibc look for locales in the temporary folder, so nothing is installed on the
    // system. The o-acute is the single byte F3 in Latin-1 and must come out as the two bytes C3
    // B3.
    options.environment = {"LC_ALL=pt_BR.ISO-8859-1", "LOCPATH=" + locales.path().string()};
    const RunResult result = run({"faltando.bin"}, options);
    EXPECT_EQ(result.out, "catch faltando.bin: Arquivo ou diret\xC3\xB3rio inexistente\n");
}

TEST_F(CliTest, SystemTextIsInTheUsersLanguageWhenFirstNeeded) {
    // The locale is loaded only when the first system text is needed; it
    // must then be the user's, here German.
    const TempDir locales;
    const std::string make =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef cannot make de_DE.UTF-8";
    writeContainer("da.bin");
    RunOptions options;
    options.environment = {"LANG=de_DE.UTF-8", "LOCPATH=" + locales.path().string()};
    // The sound container goes first and needs no system text, so the missing file is the first
    // thing to ask for one, after work has already been done.
    const RunResult result = run({"da.bin", "fehlt.bin"}, options);
    EXPECT_EQ(result.out, "catch fehlt.bin: Datei oder Verzeichnis nicht gefunden\n");
}

// Bad input, each case between two sound containers: a clear line (or none,
// where standard output itself is broken), the pieces before and after stay
// whole, and the exit status is 0.
struct BadInput {
    // Also becomes the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* title;
    std::vector<std::string> args;
    std::optional<std::string> expectedOut;  // nothing: standard output is unusable
    // Runs after first.bin and last.bin are written and before the binary starts. Both hooks
    // default to doing nothing, so a row can stop after its expected text.
    std::function<void(const TempDir&)> setUp = [](const TempDir&) {};
    std::function<void(const TempDir&)> check = [](const TempDir&) {};
    StandardOutput output = StandardOutput::kCaptured;
    // With no value, the row asks for no limit.
    std::optional<rlim_t> addressSpaceLimit;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing row would be shown as
// raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.title; }

class BadInputTest : public CliTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, GivesOneClearLineAndLosesNothing) {
    const BadInput& c = GetParam();
    const std::string first = writeContainer("first.bin", 400);
    // The lengths differ, 400 and 333, so pieces of one container cannot pass for those of the
    // other.
    const std::string last = writeContainer("last.bin", 333);
    c.setUp(dir);
    std::vector<std::string> args = {"first.bin"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("last.bin");
    RunOptions options;
    options.output = c.output;
    options.addressSpaceLimit = c.addressSpaceLimit;
    const RunResult result = run(args, options);
    // Where output is unusable there is no text to compare, but standard error, the status and the
    // pieces of both neighbours are still checked.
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
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the name begins with prefix.
        EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0U) << entry.path();
    }
}

// A refused name must not be touched, although a sound container has it.
BadInput refusedName(const char* title, const std::string& name) {
    // The lambdas run long after this function has returned, so they capture name by value. The
    // prefix is the base plus ".0", which matches a piece like "ok\xE2\x82.000" but not the input
    // ending in ".bin".
    return {title,
            {name},
            "catch 4invalid UTF-8 sequence\n",
            [name](const TempDir& dir) {
                writeFile(dir / name, makeContainer(risingEnds(300), 300));
            },
            [name](const TempDir& dir) { noFileStartsWith(dir, name.substr(0, name.find('.')) + ".0"); }};
}

INSTANTIATE_TEST_SUITE_P(
    Cli, BadInputTest,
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
                     fs::create_directory(dir / "dir.d");
                     for (int i = 0; i < 16; ++i) {
                         writeFile(dir / "dir.d" / ("entry-" + std::to_string(i)), "");
                     }
                     struct stat status {};
                     ASSERT_EQ(::stat((dir / "dir.d").c_str(), &status), 0);
                     // Confirms the setup: a directory recorded with 48 bytes or fewer could be
                     // taken for a short file, and the row would no longer test reading a
                     // directory.
                     ASSERT_GT(status.st_size, 48);
                 },
                 [](const TempDir& dir) { EXPECT_FALSE(fs::exists(dir / "dir.000")); }},
        BadInput{"OptionLikeArgumentIsAFileName",
                 {"--help", "-"},
                 "catch --help: No such file or directory\ncatch -: No such file or directory\n"},
        BadInput{"EmptyArgument", {""}, "catch : No such file or directory\n"},
        refusedName("LoneLatin1Byte", "\xE9.bin"),
        refusedName("OverlongSlash", "\xC0\xAF.bin"),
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
                     // Piece 4 has 4 bytes in this container, so the pieces before the obstacle
                     // are complete, and none after it is started.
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
                     // Linux demands the CAP_MKNOD capability for making a character device, so
                     // this row needs a privileged run.
                     ASSERT_EQ(::mknod((dir / "full.003").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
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
                     // The link gives the input a name in the test's folder, so any pieces would
                     // appear there and not in sysfs.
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
                     // The file grows to 32 times the 512 MiB address space granted below, so
                     // reading or mapping it whole must fail. Sixteen-bit ends cannot point past
                     // byte 65535.
                     fs::resize_file(dir / "huge.bin", std::uintmax_t{16} << 30U);
                 },
                 [](const TempDir& dir) {
                     // The expected slices come from the 300 bytes before the growth; the added
                     // zeros lie beyond them, and the huge file is never read back here.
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
