// vantok-list against vantok on random small trees, from a fixed seed: each
// tree is made twice, the listing runs on one copy and the cut on the
// other with the same random arguments, as root and as another user; the
// listing's lines, pieces with their bytes, failing pieces and overwrites
// must be what vantok printed and left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/container.h"
#include "support/file_kinds.h"
#include "support/listing_replay.h"
#include "support/privileges.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Tree n of a shard gets kSeed + shard * kTreesPerShard + n, so the eight shards cover 320 seeds
// in a row without overlap. A change to kTreesPerShard gives the shards after the first other
// trees.
constexpr std::uint32_t kSeed = 0x7a4e0c31;
constexpr int kShards = 8;
constexpr int kTreesPerShard = 40;
constexpr uid_t kNobody = 65534;

// The bases whose pieces the trees hold and the arguments name: two in the
// tree's top folder, one in each of its folders.
constexpr std::array<std::string_view, 4> kBases = {"a", "b", "d/c", "e/a"};

// A random tree and the arguments of its run, made the same way from the
// same seed.
class TreeMaker {
public:
    // The tree depends on the order of the draws from rng_. A draw added, dropped or moved changes
    // what follows it, and one made for only one of the two copies would make them differ.
    TreeMaker(std::uint32_t seed, const fs::path& root) : rng_(seed), root_(root) {}

    // Makes the tree and returns the arguments; made() tells what was made.
    std::vector<std::string> make(bool asUser) {
        fs::create_directory(root_ / "d");
        fs::create_directory(root_ / "e");
        // The target is relative, so in each copy ld leads to that copy's own d. argument() uses
        // it to spell names in d another way.
        add("ld", [&](const fs::path& at) { makeLink(at, "d"); });
        for (const std::string_view base : kBases) {
            if (chance(3, 4)) {
                const std::string bytes = container(2);
                add(std::string(base) + ".bin", [&](const fs::path& at) { writeFile(at, bytes); });
            }
        }
        // Up to seven entries, but often fewer: add() skips a name that is already taken.
        for (int count = pick(0, 7); count > 0; --count) {
            addHostileEntry(pieceName());
        }
        // One file under a piece name of each of two bases.
        if (chance(1, 2)) {
            const std::string first = pieceName();
            const std::string second = pieceName();
            add(first, [&](const fs::path& at) { writeFile(at, "old"); });
            // symlink_status looks at the entry itself, not at what a link leads to. The name may
            // have been taken earlier by a link, a folder or a FIFO, and only a regular file gets
            // a second name here.
            if (fs::is_regular_file(fs::symlink_status(root_ / first))) {
                add(second, [&](const fs::path& at) { makeHardLink(at, root_ / first); });
            }
        }
        // A name that leads to a piece by a link, whether or not it exists.
        add("l.bin", [&](const fs::path& at) { makeLink(at, pieceName()); });
        if (asUser) {
            // The iterator does not descend through links to folders, and lchown changes a link
            // rather than its target. The iterator leaves out root_ itself, so that is done after
            // the loop. No random draw is made here, so a seed gives the same tree for either
            // user.
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_)) {
                ::lchown(entry.path().c_str(), kNobody, kNobody);
            }
            ::lchown(root_.c_str(), kNobody, kNobody);
        }
        // Modes last: a read-only folder may not be written, even by its owner.
        if (chance(1, 4)) {
            // With 0555 an ordinary user can't create new pieces in e, but files already there can
            // still be written if their own modes allow it.
            setMode(root_ / "e", 0555);
            made_ += "e read-only; ";
        }
        std::vector<std::string> args;
        for (int count = pick(1, 5); count > 0; --count) {
            // Each argument sees the ones before it, so that it can name a piece that one of them
            // may write.
            args.push_back(argument(args));
        }
        return args;
    }

    // Lists only what was really made, for the failure message; names that add() skipped are
    // absent.
    const std::string& made() const { return made_; }

