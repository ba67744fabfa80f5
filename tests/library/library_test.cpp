// A program of its own on the library's public face: it includes
// vantok/vantok.h and nothing else of the project's sources, and links
// vantok::vantok alone.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/container.h"
#include "support/files.h"
#include "support/in_process.h"
#include "support/temp_dir.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

namespace {

using vantok::testing::KeptStreams;
using vantok::testing::makeContainer;
using vantok::testing::risingEnds;
using vantok::testing::slice;

// The container is 800 bytes long but its last piece ends at 700, so the checks below can tell the
// whole container from the part its pieces cover.
TEST(LibraryTest, CutsListsAndJoinsInMemory) {
    const std::string container = makeContainer(risingEnds(700), 800);
    // The base name ends at the first dot, not the last: d/a.b.bin gives d/a.000 and on, not
    // d/a.b.000.
    const vantok::CutInMemory cut = vantok::cutInMemory("d/a.b.bin", container, container.size());
    EXPECT_FALSE(cut.line);
    ASSERT_EQ(cut.files.size(), vantok::kPieceCount);
    // These are views, so whatever they point into has to stay alive until the last join below.
    std::array<std::string_view, vantok::kPieceCount> pieces;
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        EXPECT_EQ(cut.files[k].first, vantok::pieceName("d/a", k));
        EXPECT_EQ(cut.files[k].second, slice(container, k));
        pieces[k] = cut.files[k].second;
    }
    // The join gives back 700 bytes, not 800: the last 100 belong to no piece.
    EXPECT_EQ(vantok::joinInMemory("d/a", pieces), container.substr(0, 700));

    const std::string record = vantok::listInMemory("d/a.b.bin", container, container.size());
    // The prefix is compared as text, so the order of the JSON keys counts here as well as their
    // values.
    EXPECT_TRUE(
        record.starts_with(R"({"file":"d/a.b.bin","size":800,"outcome":"cut","line":null,)"))
        << record;
    EXPECT_NE(record.find(R"("unused":100)"), std::string::npos) << record;

    // A file too short to cut is reported through line, with no pieces and nothing thrown; the
    // join further down reports by throwing.
    const vantok::CutInMemory tooShort = vantok::cutInMemory("s.bin", "x", 1);
    EXPECT_EQ(tooShort.line, "length too short!");
    EXPECT_TRUE(tooShort.files.empty());
    // Piece 0 alone is swapped, for 5 bytes where the offset table takes 48. The other 23 pieces
    // are the ones that joined above, so the refusal comes from this one.
    pieces[0] = "short";
    try {
        vantok::joinInMemory("d/a", pieces);
        ADD_FAILURE() << "joined a piece 0 shorter than the table";
    } catch (const vantok::Error& error) {
        EXPECT_EQ(error.displayText(),
                  "piece 0 (d/a.000) holds 5 bytes, fewer than the 48 of the offset table");
    }
}

// A later file of a run that an earlier file's piece lands on is read as
// that piece, whatever it held and whatever size it was handed over with,
// by the cut as by the dry run.
TEST(LibraryTest, RunsInMemoryReadALaterFileAsAnEarlierFilesPiece) {
    const std::string container = makeContainer(risingEnds(300), 300);
    const std::string other = makeContainer(risingEnds(700), 800);
    // The piece 3 of a.bin is named a.003, like the second file. That file's own 800 bytes are a
    // container in good order, so the failure expected below shows that they were replaced.
    const std::array<vantok::MemoryFile, 2> files = {
        vantok::MemoryFile{"a.bin", container, container.size()},
        vantok::MemoryFile{"a.003", other, other.size()}};
    const std::vector<vantok::CutInMemory> cuts = vantok::cutInMemory(files);
    ASSERT_EQ(cuts.size(), 2U);
    EXPECT_EQ(cuts[0].files.size(), vantok::kPieceCount);
    EXPECT_EQ(cuts[1].line, "length too short!");
    EXPECT_TRUE(cuts[1].files.empty());
    const std::vector<vantok::Listing> listings = vantok::listInMemory(files);
    ASSERT_EQ(listings.size(), 2U);
    EXPECT_EQ(listings[1].line, "length too short!");
    // The size is that of the piece, not the 800 handed over with the file.
    EXPECT_EQ(listings[1].reportedSize, slice(container, 3).size());
}

