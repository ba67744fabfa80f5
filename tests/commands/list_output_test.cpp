// What vantok-list prints: its text listing and its JSON, the names in
// them, and its status. The built binary on real files in a temporary
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "commands/list_fixture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

TEST_F(ListTest, JsonKeepsItsKeysInOrderAndReplacesBytesThatAreNotUtf8) {
    // No file is made, as the failure is about the name itself: E9 opens a three-byte sequence and
    // the dot after it does not continue it. The JSON puts U+FFFD (EF BF BD) in its place, and
    // comparing the whole text pins the order of the keys.
    const RunResult result = list({"--json", "a\xE9.bin"});
    EXPECT_EQ(result.out,
              "{\"file\":\"a\xEF\xBF\xBD.bin\",\"outcome\":\"fails\","
              "\"line\":\"catch 4invalid UTF-8 sequence\",\"pieces\":[]}\n");
}

TEST_F(ListTest, TextShowsAlignedPiecesAndVantoksLine) {
    std::array<std::uint16_t, 24> ends{};
    // Entry 0 is 48 and the rest are 100 in a file of 100 bytes: piece 0 is the table, piece 1
    // takes 48 to 100, and piece 2 starts at 100, the length of the file, where vantok creates it
    // empty and fails.
    ends.fill(100);
    ends[0] = 48;
    writeFile(dir / "short.bin", "tiny");
    writeFile(dir / "c.bin", makeContainer(ends, 100));
    writeContainer("long-name.bin", 400);
    const RunResult result = list({"c.bin", "short.bin", "gone.bin", "long-name.bin"});
    EXPECT_EQ(result.exitStatus, 1);
    // The file column is sized for each file by itself: five columns for c.000, thirteen for
    // long-name.000. The text stops after the first row of the last file; the two checks after the
    // comparison cover its last row and its closing line.
    const std::string expected =
        "c.bin: 100 bytes, fails at piece 2\n"
        "  piece  file   start    end   size\n"
        "      0  c.000      0     48     48\n"
        "      1  c.001     48    100     52\n"
        "      2  c.002    100    100      -  created empty, then fails\n"
        "  vantok prints: catch ArrayBoundsError vantok(28)\n"
        "\n"
        "short.bin: 4 bytes, too short to cut\n"
        "  vantok prints: length too short!\n"
        "\n"
        "gone.bin: fails before the first piece\n"
        "  vantok prints: catch gone.bin: No such file or directory\n"
        "\n"
        "long-name.bin: 400 bytes, cut into 24 pieces\n"
        "  piece  file           start    end   size\n"
        "      0  long-name.000      0     48     48\n";
    EXPECT_EQ(result.out.substr(0, expected.size()), expected);
    // Piece numbers are decimal and suffixes hexadecimal, so row 23 names .017.
    EXPECT_NE(result.out.find("\n     23  long-name.017    "), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("  bytes after the last piece, in no piece: 0\n"))
        << result.out;
    // These are c.bin, short.bin and long-name.bin: the listing has created neither pieces nor
    // gone.bin.
    EXPECT_EQ(snapshot(dir.path()).size(), 3U);
}

TEST_F(ListTest, TextShowsEveryNameSafeForATerminal) {
    // A typed backslash and an escape character, a C1 control (U+009B, the
    // 8-bit CSI) in two files of one base, DEL, and the empty name.
    for (const char* name : {"a\\x1b.bin", "a\x1B.bin", "e\xC2\x9B.bin", "e\xC2\x9B.dat"}) {
        writeContainer(name, 300);
    }
    const RunResult result =
        list({"a\\x1b.bin", "a\x1B.bin", "e\xC2\x9B.bin", "e\xC2\x9B.dat", "gone\x7F.bin", ""});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = linesOf(result.out);
    // The two e names share the base in front of .bin and .dat, so cutting the second would
    // rewrite all 24 pieces of the first, and the line lists every one.
    std::string overwritten = "  also written by an earlier file:";
    for (std::size_t k = 0; k < 24; ++k) {
        overwritten += " e\\xc2\\x9b" + suffix(k);
    }
    // The first pair is a typed backslash, shown doubled, and the next a real escape character,
    // shown with one backslash, so two different names stay different on screen. The empty name is
    // shown as '' in its heading but stays empty inside vantok's line.
    for (const std::string& wanted : {
             std::string("a\\\\x1b.bin: 300 bytes, cut into 24 pieces"),
             std::string("      0  a\\\\x1b.000      0     48     48"),
             std::string("a\\x1b.bin: 300 bytes, cut into 24 pieces"),
             std::string("      0  a\\x1b.000      0     48     48"),
             std::string("e\\xc2\\x9b.dat: 300 bytes, cut into 24 pieces"),
             overwritten,
             std::string("gone\\x7f.bin: fails before the first piece"),
             std::string("  vantok prints: catch gone\\x7f.bin: No such file or directory"),
             std::string("'': fails before the first piece"),
             std::string("  vantok prints: catch : No such file or directory"),
         }) {
        EXPECT_TRUE(holds(lines, wanted)) << wanted << "\n" << result.out;
    }
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20U || byte == 0x7FU;
        })) << line;
        // U+009B is encoded as C2 9B, two bytes above 7F, so the byte test before this cannot find
        // it.
        EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
    }
}

