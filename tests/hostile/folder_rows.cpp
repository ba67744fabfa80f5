// The rows of the folders: read-only, not writable for the user, a drop
// folder, append-only and immutable, no /proc.
#include <linux/fs.h>

#include <string>
#include <vector>

#include "hostile/harness.h"
#include "hostile/rows.h"

namespace vantok::testing::hostile {

namespace {

// The user that the permission rows run as, since root would pass the mode bits. Where such a row
// cuts a further container, that one lies in "mine", a folder handed to this user by owner(), so
// its pieces can be created whatever happens to the first argument. runRow skips rows with a user
// unless the tests run as root.
constexpr uid_t kNobody = 65534;
// The text that follows the output's path in the refusal. The row that goes through a link spells
// the same words again inside a regular expression, with the parentheses escaped, so a change of
// wording has to be made in both places.
const std::string kAppendOnly =
    "its folder is append-only (no file in it may be renamed or removed)";
// The reason that runRow gives when it skips a row in a sanitized build. The NoProc rows carry it
// because they mount a tmpfs over /proc, which hides the entries that the leak check reads.
constexpr const char* kNeedsProc =
    "a sanitized binary needs /proc: its leak check reads /proc/PID/task";

}  // namespace

// Each row is plain data that runRow plays: the set-up steps in the order written, then the tool
// under the conditions in .when, then a comparison with .outcomes. The order of the steps matters.
// A file goes into a folder after the folder is made, and a flag is set after flagTakingFileSystem
// has prepared the place for it and after the old output is there. A new row should keep to that
// order, or its set-up may fail before the tool is run.
std::vector<Row> folderRows() {
    // Mode 01733 lets other users create files in the drop folder and pass through it, but not
    // list it, and its sticky bit keeps them from removing files they do not own. An append-only
    // folder accepts new names but no rename or removal: a join to a new name succeeds there even
    // with --force, while one that must replace an old output is refused. In NoProcCut a FIFO
    // holds the name g.003, so the cut ends there with the pieces g.000 to g.002 written.
    return {
        {.name = "ReadOnlyFolderRefusesThePieces",
         .tool = Tool::kCut,
         .setUp = {folder("ro"), file("ro/g.bin", kSound)},
         .args = {"ro/g.bin"},
         .when = {.mounts = {{Mount::Kind::kReadOnlyBind, "ro"}}},
         .outcomes = {{cutSays(kCannotCreate + "'ro/g.000'"), {}}}},
        {.name = "ReadOnlyFolderRefusesTheJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), folder("ro")},
         .args = {"g", "ro/out.bin"},
         .when = {.mounts = {{Mount::Kind::kReadOnlyBind, "ro"}}},
         .outcomes = {{joinRefuses("ro/out.bin: Read-only file system"), kUnchanged}}},
        {.name = "ReadOnlyFolderKeepsTheOldOutput",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), folder("ro"), file("ro/out.bin", "the old output")},
         .args = {"--force", "g", "ro/out.bin"},
         .when = {.mounts = {{Mount::Kind::kReadOnlyBind, "ro"}}},
         .outcomes = {{joinRefuses("ro/out.bin: Read-only file system"), kUnchanged}}},
        {.name = "FolderNotWritableForTheUserRefusesThePieces",
         .tool = Tool::kCut,
         .setUp = {folder("nw"), file("nw/g.bin", kSound), folder("mine"), owner("mine", kNobody)},
         .args = {"nw/g.bin"},
         .when = {.user = kNobody},
         .outcomes = {{cutSays(kCannotCreate + "'nw/g.000'"), {}}},
         .next = "mine/n.bin"},
        {.name = "FolderNotWritableForTheUserRefusesTheJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), folder("nw")},
         .args = {"g", "nw/out.bin"},
         .when = {.user = kNobody},
         .outcomes = {{joinRefuses("nw/out.bin: Permission denied"), kUnchanged}}},
        {.name = "DropFolderTakesThePieces",
         .tool = Tool::kCut,
         .setUp = {folder("drop"), file("drop/x.bin", kSound), mode("drop", 01733), folder("mine"),
                   owner("mine", kNobody)},
         .args = {"drop/x.bin"},
         .when = {.user = kNobody},
         .outcomes = {{kSilent, changed({piecesOf("drop/x", kSound)})}},
         .next = "mine/n.bin"},
        {.name = "DropFolderTakesTheJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), folder("drop"), mode("drop", 01733)},
         .args = {"g", "drop/out.bin"},
         .when = {.user = kNobody},
         .outcomes = {{kSilent, changed({becomes("drop/out.bin", kSound)})}}},
        // ---- file flags, on a file system of the row's own
        {.name = "AppendOnlyFolderRefusesTheReplace",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), flagTakingFileSystem("ap"),
                   file("ap/out.bin", "the old output"), flagged("ap", FS_APPEND_FL)},
         .args = {"--force", "g", "ap/out.bin"},
         .outcomes = {{joinRefuses("ap/out.bin: " + kAppendOnly), kUnchanged}}},
        {.name = "AppendOnlyFolderTakesANewOutput",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), flagTakingFileSystem("ap"), flagged("ap", FS_APPEND_FL)},
         .args = {"--force", "g", "ap/out.bin"},
         .outcomes = {{kSilent, changed({becomes("ap/out.bin", kSound)})}}},
        {.name = "AppendOnlyFolderRefusesTheReplaceThroughALink",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), flagTakingFileSystem("ap"),
                   file("ap/out.bin", "the old output"), flagged("ap", FS_APPEND_FL),
                   link("out.bin", "ap/out.bin")},
         .args = {"--force", "g", "out.bin"},
         // The link's target is refused by its own path.
         .outcomes = {{matching("status 1\nstderr: vantok-join: /.*/ap/out\\.bin: its folder is "
                                "append-only \\(no file in it may be renamed or removed\\)\n"),
                       kUnchanged}}},
        {.name = "ImmutableFolderRefusesTheJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), flagTakingFileSystem("im"), flagged("im", FS_IMMUTABLE_FL)},
         .args = {"g", "im/out.bin"},
         .outcomes = {{joinRefuses("im/out.bin: its folder is immutable (no file in it may be "
                                   "added, renamed or removed)"),
                       kUnchanged}}},
        {.name = "NoProcJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound)},
         .args = {"g", "out.bin"},
         .when = {.mounts = {{Mount::Kind::kTmpfs, "/proc", "size=16k"}}},
         .outcomes = {{kSilent, changed({becomes("out.bin", kSound)})}},
         .notForSanitized = kNeedsProc},
        {.name = "NoProcJoinReplaces",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound), file("out.bin", "the old output")},
         .args = {"--force", "g", "out.bin"},
         .when = {.mounts = {{Mount::Kind::kTmpfs, "/proc", "size=16k"}}},
         .outcomes = {{kSilent, changed({becomes("out.bin", kSound)})}},
         .notForSanitized = kNeedsProc},
        {.name = "NoProcCut",
         .tool = Tool::kCut,
         .setUp = {file("g.bin", kSound), fifo("g.003")},
         .args = {"g.bin"},
         .when = {.mounts = {{Mount::Kind::kTmpfs, "/proc", "size=16k"}}},
         .outcomes = {{cutSays(kCannotCreate + "'g.003'"), changed({piecesOf("g", kSound, 0, 3)})}},
         .notForSanitized = kNeedsProc},
    };
}

}  // namespace vantok::testing::hostile