// With a longest name, the runs in memory fail where a file system that
// holds names of that many bytes fails: the cut on the first piece file
// whose name is longer, the dry run predicting it; a name that fits, and
// any name without a limit, is cut whole. A piece name's last part counts,
// not its folder.
TEST(LibraryTest, RunsInMemoryHoldNamesUpToTheLongestGiven) {
    const std::string container = makeContainer(risingEnds(300), 300);
    struct Case {
        std::string file;
        // The limit in bytes on the last part of a name; 0 sets none.
        std::size_t longest;
        bool fits;
    };
    const std::string fits(251, 'a');    // pieces of 255 bytes
    const std::string passes(252, 'a');  // of 256
    // With the folder, the piece paths are 2 + 251 + 4 = 257 bytes long and still fit a limit of
    // 255, since only the 255 bytes after the slash count.
    for (const Case& c : {Case{fits + ".b", 255, true}, Case{passes + ".b", 255, false},
                          Case{passes + ".b", 0, true}, Case{"d/" + fits + ".b", 255, true},
                          Case{"d/" + passes + ".b", 255, false}}) {
        // The length stands in for a name of some 250 letters. 254 comes up twice, once with the
        // limit of 255 and once with none.
        SCOPED_TRACE(c.file.size());
        const std::array<vantok::MemoryFile, 1> files = {
            vantok::MemoryFile{c.file, container, container.size()}};
        // front() refers into a vector that is gone at the end of the statement, so the element is
        // copied; a reference to it would dangle.
        const vantok::CutInMemory cut = vantok::cutInMemory(files, c.longest).front();
        const vantok::Listing listing = vantok::listInMemory(files, c.longest).front();
        // This holds for both kinds of case: no line from either when the name fits, the same
        // message from both when it doesn't.
        EXPECT_EQ(cut.line, listing.line);
        if (c.fits) {
            EXPECT_FALSE(cut.line);
            EXPECT_EQ(cut.files.size(), vantok::kPieceCount);
            EXPECT_EQ(listing.outcome, vantok::Listing::Outcome::kCut);
            continue;
        }
        // Taking off the two characters of ".b" leaves the base name of the pieces.
        const std::string first = vantok::pieceName(c.file.substr(0, c.file.size() - 2), 0);
        EXPECT_EQ(cut.line, "catch Cannot open or create file '" + first + "'");
        EXPECT_TRUE(cut.files.empty());
        EXPECT_EQ(listing.outcome, vantok::Listing::Outcome::kFails);
        ASSERT_EQ(listing.pieces.size(), vantok::kPieceCount);
        // The run ends at the first refusal: piece 0 could not be created and piece 1 was not
        // tried, though the listing still has an entry for each of the 24.
        EXPECT_EQ(listing.pieces[0].fate, vantok::PieceListing::Fate::kNotCreated);
        EXPECT_EQ(listing.pieces[1].fate, vantok::PieceListing::Fate::kNotReached);
    }
}

TEST(LibraryTest, RunsOnTheSystemsFilesWithItsOwnConsole) {
    const vantok::testing::TempDir dir;
    const std::string container = makeContainer(risingEnds(300), 300);
    vantok::testing::writeFile(dir / "c.bin", container);
    const std::string name = (dir / "c.bin").string();
    const std::string missing = (dir / "none.bin").string();
    const std::unique_ptr<vantok::Host> host = vantok::makeSystemHost();

    KeptStreams listed;
    vantok::Console listConsole(listed);
    const std::vector<std::string> files = {name, missing};
    // The result is 1 because one of the two files is missing, even though the other can be cut.
    EXPECT_EQ(vantok::printListings(*host, listConsole, files, true), 1);
    listConsole.flushOutput();
    // The path goes into the expected JSON as it is, which relies on the temporary folder's name
    // having no character that JSON escapes.
    EXPECT_NE(listed.out.find(R"("outcome":"fails","line":"catch )" + missing +
                              ": No such file or directory\""),
              std::string::npos)
        << listed.out;

    KeptStreams cut;
    vantok::Console cutConsole(cut);
    const std::vector<std::string> args = {"vantok", name, missing};
    vantok::runArguments(*host, cutConsole, args);
    cutConsole.flushOutput();
    // The file that was cut prints nothing, and the line for the missing one goes to standard
    // output, not to the error stream.
    EXPECT_EQ(cut.out, "catch " + missing + ": No such file or directory\n");
    EXPECT_EQ(cut.err, "");
    // The suffix is the piece number in hexadecimal: 23 is 0x17, hence .017.
    EXPECT_EQ(vantok::testing::readFile(dir / "c.017"), slice(container, 23));

    KeptStreams joined;
    vantok::Console joinConsole(joined);
    vantok::joinFiles(*host, joinConsole, (dir / "c").string(), (dir / "j.bin").string(), false);
    // Here the table ends at byte 300, the container's full length, so no tail is lost and the
    // join equals the original.
    EXPECT_EQ(vantok::testing::readFile(dir / "j.bin"), container);
    try {
        vantok::joinFiles(*host, joinConsole, (dir / "c").string(), (dir / "j.bin").string(),
                          false);
        ADD_FAILURE() << "replaced an existing output";
    } catch (const vantok::Exception& error) {
        EXPECT_EQ(error.displayText(),
                  (dir / "j.bin").string() + " already exists (--force replaces it)");
    }
}

