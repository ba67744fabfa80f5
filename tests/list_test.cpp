// vantok-list against vantok: the built binaries on the same files, each in
// its own temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/list_and_cut.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts from risingEnds and replaces one entry, so the pieces before k keep their usual bounds
// and the change first shows at piece k. k has to be below 24.
std::array<std::uint16_t, 24> endsWith(std::size_t length, std::size_t k, std::uint16_t value) {
    std::array<std::uint16_t, 24> ends = risingEnds(length);
    ends[k] = value;
    return ends;
}

// One row of the suite: an input and what both commands must make of it. Piece positions are not
// part of a row; the test takes them from the listing and compares them with the files written.
struct Agreement {
    // Becomes the gtest name of the row, so it has to be unique in the list and made of letters,
    // digits or underscores.
    const char* title;
    // Serves as the operand of the commands and, joined to a folder, as the path of the input, so
    // it has to be relative.
    std::string argument;
    // Makes the input in a folder; it runs once for each command's folder.
    std::function<void(const fs::path&)> setUp;
    // Compared with the JSON value as it stands. The word "cut" also selects exit status 0 and the
    // checks on unused bytes and the piece count.
    std::string outcome;
    std::optional<std::string> line;  // nothing: null
    bool sized = true;                // whether the size query succeeds
};

Agreement container(const char* title, const std::string& bytes, std::string outcome,
                    std::optional<std::string> line = std::nullopt) {
    // The lambda holds its own copy of bytes, because it runs with the row's test, when the
    // argument is gone. sized keeps its default, since the file exists and its size can be
    // queried.
    return {title, "c.bin", [bytes](const fs::path& dir) { writeFile(dir / "c.bin", bytes); },
            std::move(outcome), std::move(line)};
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Agreement.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Agreement& c, std::ostream* os) { *os << c.title; }

class ListAgreesWithCut : public ::testing::TestWithParam<Agreement> {};

// Takes the JSON listing as a prediction and holds the real cut against it: first the printed
// line, then the content of each piece, then the names in the folder, and last the sizes.
TEST_P(ListAgreesWithCut, LineForLineAndPieceForPiece) {
    const Agreement& c = GetParam();
    const ListAndCut runs({c.argument}, c.setUp);
    const RunResult& list = runs.list;
    const RunResult& vantok = runs.vantok;
    const TempDir& cut = runs.cut;
    const auto& before = runs.before;

    EXPECT_EQ(snapshot(runs.listed.path()), before) << "vantok-list writes nothing";
    EXPECT_EQ(list.err, "");
    // The first line feed must be the last character, so a second line stops the test before the
    // parser sees it.
    ASSERT_EQ(list.out.find('\n'), list.out.size() - 1) << "one JSON line: " << list.out;
    const json listing = json::parse(list.out);
    EXPECT_EQ(listing["outcome"], c.outcome);
    // Only a complete cut gives status 0; "fails" and "too short" both give 1.
    EXPECT_EQ(list.exitStatus, c.outcome == "cut" ? 0 : 1);
    if (c.line) {
        EXPECT_EQ(listing["line"], *c.line);
    } else {
        EXPECT_TRUE(listing["line"].is_null()) << listing["line"];
    }

    // What vantok printed and wrote is what the listing says.
    EXPECT_EQ(vantok.out,
              listing["line"].is_null() ? "" : listing["line"].get<std::string>() + "\n");
    // Read from the folder that was cut. A row such as MissingFile has no input to read, so the
    // value is required only where bytes are compared.
    const std::optional<std::string> input = readFile(cut / c.argument);
    // Starts with what was there before the run, since the input stays next to its pieces. The
    // names in the listing are added below until the set is what the folder must hold.
    std::set<std::string> expectedNames;
    for (const auto& entry : before) {
        expectedNames.insert(entry.first);
    }
    for (const json& piece : listing["pieces"]) {
        const std::string name = piece["name"];
        const std::size_t start = piece["start"];
        const std::size_t end = piece["end"];
        ASSERT_TRUE(input);
        // end is exclusive: piece 1 of risingEnds(400) runs from 48 to 49 and holds one byte. An
        // optional without a value never equals a string, so even an empty piece has to be
        // readable as a file.
        EXPECT_EQ(readFile(cut / name), input->substr(start, end - start)) << name;
        expectedNames.insert(name);
    }
    // The piece at which the cut stopped, when its file had already been created: it must exist
    // and be empty. The key is tested first because operator[] on a const json needs it to be
    // present.
    if (listing.contains("failing")) {
        const std::string name = listing["failing"]["name"];
        EXPECT_EQ(readFile(cut / name), "") << name;
        expectedNames.insert(name);
    }
    std::set<std::string> names;
    for (const auto& entry : snapshot(cut.path())) {
        names.insert(entry.first);
    }
    // Comparing whole sets catches both a listed piece that was not written and a written file
    // that the listing leaves out.
    EXPECT_EQ(names, expectedNames) << "vantok writes exactly the listed pieces";

    if (listing["outcome"] == "cut") {
        ASSERT_TRUE(input);
        // With the last end at 350 in 400 bytes, 50 are unused. The all-zero table in 49 bytes
        // ends at 0, so all 49 are.
        EXPECT_EQ(listing["unused"],
                  input->size() - listing["pieces"].back()["end"].get<std::size_t>());
        EXPECT_EQ(listing["pieces"].size(), 24U);
    } else {
        EXPECT_FALSE(listing.contains("unused"));
    }
    EXPECT_EQ(listing.contains("size"), c.sized);
    if (c.sized) {
        struct stat status {};
        ASSERT_EQ(::stat((cut / c.argument).c_str(), &status), 0);
        // The listing was made in the other folder; the sizes can be compared because setUp built
        // the same input in both.
        EXPECT_EQ(listing["size"], status.st_size);
    }
}