// Names that would pass for others, or turn a line round, on a terminal:
// a zero width space, a right-to-left override, a byte-order mark and a
// line separator are shown as their bytes. JSON keeps them as they are.
TEST_F(ListTest, TextShowsFormatCharactersAsTheirBytes) {
    writeContainer("x.bin", 300);
    writeContainer("x\xE2\x80\x8B.bin", 300);
    // The last name is split into two literals because a hexadecimal escape takes in every hex
    // digit that follows: written together, \xBF and a would be read as one escape. The override
    // turns gnp.bin round, so a terminal could show the third name as evilnib.png.
    const RunResult result = list({"x.bin", "x\xE2\x80\x8B.bin", "evil\xE2\x80\xAEgnp.bin",
                                   "\xEF\xBB\xBF"
                                   "a\xE2\x80\xA8.bin"});
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<std::string> lines = linesOf(result.out);
    for (const std::string& wanted : {
             std::string("x.bin: 300 bytes, cut into 24 pieces"),
             std::string("x\\xe2\\x80\\x8b.bin: 300 bytes, cut into 24 pieces"),
             std::string("      0  x\\xe2\\x80\\x8b.000      0     48     48"),
             std::string("evil\\xe2\\x80\\xaegnp.bin: fails before the first piece"),
             std::string(
                 "  vantok prints: catch evil\\xe2\\x80\\xaegnp.bin: No such file or directory"),
             std::string("\\xef\\xbb\\xbfa\\xe2\\x80\\xa8.bin: fails before the first piece"),
         }) {
        EXPECT_TRUE(holds(lines, wanted)) << wanted << "\n" << result.out;
    }
    for (const char* raw : {"\xE2\x80\x8B", "\xE2\x80\xAE", "\xEF\xBB\xBF", "\xE2\x80\xA8"}) {
        EXPECT_EQ(result.out.find(raw), std::string::npos) << result.out;
    }
    EXPECT_EQ(list({"--json", "evil\xE2\x80\xAEgnp.bin"}).out,
              "{\"file\":\"evil\xE2\x80\xAEgnp.bin\",\"outcome\":\"fails\","
              "\"line\":\"catch evil\xE2\x80\xAEgnp.bin: No such file or directory\","
              "\"pieces\":[]}\n");
}

// vantok's own line keeps the name byte for byte: only the companions
// escape it.
TEST_F(ListTest, VantoksOwnLineKeepsFormatCharacters) {
    // list() runs vantok-list, so vantok is started directly here and the folder has to be set by
    // hand.
    RunOptions options;
    options.directory = dir.path();
    const RunResult cut = runVantok({"evil\xE2\x80\xAEgnp.bin"}, options);
    EXPECT_EQ(cut.out, "catch evil\xE2\x80\xAEgnp.bin: No such file or directory\n");
}