// A join's refusals as values: the file, the reason after its name and the
// error number, on hosts that share error texts loaded once.
TEST(LibraryTest, JoinRefusalsCarryTheirFileReasonAndErrorNumber) {
    const vantok::testing::TempDir dir;
    const std::string container = makeContainer(risingEnds(300), 300);
    vantok::testing::writeFile(dir / "c.bin", container);
    const std::shared_ptr<const vantok::SystemErrorTexts> texts = vantok::loadSystemErrorTexts();
    KeptStreams streams;
    vantok::Console console(streams);
    const std::vector<std::string> args = {"vantok", (dir / "c.bin").string()};
    // This cut makes the pieces that the joins below read. Its host is a temporary, gone after
    // this statement; the console lives on because it is built on streams, not on the host.
    vantok::runArguments(*vantok::makeSystemHost(nullptr, texts), console, args);
    vantok::testing::writeFile(dir / "j.bin", "old");
    std::filesystem::create_directory(dir / "folder");
    const std::string piece = (dir / "c.007").string();

    struct Refusal {
        std::string output;
        bool mayReplace;
        std::string file;
        std::string reason;  // empty: OutputExistsError
        std::uint32_t code;
    };
    const std::string folder = (dir / "folder").string();
    const std::string existing = (dir / "j.bin").string();
    // The first row allows replacing and is refused all the same, since a folder is no regular
    // file to replace. The second is refused because j.bin exists and replacing is not allowed.
    const Refusal refusals[] = {
        {folder, true, folder, "not a regular file (a directory)", EISDIR},
        {existing, false, existing, "", EEXIST},
    };
    for (const Refusal& refusal : refusals) {
        try {
            vantok::joinFiles(*vantok::makeSystemHost(nullptr, texts), console,
                              (dir / "c").string(), refusal.output, refusal.mayReplace);
            ADD_FAILURE() << refusal.output << " taken";
        } catch (const vantok::OutputExistsError& error) {
            // Reaching this handler is right only for the row with an empty reason; the folder's
            // row would fail on this check.
            EXPECT_EQ(refusal.reason, "");
            EXPECT_EQ(error.file(), refusal.file);
            EXPECT_EQ(error.errorCode(), refusal.code);
        } catch (const vantok::FileException& error) {
            EXPECT_EQ(error.file(), refusal.file);
            EXPECT_EQ(error.reason(), refusal.reason);
            EXPECT_EQ(error.errorCode(), refusal.code);
        }
    }
    // Removed only after the loop, so that no refusal there can come from a missing piece. out.bin
    // does not exist yet, which leaves piece 7 as the one cause.
    std::filesystem::remove(piece);
    try {
        vantok::joinFiles(*vantok::makeSystemHost(nullptr, texts), console, (dir / "c").string(),
                          (dir / "out.bin").string(), false);
        ADD_FAILURE() << "joined without piece 7";
    } catch (const vantok::FileException& error) {
        EXPECT_EQ(error.file(), piece);
        EXPECT_EQ(error.reason(), "No such file or directory");
        EXPECT_EQ(error.errorCode(), static_cast<std::uint32_t>(ENOENT));
        EXPECT_EQ(error.msg(), piece + ": No such file or directory");
    }
}