// Entries 3 and 4 of risingEnds(400) are 54 and 58. Setting entry 4 to 50 makes it fall below the
// one before, and 401 puts it one past the data; both give the same error. The rows of 48 and 49
// bytes sit on either side of the length limit: a file holding just the table is too short.
INSTANTIATE_TEST_SUITE_P(
    List, ListAgreesWithCut,
    ::testing::Values(
        container("CutToTheLastByte", makeContainer(risingEnds(400), 400), "cut"),
        container("CutWithUnusedBytes", makeContainer(endsWith(400, 23, 350), 400), "cut"),
        container("AllZeroTableGivesEmptyPieces", std::string(49, '\0'), "cut"),
        container(
            "PieceStartingAtTheEnd",
            [] {
                // Piece 0 is 0 to 48 and piece 1 is 48 to 100, so piece 2 would start at 100, the
                // very end of the data. That fails although the piece would be empty, while the
                // empty pieces of the all-zero table start inside the data and are cut.
                std::array<std::uint16_t, 24> ends{};
                ends.fill(100);
                ends[0] = 48;
                return makeContainer(ends, 100);
            }(),
            "fails", "catch ArrayBoundsError vantok(28)"),
        container("FallingEntry", makeContainer(endsWith(400, 4, 50), 400), "fails",
                  "catch ArrayBoundsError vantok(28)"),
        container("EntryBeyondTheData", makeContainer(endsWith(400, 4, 401), 400), "fails",
                  "catch ArrayBoundsError vantok(28)"),
        container("FortyEightBytes", std::string(48, '\x30'), "too short", "length too short!"),
        container("EmptyFile", "", "too short", "length too short!"),
        Agreement{"MissingFile", "missing.bin", [](const fs::path&) {}, "fails",
                  "catch missing.bin: No such file or directory", false},
        Agreement{"Directory", "dir.d",
                  [](const fs::path& dir) {
                      // On file systems that size a directory by its entries, such as tmpfs, the
                      // sixteen files raise the size that stat reports, which keeps it away from
                      // the lengths that count as too short.
                      fs::create_directory(dir / "dir.d");
                      for (int i = 0; i < 16; ++i) {
                          writeFile(dir / "dir.d" / ("entry-" + std::to_string(i)), "");
                      }
                  },
                  "fails", "catch dir.d: Is a directory"},
        Agreement{"NameNotUtf8", "\xE9.bin",
                  [](const fs::path& dir) {
                      // The container itself could be cut; the row fails on its name alone, before
                      // any size is known.
                      writeFile(dir / "\xE9.bin", makeContainer(risingEnds(300), 300));
                  },
                  "fails", "catch 4invalid UTF-8 sequence", false},
        Agreement{"NameInAnotherFolder", "sub.d/x.bin",
                  [](const fs::path& dir) {
                      // The base name ends at the first dot of the whole path, here the one in the
                      // folder's name, so the pieces are sub.000 and on, next to sub.d and not
                      // inside it.
                      fs::create_directory(dir / "sub.d");
                      writeFile(dir / "sub.d" / "x.bin", makeContainer(risingEnds(300), 300));
                  },
                  "cut"}),
    [](const ::testing::TestParamInfo<Agreement>& row) { return std::string(row.param.title); });

