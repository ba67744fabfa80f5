// vantok-list over a whole argument list against vantok over the same one:
// arguments whose pieces overwrite later arguments, one file under several
// spellings, piece names the file system cannot hold, and the names shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/list_and_cut.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A container whose piece 3 is itself a container of 300 bytes.
std::string nestedContainer() {
    std::array<std::uint16_t, 24> ends{};
    for (std::size_t k = 0; k < 24; ++k) {
        ends[k] = static_cast<std::uint16_t>(k < 3 ? 48 : 348 + (k - 3));
    }
    std::string outer = makeContainer(ends, 370);
    outer.replace(48, 300, makeContainer(risingEnds(300), 300));
    return outer;
}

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

class ListPredictsTheRun : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(ListPredictsTheRun, LineForLineAndFileForFile) {
    const DryRunCase& c = GetParam();
    const ListAndCut runs(c.args, c.setUp);
    const RunResult& list = runs.list;
    const RunResult& vantok = runs.vantok;
    EXPECT_EQ(snapshot(runs.listed.path()), runs.before) << "vantok-list writes nothing";
    EXPECT_EQ(list.err, "");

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

TEST(ListRunTest, TextNamesTheOverwrittenPiecesAndEscapesControlCharacters) {
    const TempDir dir;
    writeFile(dir / "x.bin", makeContainer(risingEnds(300), 300));
    writeFile(dir / "line\nbreak.bin", makeContainer(risingEnds(300), 300));
    RunOptions options;
    options.directory = dir.path();
    const RunResult result =
        runCommand(listBinary(), {"./x.bin", "./x.bin", "line\nbreak.bin", "gone\t.bin"}, options);
    EXPECT_EQ(result.exitStatus, 1);
    std::vector<std::string> lines;
    std::istringstream text(result.out);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    const auto has = [&](const std::string& wanted) {
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    };
    EXPECT_TRUE(
        has("  also written by an earlier file: .000 .001 .002 .003 .004 .005 .006 .007 "
            ".008 .009 .00a .00b .00c .00d .00e .00f .010 .011 .012 .013 .014 .015 .016 "
            ".017"))
        << result.out;
    EXPECT_TRUE(has("line\\nbreak.bin: 300 bytes, cut into 24 pieces")) << result.out;
    EXPECT_TRUE(has("      0  line\\nbreak.000      0     48     48")) << result.out;
    EXPECT_TRUE(has("gone\\t.bin: fails before the first piece")) << result.out;
    EXPECT_TRUE(has("  vantok prints: catch gone\\t.bin: No such file or directory")) << result.out;
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "  also written by an earlier file: .000 .001 "
                         ".002 .003 .004 .005 .006 .007 .008 .009 "
                         ".00a .00b .00c .00d .00e .00f .010 .011 "
                         ".012 .013 .014 .015 .016 .017"),
              1);
}

}  // namespace
}  // namespace vantok::testing
