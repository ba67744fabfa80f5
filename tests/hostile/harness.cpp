// The run of a row and the invariants every run is held to.
#include "hostile/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "hostile/transcript.h"
#include "support/clean_line.h"
#include "support/file_kinds.h"
#include "support/listing_replay.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

namespace vantok::testing::hostile {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Snapshot = std::map<std::string, std::string>;

namespace {

constexpr std::chrono::milliseconds kTimeOut = 10s;
// Peak resident memory of one run of an unsanitized binary, its own from
// exec to exit: about 1.5 MiB whatever the files are.
constexpr long kPeakBoundKiB = 4 * 1024;

// The switch has no default, so that a compiler can warn when a new Tool is not handled. The empty
// string after it is for a value outside the enumerators.
std::string binaryOf(Tool tool) {
    switch (tool) {
        case Tool::kCut:
            return vantokBinary();
        case Tool::kList:
            return listBinary();
        case Tool::kJoin:
            return joinBinary();
    }
    return "";
}

std::string commandName(Tool tool) { return fs::path(binaryOf(tool)).filename(); }

// vantok-list always gives JSON, and every argument is a file name.
std::vector<std::string> listArguments(const std::vector<std::string>& files,
                                       const std::vector<std::string>& options = {}) {
    // The options must come before "--"; after it, a file name that begins with a dash is still
    // taken as a name.
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), options.begin(), options.end());
    args.emplace_back("--");
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// Bytes as C escapes, for messages that must stay readable.
std::string visible(const std::string& bytes, std::size_t limit = 200) {
    // The limit counts bytes before escaping, so the text shown can be longer. A backslash is
    // escaped too, as \x5c, which keeps a real escape apart from the same characters in the data.
    // A newline is shown as \n and also breaks the line.
    static const char* const kDigits = "0123456789abcdef";
    std::string shown;
    for (const char c : bytes.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n\n";
        } else if (byte < 0x20 || byte >= 0x7F || c == '\\') {
            shown += {'\\', 'x', kDigits[byte >> 4U], kDigits[byte & 0xFU]};
        } else {
            shown += c;
        }
    }
    return bytes.size() > limit ? shown + "... (" + std::to_string(bytes.size()) + " bytes)"
                                : shown;
}

// Keeps a missing file apart from an empty one, which reads "0 bytes: ".
std::string describe(const std::optional<std::string>& entry) {
    return entry ? std::to_string(entry->size()) + " bytes: " + visible(*entry, 60) : "absent";
}

bool isSpecial(const std::string& entry) {
    return entry == "<fifo>" || entry == "<device>" || entry == "<socket>";
}

// It ended by itself, not by a signal, and without the C++ run time's
// last words.
void expectEndedByItself(const RunResult& r) {
    EXPECT_FALSE(r.timedOut) << "hung: killed after " << kTimeOut.count() << " ms";
    // A run that whyNotStarted accounts for is excused from the checks of its start and signal,
    // but not from the time limit or the check for "terminate called".
    if (!whyNotStarted(r)) {
        EXPECT_EQ(r.startFailure, "") << "the runner could not start it";
        EXPECT_EQ(r.signal, 0) << "ended by a signal";
    }
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << visible(r.err);
}

// Standard error holds at most one line: vantok's last-resort "Error: "
// line, or a companion's own line, escaped; or the start's own text.
void expectOneCleanErrorLine(Tool tool, const RunResult& r) {
    if (r.err.empty() || r.err == kStartOutOfMemory || whyNotStarted(r)) {
        return;
    }
    // One comparison checks two things: the first newline is the last byte, so there is no second
    // line, and the line is ended. Text without a newline gives npos and fails. The early return
    // has ruled out empty text, so size() - 1 cannot wrap.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << visible(r.err);
    const std::string own = commandName(tool) + ": ";
    const bool lastResort = r.err.rfind("Error: ", 0) == 0;
    // A prefix with the command's own name is accepted from vantok-list and vantok-join, but not
    // from vantok, whose one permitted start is "Error: ".
    EXPECT_TRUE(lastResort || (tool != Tool::kCut && r.err.rfind(own, 0) == 0)) << visible(r.err);
    if (tool != Tool::kCut) {
        EXPECT_TRUE(isCleanLine(r.err)) << "a raw control or invalid byte: " << visible(r.err);
    }
}

