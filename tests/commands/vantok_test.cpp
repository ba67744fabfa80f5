// vantok, the built binary, on real files in a temporary folder: the cut,
// its piece names and its lines.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/vantok_fixture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(VantokTest, NoArgumentWritesNothing) {
    const RunResult result = run({});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

// Success is silent: both streams stay empty, and the cut shows only in the folder. expectPieces
// with its defaults compares all 24 pieces with slices of the bytes that writeContainer returned.
TEST_F(VantokTest, CutsContainerIntoItsPiecesSilently) {
    const std::string container = writeContainer("sample.bin", 400);
    const RunResult result = run({"sample.bin"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    expectPieces("sample", container);
    // Exactly the 24 pieces beside the input, with hexadecimal suffixes.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename());
    }
    // A directory iterator gives no fixed order, so the names are sorted before they are indexed.
    // Digits sort before letters, which puts piece k at index k and the input last: index 10 is
    // 00a, index 23 is 017 (hexadecimal 17 is 23), and "sample.bin" follows at 24.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 25U);
    EXPECT_EQ(names[10], "sample.00a");
    EXPECT_EQ(names[11], "sample.00b");
    EXPECT_EQ(names[23], "sample.017");
    EXPECT_EQ(names[24], "sample.bin");
}

// The last entry is 350 in a file of 400 bytes, so the final 50 bytes belong to no piece. They are
// left out without a line, and piece 017 runs from ends[22] to 350 rather than to the end of the
// file.
TEST_F(VantokTest, BytesAfterTheLastEndAreDropped) {
    const std::array<std::uint16_t, 24> ends = endsWith(400, 23, 350);
    const std::string container = makeContainer(ends, 400);
    writeFile(dir / "tail.bin", container);
    EXPECT_EQ(run({"tail.bin"}).out, "");
    expectPieces("tail", container);
    EXPECT_EQ(readFile(dir / "tail.017")->size(), 350U - ends[22]);
}

// The table is 24 entries of two bytes, 48 bytes in all, and a file must be longer than that.
// Sizes 0 and 48 are refused with one line each, which does not name the file, while 49 bytes
// pass; hence two lines for three files.
TEST_F(VantokTest, SizeLimitIsFortyEightBytes) {
    writeFile(dir / "empty.bin", "");
    writeFile(dir / "short.bin", std::string(48, '\0'));
    writeFile(dir / "zeros.bin", std::string(49, '\0'));
    const RunResult result = run({"empty.bin", "short.bin", "zeros.bin"});
    EXPECT_EQ(result.out, "length too short!\nlength too short!\n");
    EXPECT_EQ(result.exitStatus, 0);
    expectNoPieces("empty");
    expectNoPieces("short");
    // An all-zero table gives 24 empty pieces.
    for (std::size_t k = 0; k < 24; ++k) {
        EXPECT_EQ(readFile(dir / ("zeros" + suffix(k))), "") << k;
    }
}

// Piece 0 is bytes 0 to 48, the table itself, and piece 1 is bytes 48 to 100. Piece 2 would be
// empty, but its start, 100, equals the file size, and that already counts as out of bounds. Its
// file has been created by then, so c.002 stays behind empty and nothing from c.003 on appears.
TEST_F(VantokTest, PieceStartingAtTheEndFailsWithTag28) {
    // Entry 0 = 48, entries 1 to 23 = 100 in a file of 100 bytes.
    std::array<std::uint16_t, 24> ends{};
    ends.fill(100);
    ends[0] = 48;
    const std::string container = makeContainer(ends, 100);
    writeFile(dir / "c.bin", container);
    writeContainer("next.bin");
    const RunResult result = run({"c.bin", "next.bin"});
    EXPECT_EQ(result.out, "catch ArrayBoundsError vantok(28)\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "c.000"), container.substr(0, 48));
    EXPECT_EQ(readFile(dir / "c.001"), container.substr(48));
    EXPECT_EQ(readFile(dir / "c.002"), "");
    expectNoPieces("c", 3);
    // The last piece of the second container shows that the failure ended the first cut only, not
    // the run.
    EXPECT_TRUE(fs::exists(dir / "next.017"));
}

// Entry 4 is tried as an end that lies too low (50), one byte past the 400-byte file (401), and at
// the largest 16-bit value (65535). All three give the same line. Pieces 0 to 3 are already whole
// on disk by then, 004 exists but is empty, and later ones are never created.
TEST_F(VantokTest, UnorderedOrOversizedEntriesFailBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::uint16_t entry4;
    };
    for (const Case& c : {Case{"down.bin", 50}, Case{"over.bin", 401}, Case{"far.bin", 65535}}) {
        const std::string container = makeContainer(endsWith(400, 4, c.entry4), 400);
        writeFile(dir / c.name, container);
        const RunResult result = run({c.name});
        EXPECT_EQ(result.out, "catch ArrayBoundsError vantok(28)\n") << c.name;
        const std::string base = fs::path(c.name).stem();
        expectPieces(base, container, 0, 4);
        EXPECT_EQ(readFile(dir / (base + ".004")), "") << c.name;
        expectNoPieces(base, 5);
    }
}

// The first dot of the whole argument counts, even one in a folder's name: "old.dir/file.bin"
// gives "old", so its pieces land beside the folder old.dir, not in it. "sub/x.bin" has no earlier
// dot and keeps its folder. A leading dot leaves an empty base, with pieces named ".000" and so
// on.
TEST_F(VantokTest, PieceNamesComeFromTheArgumentBeforeItsFirstDot) {
    struct Case {
        std::string argument;
        std::string base;
    };
    fs::create_directory(dir / "old.dir");
    fs::create_directory(dir / "sub");
    const std::vector<Case> cases = {
        {"a.b.c", "a"},
        {"data", "data"},
        {".hidden", ""},
        {"old.dir/file.bin", "old"},
        {"sub/x.bin", "sub/x"},
        {"%s%n%x.bin", "%s%n%x"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80.bin", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        const std::string container = writeContainer(c.argument);
        const RunResult result = run({c.argument});
        EXPECT_EQ(result.out, "") << c.argument;
        expectPieces(c.base, container);
        // The empty base is used again by "./x.bin" below, with a container of the same length.
        // Pieces left over from ".hidden" could make that later check pass without a cut.
        for (std::size_t k = 0; k < 24; ++k) {
            fs::remove(dir / (c.base + suffix(k)));
        }
    }
    // "./x.bin" also has an empty base name.
    const std::string container = writeContainer("x.bin");
    EXPECT_EQ(run({"./x.bin"}).out, "");
    expectPieces("", container);
}

// Piece 0 has the input's own name, so creating it truncates the input. The later pieces can come
// out right only if the bytes were read beforehand; the check uses the copy returned by
// writeContainer, since the file on disk no longer holds the container.
TEST_F(VantokTest, PieceNamedLikeItsInputReplacesItFromMemory) {
    const std::string container = writeContainer("data.000");
    EXPECT_EQ(run({"data.000"}).out, "");
    expectPieces("data", container);
}

TEST_F(VantokTest, ExistingPiecesAreTruncatedAndLaterArgumentsWin) {
    // Much longer than the piece that replaces it, so a write without truncation would leave a
    // tail of x's and fail the comparison.
    writeFile(dir / "a.005", std::string(5000, 'x'));
    const std::string first = writeContainer("a.one", 400);
    const std::string second = writeContainer("a.two", 300);
    EXPECT_EQ(run({"a.one", "a.two"}).out, "");
    expectPieces("a", second);
    // If both containers were equal, the check above could not tell which argument was cut last.
    EXPECT_NE(first, second);
}

TEST_F(VantokTest, SameNameTwiceIsHandledTwice) {
    const RunResult result = run({"gone.bin", "gone.bin"});
    EXPECT_EQ(result.out,
              "catch gone.bin: No such file or directory\n"
              "catch gone.bin: No such file or directory\n");
    EXPECT_EQ(result.exitStatus, 0);
}

// The failures are of different kinds: missing files, a piece name held by a directory, and a name
// that is not UTF-8. Each gives its line in turn, and the arguments after it are still handled.
TEST_F(VantokTest, EveryFailureIsReportedInArgumentOrder) {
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

TEST_F(VantokTest, TerminalGetsTheSameLines) {
    RunOptions options;
    options.output = StandardOutput::kTerminal;
    const RunResult result = run({"a", "b"}, options);
    EXPECT_EQ(result.out,
              "catch a: No such file or directory\ncatch b: No such file or directory\n");
    EXPECT_EQ(result.exitStatus, 0);
}

// The expected text is 90,890 bytes, about five and a half buffers. Line lengths run from 43 to 46
// bytes, so a full buffer can end in the middle of a line; the exact comparison catches bytes
// lost, repeated or reordered there.
TEST_F(VantokTest, OutputPastTheBufferArrivesWhole) {
    // Enough lines to fill the 16 KiB output buffer several times.
    std::vector<std::string> args;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        args.push_back("missing-" + std::to_string(i));
        expected += "catch missing-" + std::to_string(i) + ": No such file or directory\n";
    }
    const RunResult result = run(args);
    EXPECT_EQ(result.out, expected);
}

TEST_F(VantokTest, SystemTextsFollowTheLocaleAndArriveAsUtf8) {
    // A Latin-1 locale made for this test: glibc's Brazilian Portuguese text
    // for ENOENT holds an o-acute, which must reach the output as UTF-8.
    const TempDir locales;
    const std::string make = "localedef -i pt_BR -f ISO-8859-1 '" +
                             (locales / "pt_BR.ISO-8859-1").string() + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0 || !fs::exists(locales / "pt_BR.ISO-8859-1")) {
        GTEST_SKIP() << "localedef cannot make pt_BR.ISO-8859-1 here";
    }
    RunOptions options;
    // LOCPATH makes glibc look for the locale in the temporary folder. In ISO-8859-1 the o-acute
    // is the single byte F3; the expected text has its UTF-8 form, C3 B3.
    options.environment = {"LC_ALL=pt_BR.ISO-8859-1", "LOCPATH=" + locales.path().string()};
    const RunResult result = run({"faltando.bin"}, options);
    EXPECT_EQ(result.out, "catch faltando.bin: Arquivo ou diret\xC3\xB3rio inexistente\n");
}

TEST_F(VantokTest, SystemTextIsInTheUsersLanguageWhenFirstNeeded) {
    // The locale is loaded only when the first system text is needed; it
    // must then be the user's, here German.
    const TempDir locales;
    const std::string make =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "localedef cannot make de_DE.UTF-8";
    // This container is cut without a line, so the first system text is needed only at the second
    // argument, after a whole cut has been done.
    writeContainer("da.bin");
    RunOptions options;
    options.environment = {"LANG=de_DE.UTF-8", "LOCPATH=" + locales.path().string()};
    const RunResult result = run({"da.bin", "fehlt.bin"}, options);
    EXPECT_EQ(result.out, "catch fehlt.bin: Datei oder Verzeichnis nicht gefunden\n");
}

}  // namespace
}  // namespace vantok::testing