TEST(ListTest, JsonKeepsItsKeysInOrderAndReplacesBytesThatAreNotUtf8) {
    const TempDir dir;
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(listBinary(), {"--json", "a\xE9.bin"}, options);
    // Compared as text and not parsed, because parsing would lose the order of the keys. The byte
    // E9 comes out as EF BF BD, the UTF-8 form of U+FFFD, and there is no size key.
    EXPECT_EQ(result.out,
              "{\"file\":\"a\xEF\xBF\xBD.bin\",\"outcome\":\"fails\","
              "\"line\":\"catch 4invalid UTF-8 sequence\",\"pieces\":[]}\n");
}

TEST(ListTest, TextShowsAlignedPiecesAndVantoksLine) {
    const TempDir dir;
    // Gives three kinds of row in one table: piece 0 of 48 bytes, piece 1 of 52, and piece 2,
    // which starts at the end of the 100 bytes and fails.
    std::array<std::uint16_t, 24> ends{};
    ends.fill(100);
    ends[0] = 48;
    writeFile(dir / "short.bin", "tiny");
    writeFile(dir / "c.bin", makeContainer(ends, 100));
    writeFile(dir / "long-name.bin", makeContainer(risingEnds(400), 400));
    RunOptions options;
    options.directory = dir.path();
    const RunResult result =
        runCommand(listBinary(), {"c.bin", "short.bin", "gone.bin", "long-name.bin"}, options);
    // One file that cannot be cut is enough for status 1, although long-name.bin is listed as cut.
    EXPECT_EQ(result.exitStatus, 1);
    // Holds the output up to the first row of the last table. The file column is as wide as the
    // names of its own table need, so long-name.bin does not widen the table of c.bin.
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
    // Piece 23 has the suffix .017 because suffixes are hexadecimal: 1 * 16 + 7.
    EXPECT_NE(result.out.find("\n     23  long-name.017    "), std::string::npos) << result.out;
    // risingEnds puts the last end at the length, so nothing is left over.
    EXPECT_TRUE(result.out.ends_with("  bytes after the last piece, in no piece: 0\n"))
        << result.out;
    // Only the three inputs are there: listing creates no pieces.
    EXPECT_EQ(snapshot(dir.path()).size(), 3U);
}