// Builds the folder that should be there by applying the changes to the snapshot from before the
// run, then compares it with the one found. A file that no change names must therefore keep its
// bytes.
void expectFiles(const Snapshot& before, const Snapshot& after, const Files& files,
                 const std::vector<Change>& next) {
    Snapshot expected = before;
    std::vector<Change> changes = files.changes;
    // The further container's pieces are applied last, so they win over an earlier change to the
    // same name.
    if (files.nextCut) {
        changes.insert(changes.end(), next.begin(), next.end());
    }
    for (const Change& change : changes) {
        if (change.bytes) {
            expected[change.name] = *change.bytes;
        } else {
            expected.erase(change.name);
        }
    }
    // The pattern must match the whole name, not a part of it. A matching name is left out of the
    // comparison altogether, whether the file appeared, vanished or changed.
    const std::optional<std::regex> unforeseen =
        files.mayChange.empty() ? std::nullopt : std::optional(std::regex(files.mayChange));
    // Names from both sides are gathered, so that a file that is missing and a file that nobody
    // expected are both reported.
    std::set<std::string> names;
    for (const Snapshot* side : std::initializer_list<const Snapshot*>{&expected, &after}) {
        for (const auto& entry : *side) {
            names.insert(entry.first);
        }
    }
    for (const std::string& name : names) {
        if (unforeseen && std::regex_match(name, *unforeseen)) {
            continue;
        }
        const auto wanted = expected.find(name);
        const auto found = after.find(name);
        const std::optional<std::string> want =
            wanted == expected.end() ? std::nullopt : std::optional(wanted->second);
        const std::optional<std::string> got =
            found == after.end() ? std::nullopt : std::optional(found->second);
        EXPECT_TRUE(want == got) << visible(name, 80) << ": expected " << describe(want)
                                 << ", found " << describe(got);
    }
}

// No temporary file anywhere, and every special file still of its kind.
void expectNothingBesideAndNothingReplaced(const Snapshot& before, const Snapshot& after) {
    for (const auto& [name, entry] : after) {
        EXPECT_EQ(fs::path(name).filename().string().rfind(".vantok-", 0), std::string::npos)
            << "left beside: " << visible(name);
    }
    for (const auto& [name, entry] : before) {
        if (isSpecial(entry)) {
            const auto found = after.find(name);
            EXPECT_TRUE(found != after.end() && found->second == entry)
                << visible(name) << " was " << entry << ", is "
                << (found == after.end() ? "gone" : describe(found->second));
        }
    }
}

// A sanitizer's own memory would swamp the bound, so sanitized builds are not measured.
void expectMemoryBound(const RunResult& r) {
    if (!sanitizedBuild() && !whyNotStarted(r)) {
        EXPECT_LT(r.peakKiB, kPeakBoundKiB) << "peak resident memory, KiB";
    }
}

// vantok-list, run on the same arguments, foresaw vantok's lines, wrote no
// file and said so in its status.
void expectForeseen(const RunResult& listed, const RunResult& cut) {
    SCOPED_TRACE("vantok-list on the same arguments");
    expectEndedByItself(listed);
    EXPECT_EQ(listed.err, "") << visible(listed.err);
    const std::string foreseen = predictedLines(listed.out);
    // The listing's status must be 1 as soon as it foresees a line from vantok, and 0 when it
    // foresees none.
    EXPECT_EQ(listed.exitStatus, foreseen.empty() ? 0 : 1);
    expectMemoryBound(listed);
    EXPECT_EQ(foreseen, cut.out) << "foreseen:\n"
                                 << visible(foreseen) << "\nvantok printed:\n"
                                 << visible(cut.out);
}

