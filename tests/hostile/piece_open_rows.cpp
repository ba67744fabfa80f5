// The rows of what opening a piece meets beyond its kind and its mode: file
// flags, a running program, the umask, a removed working folder, an
// overlay's copy-up.
#include <linux/fs.h>

#include <string>
#include <vector>

#include "hostile/harness.h"
#include "hostile/rows.h"

namespace vantok::testing::hostile {

namespace {

constexpr uid_t kNobody = 65534;

// An overlay at m over lower, with its upper layer in upper.
Mount overlay() {
    return {Mount::Kind::kOverlay, "m", "lowerdir=lower,upperdir=upper,workdir=work"};
}

// The overlay's folders and then more: the overlay makes its work/work
// folder when mounted, and empties it.
std::vector<Step> layersWith(const std::vector<Step>& more) {
    std::vector<Step> steps = {folder("lower"), folder("upper"), folder("work/work"), folder("m")};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// The piece g.005 of a sound g.bin with these flags: the cut stops there.
Row flaggedPiece(const std::string& name, int flags) {
    return {
        .name = name,
        .tool = Tool::kCut,
        .setUp = {file("g.bin", kSound), file("g.005", "old"), flagged("g.005", flags)},
        .args = {"g.bin"},
        .outcomes = {{cutSays(kCannotCreate + "'g.005'"), changed({piecesOf("g", kSound, 0, 5)})}}};
}

}  // namespace

std::vector<Row> pieceOpenRows() {
    return {
        // ---- file flags refuse even root
        flaggedPiece("AppendOnlyPiece", FS_APPEND_FL),
        flaggedPiece("ImmutablePiece", FS_IMMUTABLE_FL),
        {.name = "ImmutableFolderRefusesThePieces",
         .tool = Tool::kCut,
         .setUp = {folder("im"), file("im/g.bin", kSound), flagged("im", FS_IMMUTABLE_FL)},
         .args = {"im/g.bin"},
         .outcomes = {{cutSays(kCannotCreate + "'im/g.000'"), {}}}},
        {.name = "AppendOnlyFolderTakesNewPieces",
         .tool = Tool::kCut,
         .setUp = {folder("ap"), file("ap/g.bin", kSound), flagged("ap", FS_APPEND_FL)},
         .args = {"ap/g.bin"},
         .outcomes = {{kSilent, changed({piecesOf("ap/g", kSound)})}}},

        // ---- a program that may be running from the piece
        {.name = "PieceIsARunningProgram",
         .tool = Tool::kCut,
         .setUp = {file("g.bin", kSound), running("g.007")},
         .args = {"g.bin"},
         .outcomes = {{cutSays(kCannotCreate + "'g.007'"), changed({piecesOf("g", kSound, 0, 7)})}},
         .unforeseen = Unforeseen{"whether a program runs from a file cannot be asked without "
                                  "asking every process",
                                  "g.007"}},
        {.name = "PieceIsAProgramThatIsNotRunning",
         .tool = Tool::kCut,
         .setUp = {file("g.bin", kSound), file("g.007", "old"), mode("g.007", 0755)},
         .args = {"g.bin"},
         .outcomes = {{kSilent, changed({piecesOf("g", kSound)})}},
         .unforeseen = Unforeseen{"a file that can be run may be running", "g.007"}},

        // ---- a umask without the owner's write bit: the pieces that the
        // first g.bin creates are read-only when the second rewrites them
        {.name = "ReadOnlyUmaskRefusesTheRunsOwnPiecesToAUser",
         .tool = Tool::kCut,
         .setUp = {folder("mine"), file("mine/g.bin", kSound), owner("mine", kNobody)},
         .args = {"mine/g.bin", "mine/g.bin"},
         .when = {.user = kNobody, .umask = 0222},
         .outcomes = {{cutSays(kCannotCreate + "'mine/g.000'"),
                       changed({piecesOf("mine/g", kSound)})}},
         .next = "mine/n.bin"},
        {.name = "ReadOnlyUmaskLeavesTheRunsOwnPiecesToRoot",
         .tool = Tool::kCut,
         .setUp = {file("g.bin", kSound)},
         .args = {"g.bin", "g.bin"},
         .when = {.umask = 0222},
         .outcomes = {{kSilent, changed({piecesOf("g", kSound)})}},
         .needsRoot = "root writes its own read-only pieces again"},

        // ---- the working folder was removed: relative pieces cannot be made
        {.name = "RemovedWorkingFolderRefusesThePieces",
         .tool = Tool::kCut,
         .setUp = {file("g.bin", kSound)},
         // From gone, ../g.bin is read; its pieces .000 to .017 are in gone.
         .args = {"../g.bin"},
         .when = {.directory = "gone", .directoryGone = true},
         .outcomes = {{cutSays(kCannotCreate + "'.000'"), {}}},
         .next = ""},

        // ---- an overlay copies a piece up apart from its hard links
        {.name = "OverlayCopyUpSplitsAPieceFromItsHardLink",
         .tool = Tool::kCut,
         // m/c.bin is m/a.003 by inode, until the cut copies a.003 up.
         .setUp = layersWith({file("lower/a.bin", nestedContainer()), file("lower/a.003", "old"),
                              hardLink("lower/c.bin", "lower/a.003")}),
         .args = {"m/a.bin", "m/c.bin"},
         .when = {.mounts = {overlay()}},
         .outcomes = {{cutSays("length too short!"),
                       changed({piecesOf("upper/a", nestedContainer())})}},
         .unforeseen =
             Unforeseen{"an overlay's copy-up cannot be asked without making it", "m/a.003"}},
    };
}

}  // namespace vantok::testing::hostile