// The lines of text, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops the line feed and gives no extra element after the last one, while blank lines
    // between files stay as empty strings.
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(ListTest, TextShowsEveryNameSafeForATerminal) {
    const TempDir dir;
    const std::string container = makeContainer(risingEnds(300), 300);
    // A typed backslash and an escape character, a C1 control (U+009B, the
    // 8-bit CSI) in two files of one base, DEL, and the empty name.
    for (const char* name : {"a\\x1b.bin", "a\x1B.bin", "e\xC2\x9B.bin", "e\xC2\x9B.dat"}) {
        writeFile(dir / name, container);
    }
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(
        listBinary(),
        {"a\\x1b.bin", "a\x1B.bin", "e\xC2\x9B.bin", "e\xC2\x9B.dat", "gone\x7F.bin", ""}, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = linesOf(result.out);
    const auto has = [&](const std::string& wanted) {
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    };
    // Both e files have the same base, so the second one replaces all 24 pieces of the first. The
    // expected line names each of them, from .000 to .017, with the control escaped there too.
    std::string overwritten = "  also written by an earlier file:";
    for (std::size_t k = 0; k < 24; ++k) {
        overwritten += " e\\xc2\\x9b" + suffix(k);
    }
    // Whole lines are compared, so the padding counts as well. The empty name is shown as '' in
    // the heading but stays empty inside vantok's own line.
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
        EXPECT_TRUE(has(wanted)) << wanted << "\n" << result.out;
    }
    // Looks at all of the output, not just the expected lines. The line feeds are already gone, so
    // any control byte left, even a tab, is an error.
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) {
            // Where char is signed, bytes from 0x80 up are negative and would pass for control
            // characters without this cast.
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20U || byte == 0x7FU;
        })) << line;
        EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
    }
}

TEST(ListTest, TextPadsColumnsByDisplayWidth) {
    const TempDir dir;
    const std::string container = makeContainer(risingEnds(300), 300);
    // The header shows the width: names of 5, 6 and 8 columns put 3, 4 and 6 spaces between "file"
    // and "start". Counting bytes would give the precomposed é 6 columns instead of 5.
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
    RunOptions options;
    options.directory = dir.path();
    for (const Case& c : cases) {
        writeFile(dir / c.file, container);
        const std::vector<std::string> lines =
            linesOf(runCommand(listBinary(), {c.file}, options).out);
        ASSERT_GE(lines.size(), 3U) << c.firstRow;
        EXPECT_EQ(lines[1], c.header) << c.firstRow;
        EXPECT_EQ(lines[2], c.firstRow);
    }
}

TEST(ListTest, JsonKeepsNamesAsTheyAre) {
    const TempDir dir;
    RunOptions options;
    options.directory = dir.path();
    // The name holds an escape character, a backslash and U+009B. JSON requires escapes for the
    // first two, and the third stays as its two bytes, so a parser gets the exact name back,
    // unlike in the text form.
    const RunResult result = runCommand(listBinary(), {"--json", "a\x1B\\\xC2\x9B.bin"}, options);
    EXPECT_EQ(result.out,
              "{\"file\":\"a\\u001b\\\\\xC2\x9B.bin\",\"outcome\":\"fails\","
              "\"line\":\"catch a\\u001b\\\\\xC2\x9B.bin: No such file or directory\","
              "\"pieces\":[]}\n");
}

TEST(ListTest, EveryFileCutMeansStatusZero) {
    const TempDir dir;
    writeFile(dir / "a.bin", makeContainer(risingEnds(400), 400));
    writeFile(dir / "b.bin", makeContainer(risingEnds(300), 300));
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(listBinary(), {"--json", "a.bin", "b.bin"}, options);
    EXPECT_EQ(result.exitStatus, 0);
    // One JSON line for each file, with no line around or between them.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
}

TEST(ListTest, ListingThatCannotBeWrittenFails) {
    const TempDir dir;
    writeFile(dir / "a.bin", makeContainer(risingEnds(400), 400));
    RunOptions options;
    options.directory = dir.path();
    // a.bin alone would give status 0, so the 1 expected below comes from the failed output.
    options.output = StandardOutput::kDevFull;
    const RunResult result = runCommand(listBinary(), {"a.bin"}, options);
    EXPECT_EQ(result.err, "vantok-list: cannot write to standard output\n");
    EXPECT_EQ(result.exitStatus, 1);
}