// vantok wrote the pieces the listing says with their bytes, left its
// failing piece empty and changed nothing else.
void expectWrittenAsListed(const RunResult& listed, const std::vector<std::string>& files,
                           const fs::path& folder, const fs::path& root, const Snapshot& before,
                           const Snapshot& after, const HardLinks& links) {
    const Replay replay = replayListing(listed.out, files, folder, root, before, links);
    for (const std::string& difference : differencesFromReplay(replay, before, after)) {
        ADD_FAILURE() << "not as listed: " << visible(difference);
    }
}

// What the listing cannot foresee, it marks.
void expectMarked(const RunResult& listed, const Unforeseen& unforeseen) {
    SCOPED_TRACE(std::string("unforeseen: ") + unforeseen.why);
    if (!unforeseen.piece.empty()) {
        EXPECT_TRUE(marksUncertain(listed.out, unforeseen.piece))
            << unforeseen.piece << " is not marked uncertain in:\n"
            << visible(listed.out, 2000);
    }
}

// A mount this machine cannot make, as the runner reports it.
std::optional<std::string> missingFacility(const RunResult& r) {
    // The runner's message is matched by how it begins. Other start failures are not excused here
    // and go on to the checks.
    if (r.startFailure.rfind("mount an overlay on ", 0) == 0) {
        return "no overlay file system can be mounted here: " + r.startFailure;
    }
    return std::nullopt;
}

// The listing ends with the sound container after the arguments, as cut.
void expectListedLast(const RunResult& listed, const std::string& next) {
    const auto entries = listingEntries(listed.out);
    // The two ASSERTs leave this helper before back() is called on an empty list or an entry
    // without a value is read.
    ASSERT_FALSE(entries.empty()) << "no listing";
    ASSERT_TRUE(entries.back().has_value()) << "last line not JSON";
    EXPECT_EQ(entries.back()->value("file", ""), next);
    EXPECT_EQ(entries.back()->value("outcome", ""), "cut");
}