private:
    bool chance(int in, int of) { return pick(1, of) <= in; }
    // The standard fixes the numbers of mt19937 but not how uniform_int_distribution uses them, so
    // a seed may give another tree with another standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    std::string pieceName() {
        static const char* const kDigits = "0123456789abcdef";
        const int index = pick(0, 23);
        std::string name(kBases[static_cast<std::size_t>(pick(0, 3))]);
        // The piece number is written as three hexadecimal digits: 19 gives 19 / 16 = 1 and 19 %
        // 16 = 3, so d/c becomes d/c.013. The highest, 23, gives .017.
        name += {'.', '0', kDigits[index / 16], kDigits[index % 16]};
        return name;
    }

    template <typename Make>
    void add(const std::string& name, Make makeIt) {
        std::error_code ignored;
        // The first entry at a name wins. A link counts as taken even if it leads nowhere or to
        // itself, which following it would hide. When the name is taken, makeIt does not run, and
        // neither do the draws inside it; both copies skip alike because they hold the same
        // entries.
        if (fs::symlink_status(root_ / name, ignored).type() != fs::file_type::not_found) {
            return;
        }
        makeIt(root_ / name);
        made_ += name + "; ";
    }

    // Bytes that a cut takes whole, fails on, finds too short, or finds a
    // container inside.
    std::string container(int depth) {
        switch (pick(0, 5)) {
            case 0:
                // Lengths on both sides of the 48-byte table: up to 48 bytes is too short, while
                // 49 to 60 bytes give entries of 0x6a6a, or 27242, far beyond the data.
                return std::string(static_cast<std::size_t>(pick(0, 60)), 'j');
            case 1: {
                const auto length = static_cast<std::size_t>(pick(48, 400));
                // One entry gets a value from 0 to length + 20. With length 100, 110 lies beyond
                // the data and 10 falls below the table's end, while a value between its
                // neighbours still cuts.
                return makeContainer(
                    endsWith(length, static_cast<std::size_t>(pick(1, 23)),
                             static_cast<std::uint16_t>(pick(0, static_cast<int>(length) + 20))),
                    length);
            }
            case 2:
            case 3:
                // depth bounds the recursion. From 2, container calls nested(1), which calls
                // container(1), then nested(0) and container(0), where these cases fall through to
                // a plain container.
                if (depth > 0) {
                    return nested(depth - 1);
                }
                [[fallthrough]];
            default: {
                const auto length = static_cast<std::size_t>(pick(48, 400));
                std::string bytes = makeContainer(risingEnds(length), length);
                // Up to three bytes after the last entry's end, which belong to no piece.
                return bytes + std::string(static_cast<std::size_t>(pick(0, 3)), 'u');
            }
        }
    }

    // A container whose pieces are random, one of them a container itself.
    std::string nested(int depth) {
        // parts[0] stays empty, so entry 0 is 48, the end of the table, and the random pieces
        // follow from there.
        std::array<std::string, 24> parts;
        const auto inner = static_cast<std::size_t>(pick(1, 23));
        for (std::size_t k = 1; k < 24; ++k) {
            parts[k] = k == inner ? container(depth)
                                  : std::string(static_cast<std::size_t>(pick(0, 4)), 'p');
        }
        // Room for 24 entries of two bytes comes first, so that bytes.size() is already an offset
        // from the start of the file: if parts[1] has 3 bytes, ends[1] is 51. The ends fit 16
        // bits, as the deepest nesting stays below 700 bytes.
        std::string bytes(48, '\0');
        std::array<std::uint16_t, 24> ends{};
        for (std::size_t k = 0; k < 24; ++k) {
            bytes += parts[k];
            ends[k] = static_cast<std::uint16_t>(bytes.size());
        }
        for (std::size_t k = 0; k < 24; ++k) {
            // Low byte first: an end of 300, 0x012C, is stored as 0x2C, 0x01.
            bytes[2 * k] = static_cast<char>(ends[k] & 0xFFU);
            bytes[2 * k + 1] = static_cast<char>(ends[k] >> 8U);
        }
        return bytes;
    }

    // Something at a piece's name that the cut must write through, refuse
    // or overwrite.
    void addHostileEntry(const std::string& name) {
        switch (pick(0, 9)) {
            case 0:
                add(name, [&](const fs::path& at) { writeFile(at, container(1)); });
                break;
            case 1:
                // Only the file name is used, so the target is in the link's own folder: d/c.003
                // with e/a.005 drawn leads to d/a.005, which need not exist. The draw may also
                // give the link's own name.
                add(name,
                    [&](const fs::path& at) { makeLink(at, fs::path(pieceName()).filename()); });
                break;
            case 2:
                // Nothing in the tree makes t.dat, so the link dangles, but its folder exists and
                // a file can be created through it. Two such links in one folder lead to the same
                // file.
                add(name, [&](const fs::path& at) { makeLink(at, "t.dat"); });
                break;
            case 3:
                // A link to itself, which can't be resolved.
                add(name, [&](const fs::path& at) { makeLink(at, fs::path(at).filename()); });
                break;
            case 4:
                // Unlike t.dat, this target can't be created through the link, because the folder
                // nowhere is missing.
                add(name, [&](const fs::path& at) { makeLink(at, "nowhere/x"); });
                break;
            case 5: {
                // Another piece's file, or h.bin's, under this name too.
                const std::string existing = chance(1, 2) ? pieceName() : "h.bin";
                add(existing, [&](const fs::path& at) { writeFile(at, container(1)); });
                // add() may have found something else at this name, so the type is checked again
                // before linking. If name is the same as existing, the second add() does nothing.
                if (fs::is_regular_file(fs::symlink_status(root_ / existing))) {
                    add(name, [&](const fs::path& at) { makeHardLink(at, root_ / existing); });
                }
                break;
            }
            case 6:
                add(name, [&](const fs::path& at) { fs::create_directory(at); });
                break;
            case 7:
                add(name, [&](const fs::path& at) {
                    writeFile(at, "old");
                    setMode(at, 0444);
                });
                break;
            case 8:
                // A folder of the tree, never one outside it.
                add(name, [&](const fs::path& at) {
                    // A link's target is resolved from the folder that holds the link: d works for
                    // a.003 in the top folder, but e/a.003 needs ../d.
                    makeLink(at, name.find('/') == std::string::npos ? "d" : "../d");
                });
                break;
            default:
                add(name, [&](const fs::path& at) { makeFifo(at); });
                break;
        }
    }

    // A name for the next argument: a container, a piece of an earlier
    // argument, or either spelled another way.
    std::string argument(const std::vector<std::string>& earlier) {
        std::string name;
        if (!earlier.empty() && chance(1, 2)) {
            const std::string& from =
                earlier[static_cast<std::size_t>(pick(0, static_cast<int>(earlier.size()) - 1))];
            // Cuts at the first dot, wherever it is, as vantok's piece names do: a.bin gives
            // a.003, but ./a.bin gives .003 and d/../a.bin gives d/.003. Cutting at the last dot
            // would miss the pieces of such spellings.
            const std::string base = from.substr(0, from.find('.'));
            const std::string piece = pieceName();
            name = base + piece.substr(piece.find('.'));
        } else if (chance(1, 4)) {
            name = chance(1, 2) ? "h.bin" : "l.bin";
        } else {
            name = kBases[static_cast<std::size_t>(pick(0, 3))];
            // The tree never makes a .xyz file, so this one names a missing input.
            name += chance(1, 8) ? ".xyz" : ".bin";
        }
        const bool inD = name.starts_with("d/");
        switch (pick(0, 5)) {
            case 0:
                return "./" + name;
            case 1:
                // The file stays the same but its pieces may move: a.bin as d/../a.bin puts them
                // at d/.000 and on, whereas d/c.bin as ld/c.bin still has them in d.
                return inD ? "ld/" + name.substr(2) : "d/../" + name;
            case 2:
                return inD ? "e/../" + name : name;
            default:
                return name;
        }
    }

    std::mt19937 rng_;
    fs::path root_;
    std::string made_;
};