// --files0-from makes the names one run, as the same names given as
// operands: a file that an earlier one's pieces overwrite is seen, from a
// list file and from standard input alike.
TEST(ListTest, NamesFromAFileAreOneRunAsOperandsAre) {
    const TempDir dir;
    // The four names with base a share their piece names, and a.003 and a.000 are themselves names
    // of pieces. The others test a space, a leading dash and a line feed inside a name.
    const std::vector<std::string> names = {"a.bin", "a.dat", "sub dir/x.bin", "a.003",
                                            "-dash.bin", "new\nline.bin", "a.000"};
    for (const std::string& name : names) {
        // For a name without a folder this is the temporary folder itself, which exists already;
        // create_directories accepts that.
        fs::create_directories((dir / name).parent_path());
        writeFile(dir / name, makeContainer(risingEnds(400), 400));
    }
    std::string list;
    for (const std::string& name : names) {
        // Each name ends in a zero byte, the one separator that cannot occur in a path, so the
        // line feed in a name does no harm.
        list += name + '\0';
    }
    writeFile(dir / "names", list);
    RunOptions options;
    options.directory = dir.path();
    // The "--" keeps -dash.bin from being read as an option; names from a list need no such mark.
    std::vector<std::string> operands = {"--json", "--"};
    operands.insert(operands.end(), names.begin(), names.end());
    const RunResult expected = runCommand(listBinary(), operands, options);
    // Without an overwritten file in the expected output, the comparisons below could pass even if
    // each name were handled as a run of its own.
    ASSERT_NE(expected.out.find("\"overwrites\""), std::string::npos);
    for (const char* from : {"--files0-from=names", "--files0-from=-"}) {
        options.input = dir / "names";
        const RunResult result = runCommand(listBinary(), {"--json", from}, options);
        EXPECT_EQ(result.out, expected.out) << from;
        EXPECT_EQ(result.err, "") << from;
        EXPECT_EQ(result.exitStatus, expected.exitStatus) << from;
    }
}

TEST(ListTest, ZeroLengthNameInAListIsNamedByItsPlace) {
    const TempDir dir;
    writeFile(dir / "a.bin", makeContainer(risingEnds(400), 400));
    // The length is given because the literal holds zero bytes, at which a plain conversion would
    // stop. It makes four names: empty, a.bin, empty and a.bin, the last one without a closing
    // zero byte.
    writeFile(dir / "names", std::string("\0a.bin\0\0a.bin", 13));
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(listBinary(), {"--json", "--files0-from", "names"}, options);
    EXPECT_EQ(result.err,
              "vantok-list: names:1: invalid zero-length file name\n"
              "vantok-list: names:3: invalid zero-length file name\n");
    // Names 2 and 4 are still listed; the empty ones only add messages and turn the status to 1.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
    EXPECT_EQ(result.exitStatus, 1);
}

TEST(ListTest, ListOfNamesIsTheOnlySourceOfNames) {
    const TempDir dir;
    writeFile(dir / "names", std::string("a.bin\0", 6));
    RunOptions options;
    options.directory = dir.path();
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    // Wrong usage gives status 2 and points to --help, while a list that cannot be opened gives 1.
    // The line feed in the extra operand is shown as \n, so the message stays on one line.
    const Case cases[] = {
        {{"--files0-from=names", "x\ny.bin"},
         "vantok-list: extra operand 'x\\ny.bin': file operands cannot be combined with "
         "--files0-from (see 'vantok-list --help')\n",
         2},
        {{"--json", "--files0-from"},
         "vantok-list: option '--files0-from' requires an argument (see 'vantok-list --help')\n",
         2},
        {{"--json"}, "vantok-list: missing operand (see 'vantok-list --help')\n", 2},
        {{"--files0-from=gone"}, "vantok-list: gone: No such file or directory\n", 1},
    };
    for (const Case& c : cases) {
        const RunResult result = runCommand(listBinary(), c.args, options);
        EXPECT_EQ(result.err, c.err) << c.err;
        EXPECT_EQ(result.out, "") << c.err;
        EXPECT_EQ(result.exitStatus, c.status) << c.err;
    }
}

}  // namespace
}  // namespace vantok::testing