TEST_F(ListTest, TextNamesTheOverwrittenPiecesAndEscapesControlCharacters) {
    writeContainer("x.bin", 300);
    writeContainer("line\nbreak.bin", 300);
    // The base ends at the first dot of the path, which in ./x.bin is its very first character:
    // the base is empty and the pieces are .000 to .017. Giving the file twice means that the
    // second cut would rewrite them all.
    const RunResult result = list({"./x.bin", "./x.bin", "line\nbreak.bin", "gone\t.bin"});
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<std::string> lines = linesOf(result.out);
    EXPECT_TRUE(holds(lines,
                      "  also written by an earlier file: .000 .001 .002 .003 .004 .005 .006 .007 "
                      ".008 .009 .00a .00b .00c .00d .00e .00f .010 .011 .012 .013 .014 .015 .016 "
                      ".017"))
        << result.out;
    EXPECT_TRUE(holds(lines, "line\\nbreak.bin: 300 bytes, cut into 24 pieces")) << result.out;
    EXPECT_TRUE(holds(lines, "      0  line\\nbreak.000      0     48     48")) << result.out;
    EXPECT_TRUE(holds(lines, "gone\\t.bin: fails before the first piece")) << result.out;
    EXPECT_TRUE(holds(lines, "  vantok prints: catch gone\\t.bin: No such file or directory"))
        << result.out;
    // One such line only: the first ./x.bin has no earlier file to overwrite, and the name with
    // the newline has a base of its own.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "  also written by an earlier file: .000 .001 "
                         ".002 .003 .004 .005 .006 .007 .008 .009 "
                         ".00a .00b .00c .00d .00e .00f .010 .011 "
                         ".012 .013 .014 .015 .016 .017"),
              1);
}

TEST_F(ListTest, TextPadsColumnsByDisplayWidth) {
    struct Case {
        std::string file;
        std::string header;
        std::string firstRow;
    };
    // é precomposed, e with a combining accent, an emoji (two columns), and
    // a tab, shown as its two-character escape.
    const Case cases[] = {
        {"\xC3\xA9.bin", "  piece  file   start    end   size",
         "      0  \xC3\xA9.000      0     48     48"},
        {"e\xCC\x81.bin", "  piece  file   start    end   size",
         "      0  e\xCC\x81.000      0     48     48"},
        {"\xF0\x9F\x98\x80.bin", "  piece  file    start    end   size",
         "      0  \xF0\x9F\x98\x80.000      0     48     48"},
        {"t\tb.bin", "  piece  file      start    end   size",
         "      0  t\\tb.000      0     48     48"},
    };
    // Padding counts columns, not bytes: with their suffix the first two names take five columns
    // in 6 and 7 bytes, the emoji takes six, and t\tb.000 takes eight. The gap before start grows
    // with them, from three spaces to four and six.
    for (const Case& c : cases) {
        writeContainer(c.file, 300);
        const std::vector<std::string> lines = linesOf(list({c.file}).out);
        // This has to stop the test on a short listing, since the checks after it index into the
        // vector.
        ASSERT_GE(lines.size(), 3U) << c.firstRow;
        EXPECT_EQ(lines[1], c.header) << c.firstRow;
        EXPECT_EQ(lines[2], c.firstRow);
    }
}

TEST_F(ListTest, JsonKeepsNamesAsTheyAre) {
    const RunResult result = list({"--json", "a\x1B\\\xC2\x9B.bin"});
    EXPECT_EQ(result.out,
              "{\"file\":\"a\\u001b\\\\\xC2\x9B.bin\",\"outcome\":\"fails\","
              "\"line\":\"catch a\\u001b\\\\\xC2\x9B.bin: No such file or directory\","
              "\"pieces\":[]}\n");
}

TEST_F(ListTest, EveryFileCutMeansStatusZero) {
    writeContainer("a.bin", 400);
    writeContainer("b.bin", 300);
    const RunResult result = list({"--json", "a.bin", "b.bin"});
    EXPECT_EQ(result.exitStatus, 0);
    // Each file gives one line of JSON, so two line ends stand for two files.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
}

TEST_F(ListTest, ListingThatCannotBeWrittenFails) {
    writeContainer("a.bin", 400);
    // a.bin can be cut without trouble, which alone would give status 0, so the status 1 here
    // comes from the failed write.
    RunOptions options;
    options.output = StandardOutput::kDevFull;
    const RunResult result = list({"a.bin"}, options);
    EXPECT_EQ(result.err, "vantok-list: cannot write to standard output\n");
    EXPECT_EQ(result.exitStatus, 1);
}

}  // namespace
}  // namespace vantok::testing