std::vector<json> recordsOf(const std::string& listing) {
    std::vector<json> records;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions off, a line that is not JSON becomes a discarded value instead of ending
        // the test. It keeps its place, since record i must belong to argument i.
        records.push_back(json::parse(line, nullptr, false));
    }
    return records;
}

// The file a listed piece landed on, after the cut.
std::optional<std::pair<dev_t, ino_t>> fileOf(const fs::path& root, const std::string& name) {
    struct stat status {};
    // stat follows links, so a piece reached by a symbolic link gives its target's device and
    // inode, and hard links to one file give the same pair.
    if (::stat((root / name).c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::pair(status.st_dev, status.st_ino);
}

// Each listed piece names the latest earlier file that wrote its file, by
// name, by link or by another name of the file, and no other.
std::vector<std::string> overwriteErrors(const std::vector<json>& records,
                                         const std::vector<std::string>& args,
                                         const fs::path& root) {
    std::vector<std::string> errors;
    std::map<std::pair<dev_t, ino_t>, std::size_t> lastWriter;
    for (std::size_t i = 0; i < records.size() && i < args.size(); ++i) {
        std::vector<json> listed(records[i]["pieces"].begin(), records[i]["pieces"].end());
        if (records[i].contains("failing")) {
            listed.push_back(records[i]["failing"]);
        }
        std::vector<std::pair<dev_t, ino_t>> written;
        for (const json& piece : listed) {
            const std::string name = piece["name"];
            const auto file = fileOf(root, name);
            if (!file) {
                errors.push_back(name + " was not written");
                continue;
            }
            written.push_back(*file);
            const auto earlier = lastWriter.find(*file);
            const std::string expected = earlier == lastWriter.end() ? "" : args[earlier->second];
            // A missing member reads as an empty string, which is also what is expected when no
            // earlier argument wrote the file.
            const std::string said = piece.value("overwrites", "");
            if (said != expected) {
                std::string error = args[i];
                error.append(": ").append(name).append(" overwrites '").append(said);
                errors.push_back(error.append("', not '").append(expected).append("'"));
            }
        }
        // Recorded only after all pieces of this argument are checked. If a.003 links to a.005,
        // both land on one file, and recording at once would make a.bin seem to overwrite itself.
        for (const auto& file : written) {
            lastWriter[file] = i;
        }
    }
    return errors;
}

// An empty problems means the run agreed; made and args serve only the failure message.
struct TreeRun {
    std::string made;
    std::vector<std::string> args;
    std::vector<std::string> problems;
};

TreeRun runTree(std::uint32_t seed, bool asUser) {
    const TempDir listed;
    const TempDir cut;
    TreeRun run;
    // A new maker with the same seed for each copy restarts the draws, so both passes give the
    // same arguments and the second may replace the first's.
    for (const TempDir* copy : {&listed, &cut}) {
        TreeMaker maker(seed, copy->path());
        run.args = maker.make(asUser);
        run.made = maker.made();
    }
    // Taken before vantok runs, since the cut changes this folder. It also stands for the
    // listing's copy, which started out the same.
    const std::map<std::string, std::string> before = snapshot(cut.path());
    const HardLinks links = hardLinksIn(cut.path());
    RunOptions options;
    if (asUser) {
        options.user = kNobody;
    }
    std::vector<std::string> listArgs = {"--json", "--"};
    listArgs.insert(listArgs.end(), run.args.begin(), run.args.end());
    options.directory = listed.path();
    const RunResult list = runCommand(listBinary(), listArgs, options);
    // Only the folder changes between the two runs; the user and the relative arguments stay the
    // same.
    options.directory = cut.path();
    const RunResult vantok = runVantok(run.args, options);

    std::vector<std::string>& problems = run.problems;
    if (!list.err.empty() || !vantok.err.empty()) {
        problems.push_back("standard error: " + list.err + vantok.err);
    }
    if (snapshot(listed.path()) != before) {
        problems.emplace_back("vantok-list changed its copy");
    }
    const std::vector<json> records = recordsOf(list.out);
    std::string lines;
    for (const json& record : records) {
        if (record.is_object() && record["line"].is_string()) {
            lines += record["line"].get<std::string>() + "\n";
        }
        // Searching the whole text finds the key at any depth, in a piece as well as in the
        // record. In these trees the listing has to be sure of every outcome.
        if (record.dump().find("\"uncertain\"") != std::string::npos) {
            problems.push_back("marked uncertain: " + record.dump());
        }
    }
    if (lines != vantok.out) {
        problems.push_back("listed lines:\n" + lines + "vantok printed:\n" + vantok.out);
    }
    const Replay replay = replayListing(list.out, run.args, cut.path(), cut.path(), before, links);
    for (const std::string& difference :
         differencesFromReplay(replay, before, snapshot(cut.path()))) {
        problems.push_back("not as listed: " + difference);
    }
    for (const std::string& error : overwriteErrors(records, run.args, cut.path())) {
        problems.push_back(error);
    }
    // Added last and only after another problem, because a listing added every time would make
    // each run count as failed.
    if (!problems.empty()) {
        problems.push_back("listing:\n" + list.out);
    }
    return run;
}

class RandomTrees : public ::testing::TestWithParam<int> {};

TEST_P(RandomTrees, ListingIsWhatTheCutDoes) {
    // Giving files to another user and running commands as that user both need root.
    if (!runsAsRoot()) {
        GTEST_SKIP() << "needs root: half the trees are given to another user and run as that user";
    }
    for (int tree = 0; tree < kTreesPerShard; ++tree) {
        // Shard 2, tree 5 gets kSeed + 85.
        const std::uint32_t seed =
            kSeed + static_cast<std::uint32_t>(GetParam() * kTreesPerShard + tree);
        const bool asUser = tree % 2 == 1;
        const TreeRun run = runTree(seed, asUser);
        if (run.problems.empty()) {
            continue;
        }
        std::string args;
        for (const std::string& arg : run.args) {
            args += " " + arg;
        }
        std::string problems;
        for (const std::string& problem : run.problems) {
            problems += problem + "\n";
        }
        // FAIL returns from the test, so a shard stops at its first bad tree. The seed and user
        // shown are what runTree needs to make it again.
        FAIL() << "tree of seed " << seed << (asUser ? " as nobody" : " as root") << ": "
               << run.made << "\nvantok" << args << "\n"
               << problems;
    }
}

// Range leaves out its end, so the shards are 0 to 7, each a test that can be run alone.
INSTANTIATE_TEST_SUITE_P(Seeded, RandomTrees, ::testing::Range(0, kShards));

}  // namespace
}  // namespace vantok::testing