// An observer that keeps every file's outcome.
class KeptOutcomes final : public vantok::CutObserver {
public:
    Next fileDone(const vantok::CutOutcome& outcome) noexcept override {
        // The outcome is copied, so it can still be read once the run is over.
        outcomes.push_back(outcome);
        return Next::kGoOn;
    }
    std::vector<vantok::CutOutcome> outcomes;
};

// Each file's outcome and, where the system refused it, its error number,
// alike in a cut and in a dry run.
TEST(LibraryTest, EachFilesOutcomeCarriesTheSystemsErrorNumber) {
    const vantok::testing::TempDir dir;
    vantok::testing::writeFile(dir / "c.bin", makeContainer(risingEnds(300), 300));
    vantok::testing::writeFile(dir / "s.bin", "short");
    struct Case {
        std::string name;
        vantok::Listing::Outcome outcome;
        std::size_t written;
        // 0 where the system refused nothing. That includes a file that is too short, which can be
        // opened and read but not cut.
        std::uint32_t code;
    };
    const std::vector<Case> cases = {
        {(dir / "c.bin").string(), vantok::Listing::Outcome::kCut, vantok::kPieceCount, 0},
        {(dir / "s.bin").string(), vantok::Listing::Outcome::kTooShort, 0, 0},
        {(dir / "none.bin").string(), vantok::Listing::Outcome::kFails, 0,
         static_cast<std::uint32_t>(ENOENT)},
        {(dir / "none" / "a.bin").string(), vantok::Listing::Outcome::kFails, 0,
         static_cast<std::uint32_t>(ENOENT)},
    };
    std::vector<std::string> files;
    for (const Case& one : cases) {
        files.push_back(one.name);
    }
    const std::unique_ptr<vantok::Host> host = vantok::makeSystemHost();
    // The dry run is drawn one listing at a time and finished before the cut begins, so it sees
    // the folder without any pieces.
    vantok::ListingRun run(*host, files);
    std::vector<vantok::Listing> listings;
    while (!run.done()) {
        listings.push_back(run.next());
    }
    KeptStreams streams;
    vantok::Console console(streams);
    KeptOutcomes kept;
    // The first argument is the program's name and yields no outcome, so outcomes and cases line
    // up from index 0.
    std::vector<std::string> args = {"vantok"};
    args.insert(args.end(), files.begin(), files.end());
    vantok::runArguments(*host, console, args, &kept);
    // Both sizes are fatal checks, because the loop below indexes the two vectors by the position
    // of the case.
    ASSERT_EQ(listings.size(), cases.size());
    ASSERT_EQ(kept.outcomes.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        EXPECT_EQ(listings[k].outcome, cases[k].outcome);
        EXPECT_EQ(listings[k].errorCode, cases[k].code);
        EXPECT_EQ(kept.outcomes[k].outcome, cases[k].outcome);
        EXPECT_EQ(kept.outcomes[k].piecesWritten, cases[k].written);
        EXPECT_EQ(kept.outcomes[k].errorCode, cases[k].code);
        EXPECT_EQ(kept.outcomes[k].line, listings[k].line);
    }
}

// An observer that stops the run after its first file.
class FirstFileOnly final : public vantok::CutObserver {
public:
    Next fileDone(const vantok::CutOutcome& /*outcome*/) noexcept override {
        ++told;
        return Next::kStop;
    }
    int told = 0;
};

TEST(LibraryTest, ACutStopsAfterTheFileItsObserverStopsAt) {
    vantok::MemoryHost host;
    // The file that cannot be cut comes first and the good one second: if the run went on, the
    // pieces of b.bin would show up among the opened outputs.
    host.putFile("a.bin", "short");
    host.putFile("b.bin", makeContainer(risingEnds(300), 300));
    KeptStreams streams;
    vantok::Console console(streams);
    FirstFileOnly observer;
    const std::vector<std::string> args = {"vantok", "a.bin", "b.bin"};
    vantok::runArguments(host, console, args, &observer);
    console.flushOutput();
    EXPECT_EQ(observer.told, 1);
    // The first file's line is printed even though the observer stops the run there.
    EXPECT_EQ(streams.out, "length too short!\n");
    EXPECT_TRUE(host.openedOutputs().empty());
}

}  // namespace
