// The rows of the hostile-conditions table and the run that holds each to
// the same invariants: it ends by itself, within the time-out and not by a
// signal, with its documented status; each failure is one line on its
// stream; a join's OUTPUT is old or new, byte for byte; nothing is left
// beside it; no special file is replaced; the sound container named after
// the hostile one is still cut; memory stays within its bound; and where
// vantok cuts, vantok-list run first on the same arguments foresees what it
// prints and writes, or marks as uncertain what it cannot foresee.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/container.h"
#include "support/run_tool.h"

namespace vantok::testing::hostile {

// The containers of the rows: a small one, and one whose last piece is
// 59,741 bytes long.
inline const std::string kSound = makeContainer(risingEnds(300), 300);
inline const std::string kBig = makeContainer(risingEnds(60000), 60000);

enum class Tool { kCut, kList, kJoin };

// ---------------------------------------------------------------------------
// The folder a row sets up: steps, each making one file of one kind, by
// its name in the test's folder.

using Step = std::function<void(const std::filesystem::path& dir)>;

Step file(const std::string& name, const std::string& bytes);
Step folder(const std::string& name);
Step filledFolder(const std::string& name);
Step fifo(const std::string& name);
// A FIFO that a process of its own opens for writing, writes bytes to
// once a reader opens it, and closes; the process is ended with the row.
Step fifoWrittenOnce(const std::string& name, const std::string& bytes);
// A file of size zero bytes that takes no room (a hole).
Step sparseFile(const std::string& name, std::uintmax_t size);
Step device(const std::string& name, unsigned minor = 3);
Step socketFile(const std::string& name);
Step link(const std::string& name, const std::string& target);
Step hardLink(const std::string& name, const std::string& existing);
Step removed(const std::string& name);
Step mode(const std::string& name, mode_t bits);
Step owner(const std::string& name, uid_t user);
// The file flags (FS_APPEND_FL, FS_IMMUTABLE_FL) added to name's, and taken
// off again once the row's runs are over; the row is skipped where the file
// system takes no flags.
Step flagged(const std::string& name, int flags);
// A file system that takes file flags (tmpfs, or an ext4 image) mounted at
// the folder name in the test's own mount namespace until the row's runs
// are over, so that flagged() never flags the machine's own file system;
// the row is skipped where none can be mounted.
Step flagTakingFileSystem(const std::string& name);
// A program copied to name and running from it until the row's runs are over.
Step running(const std::string& name);
// Undoes what the steps left for the end of the row (running programs,
// file flags), latest first.
void undoSteps();
// The 24 pieces vantok cuts container into, under base.
Step pieces(const std::string& base, const std::string& container);

// A race staged exactly (RunOptions::beforeOpen): once the command asks to
// open name, change is made in the row's folder while the command waits;
// undo puts the folder back after each run, so that vantok-list, run
// first, meets the same race as vantok.
struct Race {
    std::string name;
    Step change;
    Step undo;
};
// name, moved aside for what with makes in its place the moment the
// command opens it (after its size query), and put back after the run.
Race swappedWhenOpened(const std::string& name, const Step& with);

// ---------------------------------------------------------------------------
// How a run ends, as one text: "status N" (or "not started (why)", "hung",
// "signal N"), then every line it wrote: "stdout: LINE", "stderr: LINE",
// and for vantok-list, which is always run with --json, "predicts: LINE"
// for each line its listing says vantok prints. A line without its line
// end is followed by " (no line end)". A row's outcomes are this text,
// exact or as a pattern.

struct Text {
    std::string text;
    bool pattern = false;
};

Text exactly(const std::string& text);
Text matching(const std::string& pattern);

// text's lines, each as "STREAM: LINE".
std::string linesOf(const std::string& stream, const std::string& text);

Text says(int status, const std::string& stream, const std::string& line);
Text cutSays(const std::string& line);
Text joinRefuses(const std::string& message);
inline const Text kSilent = exactly("status 0\n");

// ---------------------------------------------------------------------------
// The files a run leaves: the folder as it was before, with these changes.
// A tmpfs mounted inside the folder for the run is seen as the run left it.

struct Change {
    std::string name;
    std::optional<std::string> bytes;  // as snapshot() shows it; nothing: removed
};

struct Files {
    std::vector<Change> changes;
    std::string mayChange;  // a pattern of names whose state is not foreseen
    bool nextCut = true;    // the sound container after the arguments is cut
};

std::vector<Change> piecesOf(const std::string& base, const std::string& container,
                             std::size_t first = 0, std::size_t last = 24);
std::vector<Change> becomes(const std::string& name, const std::string& bytes);
Files changed(std::initializer_list<std::vector<Change>> groups);
inline const Files kUnchanged{};

// The container vantok-join builds from kSound's pieces with piece k
// replaced by bytes.
std::string joinedWithPiece(std::size_t k, const std::string& bytes);

// ---------------------------------------------------------------------------
// A row.

// What vantok-list, run first on the same arguments under the same
// conditions, cannot foresee of vantok's run, and why.
struct Unforeseen {
    const char* why = nullptr;
    // The piece its listing marks "uncertain" for it; empty where the
    // condition is one that no listing can mark.
    std::string piece;
};

// One way the run may end: its transcript and the files it leaves.
struct Outcome {
    Text transcript;
    Files files;
};

struct Row {
    std::string name;
    Tool tool;
    std::vector<Step> setUp;
    std::vector<std::string> args;
    // vantok-list's options besides --json, before "--" and the arguments;
    // with --files0-from=F, the row's next must be "" and its args empty.
    std::vector<std::string> listOptions;
    // Limits, mounts, user, umask, standard output; its directory, if any,
    // is the folder under the row's folder that the commands run in.
    RunOptions when;
    std::vector<Outcome> outcomes;  // the run must end as one of them
    // Where vantok cuts, vantok-list runs first on the same arguments under
    // the same conditions and foresees its lines, the pieces it writes with
    // their bytes and the piece it leaves empty, unless the row says why it
    // cannot.
    std::optional<Unforeseen> unforeseen;
    // A sound container written after the set-up and named after the
    // arguments of vantok and vantok-list; "" for none.
    std::string next = "n.bin";
    // Why the row cannot apply to a sanitized binary, if it cannot.
    const char* notForSanitized = nullptr;
    // What the row needs root for, beyond a run as another user or mounts,
    // which need it anyway; skipped without it.
    const char* needsRoot = nullptr;
    std::optional<Race> race;
};

inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The program never reached its own code: the kernel refused exec or could
// not map the image, or the dynamic loader gave up before main.
Outcome notStarted();
// The start had not even the little memory every command sets aside:
// "Out of memory" on standard error without a line end, status 1.
Outcome outOfMemoryAtTheStart();

// Sets up the row's folder, runs it and checks every invariant.
void runRow(const Row& row);

}  // namespace vantok::testing::hostile