// Cuts at the first dot of the whole path, so "mine/n.bin" gives "mine/n". The folders in a row's
// .next must have no dot in their names; a name without a dot comes back whole.
std::string baseOf(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

// Sets up a fresh folder, takes a snapshot, runs the tool and holds the result to the row's
// outcomes and to the invariants above. For a cut, vantok-list runs first on the same arguments
// and the untouched folder, and its forecast is then checked against what vantok did. Rows that
// need root are skipped before anything is created.
void runRow(const Row& row) {
    if (sanitizedBuild() && row.notForSanitized != nullptr) {
        GTEST_SKIP() << row.notForSanitized;
    }
    if (!runsAsRoot() && row.when.user) {
        GTEST_SKIP() << "needs root: the run as another user";
    }
    if (!runsAsRoot() && !row.when.mounts.empty()) {
        GTEST_SKIP() << "needs root: mounts in a mount namespace of the run's own";
    }
    if (!runsAsRoot() && row.needsRoot != nullptr) {
        GTEST_SKIP() << "needs root: " << row.needsRoot;
    }
    const TempDir dir;
    // The destructor calls undoSteps() on each way out, the skips and early returns included. It
    // is declared after dir and so destroyed before it, while the folder still exists.
    const struct Undo {
        Undo() = default;
        Undo(const Undo&) = delete;
        Undo& operator=(const Undo&) = delete;
        ~Undo() { undoSteps(); }
    } undo;
    if (row.when.user) {
        // Lets the other user pass through the temporary folder to the files of the row, without
        // the right to write in it.
        setMode(dir.path(), 0755);
    }
    for (const Step& step : row.setUp) {
        try {
            step(dir.path());
        } catch (const NeedsRoot& why) {
            GTEST_SKIP() << why.what();
        }
        // A skip or fatal failure inside a step returns from that step alone, so it has to be
        // looked for here, or the run would go on with half a set-up.
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    std::vector<std::string> files = row.args;
    std::vector<Change> nextPieces;
    const bool withNext = row.tool != Tool::kJoin && !row.next.empty();
    // Written after the steps, since its folder may be one they make. A sound container as the
    // last argument shows whether the tool goes on after trouble with the ones before it.
    if (withNext) {
        writeFile(dir / row.next, kSound);
        files.push_back(row.next);
        if (row.tool == Tool::kCut) {
            nextPieces = piecesOf(baseOf(row.next), kSound);
        }
    }
    RunOptions options = row.when;
    // The tool may start in a subfolder, but the snapshots and the race work from the top of the
    // temporary folder.
    options.directory = row.when.directory.empty() ? dir.path() : dir.path() / row.when.directory;
    options.timeout = kTimeOut;
    options.watchStart = true;
    if (row.race) {
        // The callback holds references to row and dir, both of which outlive the runs below.
        options.beforeOpen =
            BeforeOpen{row.race->name, [&row, &dir] { row.race->change(dir.path()); }};
    }
    // After each run, the folder as the race found it.
    const auto runRace = [&](const std::string& binary, const std::vector<std::string>& args) {
        RunResult result = runCommand(binary, args, options);
        // Without this, vantok would start from the folder as the race left it after vantok-list,
        // and the two runs could not be compared.
        if (row.race) {
            row.race->undo(dir.path());
        }
        return result;
    };
    // Taken after the set-up and the further container, and before either run, so that what
    // differs later is the tools' doing or the race's.
    const Snapshot before = snapshot(dir.path());
    const HardLinks links = hardLinksIn(dir.path());

    std::optional<RunResult> listed;
    if (row.tool == Tool::kCut) {
        listed = runRace(listBinary(), listArguments(files));
        EXPECT_TRUE(snapshot(dir.path()) == before) << "vantok-list changed the folder";
        if (const auto missing = missingFacility(*listed)) {
            GTEST_SKIP() << *missing;
        }
    }
    const RunResult result =
        runRace(binaryOf(row.tool),
                row.tool == Tool::kList ? listArguments(files, row.listOptions) : files);
    if (const auto missing = missingFacility(result)) {
        GTEST_SKIP() << *missing;
    }
    Snapshot after = snapshot(dir.path());
    // Adds the files that the runner reports from the run's own mounts. insert() keeps an entry
    // that is already there, so a name seen in both places keeps the bytes from the folder.
    after.insert(result.mountedFiles.begin(), result.mountedFiles.end());

    expectEndedByItself(result);
    expectOneCleanErrorLine(row.tool, result);
    const std::string transcript = transcriptOf(row.tool, result);
    // The first outcome whose transcript matches decides which files are expected, so a narrow
    // outcome must stand before a pattern that would match it too.
    const Outcome* outcome = nullptr;
    for (const Outcome& candidate : row.outcomes) {
        if (matches(candidate.transcript, transcript)) {
            outcome = &candidate;
            break;
        }
    }
    if (outcome == nullptr) {
        std::string wanted;
        for (const Outcome& candidate : row.outcomes) {
            wanted += (candidate.transcript.pattern ? "pattern:\n" : "exactly:\n") +
                      visible(candidate.transcript.text, 400) + "\n";
        }
        ADD_FAILURE() << "ended as:\n"
                      << visible(transcript, 400) << "\nexpected one of:\n"
                      << wanted;
    } else {
        expectFiles(before, after, outcome->files, nextPieces);
        if (row.tool == Tool::kList && withNext && outcome->files.nextCut) {
            expectListedLast(result, row.next);
        }
    }
    // Held even when no outcome matched, so that a run with an unexpected ending still reports
    // stray or replaced files.
    expectNothingBesideAndNothingReplaced(before, after);
    expectMemoryBound(result);
    // Where the row says that the listing cannot foresee the run, the mark is checked instead of
    // the forecast. A run that did not start is compared with neither, because it had no chance to
    // do what was listed.
    if (listed && row.unforeseen) {
        expectMarked(*listed, *row.unforeseen);
    } else if (listed && !whyNotStarted(result)) {
        expectForeseen(*listed, result);
        expectWrittenAsListed(*listed, files, options.directory, dir.path(), before, after, links);
    }
}

}  // namespace vantok::testing::hostile
