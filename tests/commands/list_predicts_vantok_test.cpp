// vantok-list against vantok: the built binaries on the same files, each in
// its own temporary folder. One argument of each kind, then whole argument
// lists: arguments whose pieces overwrite later arguments, one file under
// several spellings, piece names the file system cannot hold.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/list_fixture.h"
#include "support/file_kinds.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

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

class ListAgreesWithCut : public ListAgainstVantok<Agreement> {};

TEST_P(ListAgreesWithCut, LineForLineAndPieceForPiece) {
    const Agreement& c = GetParam();
    const ListAndCut& runs = runBoth({c.argument}, c.setUp);
    const RunResult& list = runs.list;
    const RunResult& vantok = runs.vantok;
    const TempDir& cut = runs.cut;
    const auto& before = runs.before;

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
        // vantok reads the first 64 KiB; the rest is in no piece all the same.
        container("LargerThanWhatIsRead", makeContainer(risingEnds(400), 70000), "cut"),
        container("FortyEightBytes", std::string(48, '\x30'), "too short", "length too short!"),
        container("EmptyFile", "", "too short", "length too short!"),
        Agreement{"MissingFile", "missing.bin", [](const fs::path&) {}, "fails",
                  "catch missing.bin: No such file or directory", false},
        Agreement{"Directory", "dir.d",
                  [](const fs::path& dir) { makeFilledFolder(dir / "dir.d"); }, "fails",
                  "catch dir.d: Is a directory"},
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

// A container whose piece 0 is nearly all of it: cut again, piece 0 is the
// whole file and piece 1 starts at its end.
std::string mostlyPieceZero() {
    std::array<std::uint16_t, 24> ends{};
    for (std::size_t k = 0; k < 24; ++k) {
        ends[k] = static_cast<std::uint16_t>(300 + k);
    }
    return makeContainer(ends, 330);
}

struct DryRunCase {
    const char* title;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> setUp;
    // For each argument: the pieces an earlier argument also writes.
    std::vector<std::size_t> overwrites;
};

void PrintTo(const DryRunCase& c, std::ostream* os) { *os << c.title; }

// The files under dir by their normal path, so that ./a and d/../a are one.
std::map<std::string, std::string> files(const fs::path& dir) {
    std::map<std::string, std::string> result;
    for (const auto& [name, bytes] : snapshot(dir)) {
        result[fs::path(name).lexically_normal().string()] = bytes;
    }
    return result;
}

class ListPredictsTheRun : public ListAgainstVantok<DryRunCase> {};

TEST_P(ListPredictsTheRun, LineForLineAndFileForFile) {
    const DryRunCase& c = GetParam();
    const ListAndCut& runs = runBoth(c.args, c.setUp);
    const RunResult& list = runs.list;
    const RunResult& vantok = runs.vantok;

    // Play the listings forward over the folder as it was: what each
    // argument reads is what the ones before it left.
    std::map<std::string, std::string> state = files(runs.listed.path());
    std::string lines;
    std::istringstream records(list.out);
    std::size_t index = 0;
    for (std::string record; std::getline(records, record); ++index) {
        const json listing = json::parse(record);
        if (!listing["line"].is_null()) {
            lines += listing["line"].get<std::string>() + "\n";
        }
        const std::string input = state[fs::path(c.args[index]).lexically_normal().string()];
        for (const json& piece : listing["pieces"]) {
            const std::size_t start = piece["start"];
            const std::size_t end = piece["end"];
            state[fs::path(piece["name"].get<std::string>()).lexically_normal().string()] =
                input.substr(start, end - start);
        }
        if (listing.contains("failing")) {
            state[fs::path(listing["failing"]["name"].get<std::string>())
                      .lexically_normal()
                      .string()] = "";
        }
        ASSERT_LT(index, c.overwrites.size());
        const std::size_t overwrites =
            listing.contains("overwrites") ? listing["overwrites"].size() : 0;
        EXPECT_EQ(overwrites, c.overwrites[index]) << record;
        EXPECT_NE(listing.contains("overwrites"), overwrites == 0) << "absent when none";
    }
    EXPECT_EQ(index, c.args.size());
    EXPECT_EQ(vantok.out, lines);
    EXPECT_EQ(files(runs.cut.path()), state);
}

INSTANTIATE_TEST_SUITE_P(
    List, ListPredictsTheRun,
    ::testing::Values(
        DryRunCase{"LaterArgumentIsAnEarliersPiece",
                   {"good.bin", "good.003"},
                   [](const fs::path& dir) { writeFile(dir / "good.bin", nestedContainer()); },
                   {0, 24}},
        DryRunCase{"SameFileTwice",
                   {"g.000", "g.000"},
                   [](const fs::path& dir) { writeFile(dir / "g.000", mostlyPieceZero()); },
                   // The second cut fails at piece 1, after truncating g.001.
                   {0, 2}},
        DryRunCase{"OneFileUnderThreeSpellings",
                   {"a.bin", "./a.003", "d/../a.003", "a.003"},
                   [](const fs::path& dir) {
                       fs::create_directory(dir / "d");
                       writeFile(dir / "a.bin", nestedContainer());
                   },
                   // All three read the a.003 that a.bin writes. ./a.003 writes
                   // .000 to .017, d/../a.003 writes d/.000 to d/.017, and a.003
                   // writes a.000 to a.017 again.
                   {0, 0, 0, 24}},
        DryRunCase{"PieceNameLongerThanTheFileSystemAllows",
                   {std::string(253, 'n'), "ok.bin"},
                   [](const fs::path& dir) {
                       writeFile(dir / std::string(253, 'n'), nestedContainer());
                       writeFile(dir / "ok.bin", nestedContainer());
                   },
                   {0, 0}},
        DryRunCase{"DotSlashNamesShareTheirPieces",
                   {"./x.bin", "./y.bin", "sub.d/z.bin"},
                   [](const fs::path& dir) {
                       fs::create_directory(dir / "sub.d");
                       writeFile(dir / "x.bin", makeContainer(risingEnds(300), 300));
                       writeFile(dir / "y.bin", makeContainer(risingEnds(400), 400));
                       writeFile(dir / "sub.d" / "z.bin", makeContainer(risingEnds(350), 350));
                   },
                   {0, 24, 0}}),
    [](const ::testing::TestParamInfo<DryRunCase>& row) { return std::string(row.param.title); });

// Pieces that land on one file under other names: a.003 is a symbolic link
// to b.005 and a.009 a hard link of b.007. Whichever container comes
// second overwrites those two pieces of the first's, and its listing says
// so, naming the first.
TEST(ListLinkedPieces, CollideWithTheFileTheyLandOn) {
    const std::vector<std::vector<std::string>> orders = {{"b.bin", "a.bin"}, {"a.bin", "b.bin"}};
    for (const std::vector<std::string>& order : orders) {
        const auto setUp = [](const fs::path& dir) {
            writeFile(dir / "a.bin", makeContainer(risingEnds(400), 400));
            writeFile(dir / "b.bin", makeContainer(risingEnds(300), 300));
            writeFile(dir / "b.005", "");
            writeFile(dir / "b.007", "");
            fs::create_symlink("b.005", dir / "a.003");
            fs::create_hard_link(dir / "b.007", dir / "a.009");
        };
        const ListAndCut runs(order, setUp);
        ASSERT_EQ(runs.list.err, "");
        std::istringstream records(runs.list.out);
        std::string first;
        std::string second;
        ASSERT_TRUE(std::getline(records, first) && std::getline(records, second));
        EXPECT_FALSE(json::parse(first).contains("overwrites")) << first;
        const json listing = json::parse(second);
        const std::vector<std::string> expected = order[1] == "a.bin"
                                                      ? std::vector<std::string>{"a.003", "a.009"}
                                                      : std::vector<std::string>{"b.005", "b.007"};
        EXPECT_EQ(listing["overwrites"], expected) << second;
        for (const json& piece : listing["pieces"]) {
            const bool collides =
                std::find(expected.begin(), expected.end(), piece["name"]) != expected.end();
            EXPECT_EQ(piece.contains("overwrites"), collides) << piece;
            if (collides) {
                EXPECT_EQ(piece["overwrites"], order[0]) << piece;
            }
        }
        // The collision is real: the second container's pieces are what
        // the shared files hold after the cut.
        EXPECT_EQ(runs.vantok.out, "");
        const std::string a = *readFile(runs.cut / "a.bin");
        const std::string b = *readFile(runs.cut / "b.bin");
        const bool aLast = order[1] == "a.bin";
        EXPECT_EQ(readFile(runs.cut / "b.005"), aLast ? slice(a, 3) : slice(b, 5));
        EXPECT_EQ(readFile(runs.cut / "b.007"), aLast ? slice(a, 9) : slice(b, 7));
    }
}

}  // namespace
}  // namespace vantok::testing
