// vantok-list against vantok: the built binaries on the same files, each in
// its own temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/list_and_cut.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::array<std::uint16_t, 24> endsWith(std::size_t length, std::size_t k, std::uint16_t value) {
    std::array<std::uint16_t, 24> ends = risingEnds(length);
    ends[k] = value;
    return ends;
}

struct Agreement {
    const char* title;
    std::string argument;
    // Makes the input in a folder; it runs once for each command's folder.
    std::function<void(const fs::path&)> setUp;
    std::string outcome;
    std::optional<std::string> line;  // nothing: null
    bool sized = true;                // whether the size query succeeds
};

Agreement container(const char* title, const std::string& bytes, std::string outcome,
                    std::optional<std::string> line = std::nullopt) {
    return {title, "c.bin", [bytes](const fs::path& dir) { writeFile(dir / "c.bin", bytes); },
            std::move(outcome), std::move(line)};
}

void PrintTo(const Agreement& c, std::ostream* os) { *os << c.title; }

class ListAgreesWithCut : public ::testing::TestWithParam<Agreement> {};

TEST_P(ListAgreesWithCut, LineForLineAndPieceForPiece) {
    const Agreement& c = GetParam();
    const ListAndCut runs({c.argument}, c.setUp);
    const RunResult& list = runs.list;
    const RunResult& vantok = runs.vantok;
    const TempDir& cut = runs.cut;
    const auto& before = runs.before;

    EXPECT_EQ(snapshot(runs.listed.path()), before) << "vantok-list writes nothing";
    EXPECT_EQ(list.err, "");
    ASSERT_EQ(list.out.find('\n'), list.out.size() - 1) << "one JSON line: " << list.out;
    const json listing = json::parse(list.out);
    EXPECT_EQ(listing["outcome"], c.outcome);
    EXPECT_EQ(list.exitStatus, c.outcome == "cut" ? 0 : 1);
    if (c.line) {
        EXPECT_EQ(listing["line"], *c.line);
    } else {
        EXPECT_TRUE(listing["line"].is_null()) << listing["line"];
    }

    // What vantok printed and wrote is what the listing says.
    EXPECT_EQ(vantok.out,
              listing["line"].is_null() ? "" : listing["line"].get<std::string>() + "\n");
    const std::optional<std::string> input = readFile(cut / c.argument);
    std::set<std::string> expectedNames;
    for (const auto& entry : before) {
        expectedNames.insert(entry.first);
    }
    for (const json& piece : listing["pieces"]) {
        const std::string name = piece["name"];
        const std::size_t start = piece["start"];
        const std::size_t end = piece["end"];
        ASSERT_TRUE(input);
        EXPECT_EQ(readFile(cut / name), input->substr(start, end - start)) << name;
        expectedNames.insert(name);
    }
    if (listing.contains("failing")) {
        const std::string name = listing["failing"]["name"];
        EXPECT_EQ(readFile(cut / name), "") << name;
        expectedNames.insert(name);
    }
    std::set<std::string> names;
    for (const auto& entry : snapshot(cut.path())) {
        names.insert(entry.first);
    }
    EXPECT_EQ(names, expectedNames) << "vantok writes exactly the listed pieces";

    if (listing["outcome"] == "cut") {
        ASSERT_TRUE(input);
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
        EXPECT_EQ(listing["size"], status.st_size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    List, ListAgreesWithCut,
    ::testing::Values(
        container("CutToTheLastByte", makeContainer(risingEnds(400), 400), "cut"),
        container("CutWithUnusedBytes", makeContainer(endsWith(400, 23, 350), 400), "cut"),
        container("AllZeroTableGivesEmptyPieces", std::string(49, '\0'), "cut"),
        container(
            "PieceStartingAtTheEnd",
            [] {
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
                      fs::create_directory(dir / "dir.d");
                      for (int i = 0; i < 16; ++i) {
                          writeFile(dir / "dir.d" / ("entry-" + std::to_string(i)), "");
                      }
                  },
                  "fails", "catch dir.d: Is a directory"},
        Agreement{"NameNotUtf8", "\xE9.bin",
                  [](const fs::path& dir) {
                      writeFile(dir / "\xE9.bin", makeContainer(risingEnds(300), 300));
                  },
                  "fails", "catch 4invalid UTF-8 sequence", false},
        Agreement{"NameInAnotherFolder", "sub.d/x.bin",
                  [](const fs::path& dir) {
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
    EXPECT_EQ(result.out,
              "{\"file\":\"a\xEF\xBF\xBD.bin\",\"outcome\":\"fails\","
              "\"line\":\"catch 4invalid UTF-8 sequence\",\"pieces\":[]}\n");
}

TEST(ListTest, TextShowsAlignedPiecesAndVantoksLine) {
    const TempDir dir;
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
    EXPECT_EQ(result.exitStatus, 1);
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
    EXPECT_NE(result.out.find("\n     23  long-name.017    "), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("  bytes after the last piece, in no piece: 0\n"))
        << result.out;
    EXPECT_EQ(snapshot(dir.path()).size(), 3U);
}

TEST(ListTest, EveryFileCutMeansStatusZero) {
    const TempDir dir;
    writeFile(dir / "a.bin", makeContainer(risingEnds(400), 400));
    writeFile(dir / "b.bin", makeContainer(risingEnds(300), 300));
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(listBinary(), {"--json", "a.bin", "b.bin"}, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
}

TEST(ListTest, ListingThatCannotBeWrittenFails) {
    const TempDir dir;
    writeFile(dir / "a.bin", makeContainer(risingEnds(400), 400));
    RunOptions options;
    options.directory = dir.path();
    options.output = StandardOutput::kDevFull;
    const RunResult result = runCommand(listBinary(), {"a.bin"}, options);
    EXPECT_EQ(result.err, "vantok-list: cannot write to standard output\n");
    EXPECT_EQ(result.exitStatus, 1);
}

}  // namespace
}  // namespace vantok::testing
