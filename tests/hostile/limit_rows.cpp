// The rows of the limits: file size, free space, standard output, and
// families of rows over the address space and the open files.
#include <string>
#include <vector>

#include "hostile/harness.h"
#include "hostile/rows.h"

namespace vantok::testing::hostile {

namespace {

// A limit on the process itself: what vantok does under it depends on its
// own use, which the listing, under the same limit, does not share.
const Unforeseen kOwnLimit{
    "a limit on the process itself, which the listing shares "
    "but does not foresee"};
// Neither vantok's lines nor the listing can be read back.
const Unforeseen kNoOutput{"standard output takes no line, the listing's neither"};

// Under a limit that lets a command do anything or nothing: whatever it
// does is one of its documented ends. A run that says nothing did all of
// its work.
std::vector<Outcome> anyDocumentedEnd(Tool tool) {
    switch (tool) {
        case Tool::kCut:
            return {notStarted(),
                    outOfMemoryAtTheStart(),
                    {kSilent, changed({piecesOf("g", kSound)})},
                    {matching("status 0\n(stdout: (catch.*|length too short!)\n){0,2}|"
                              "status 1\n(stdout: .*\n)*stderr: Error: .*\n"),
                     {.mayChange = "[gn]\\.0[01][0-9a-f]", .nextCut = false}}};
        case Tool::kList:
            return {
                notStarted(),
                outOfMemoryAtTheStart(),
                {kSilent, {}},
                {matching("status [01]\n(predicts: .*\n){0,2}(stderr: (vantok-list|Error): .*\n)?"),
                 {.nextCut = false}}};
        case Tool::kJoin:
            return {notStarted(),
                    outOfMemoryAtTheStart(),
                    {kSilent, changed({becomes("out.bin", kSound)})},
                    {matching("status 1\nstderr: (vantok-join|Error): .*\n"), kUnchanged}};
    }
    return {};
}

// A sound container and its pieces to join, for the families below.
std::vector<Step> soundSetUp(Tool tool) {
    if (tool == Tool::kJoin) {
        return {pieces("g", kSound)};
    }
    return {file("g.bin", kSound)};
}
std::vector<std::string> soundArguments(Tool tool) {
    return tool == Tool::kJoin ? std::vector<std::string>{"g", "out.bin"}
                               : std::vector<std::string>{"g.bin"};
}

// 5,000 names that find no file, and what each command says of them, a
// line each: far more than a pipe of one page holds at once.
std::vector<std::string> missingNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        names.push_back("m" + std::to_string(i) + ".bin");
    }
    return names;
}
std::string missingLines(const std::string& stream) {
    std::string lines;
    for (const std::string& name : missingNames()) {
        lines += stream + ": catch " + name + ": No such file or directory\n";
    }
    return lines;
}

// names, each ended by a NUL byte, as --files0-from reads them.
std::string nameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += name + '\0';
    }
    return list;
}

const char* toolWord(Tool tool) {
    switch (tool) {
        case Tool::kCut:
            return "Cut";
        case Tool::kList:
            return "List";
        case Tool::kJoin:
            return "Join";
    }
    return "";
}

}  // namespace

std::vector<Row> limitRows() {
    return {
        {.name = "FileSizeLimitStopsABigPieceAndTheRunGoesOn",
         .tool = Tool::kCut,
         .setUp = {file("big.bin", kBig)},
         .args = {"big.bin"},
         .when = {.fileSizeLimit = 1024},
         .outcomes = {{cutSays("catch unable to write to stream"),
                       changed({piecesOf("big", kBig, 0, 23),
                                becomes("big.017", slice(kBig, 23).substr(0, 1024))})}},
         .unforeseen = Unforeseen{"a file size limit stops a piece's write, which no listing "
                                  "tries"}},
        {.name = "FileSizeLimitRefusesTheJoinAndLeavesNothing",
         .tool = Tool::kJoin,
         .setUp = {pieces("b", kBig)},
         .args = {"b", "out.bin"},
         .when = {.fileSizeLimit = 1024},
         .outcomes = {{joinRefuses("out.bin: File too large"), kUnchanged}}},
        {.name = "FileSizeLimitKeepsTheOldOutput",
         .tool = Tool::kJoin,
         .setUp = {pieces("b", kBig), file("out.bin", "the old output")},
         .args = {"--force", "b", "out.bin"},
         .when = {.fileSizeLimit = 1024},
         .outcomes = {{joinRefuses("out.bin: File too large"), kUnchanged}}},
        {.name = "FileSizeLimitCutsTheListingShort",
         .tool = Tool::kList,
         .setUp = {file("big.bin", kBig)},
         .args = {"big.bin"},
         .when = {.fileSizeLimit = 1024},
         .outcomes = {{matching("status 1\n(stdout: .*\n)*"
                                "stderr: vantok-list: cannot write to standard output\n"),
                       {.nextCut = false}}}},
        // A list of names larger than the memory the process may have: the
        // documented last-resort line, not the list's name with no text.
        {.name = "NameListLargerThanTheAddressSpace",
         .tool = Tool::kList,
         .setUp = {sparseFile("names", std::uintmax_t{8} << 20U)},
         .listOptions = {"--files0-from=names"},
         .when = {.addressSpaceLimit = rlim_t{4096} << 10U},
         .outcomes = {{says(1, "stderr", "Error: Out of memory"), {.nextCut = false}}},
         .next = "",
         .notForSanitized = "a sanitized binary reserves terabytes of address space: RLIMIT_AS "
                            "cannot apply"},
        {.name = "FullFileSystemStopsAPieceAndTheRunGoesOn",
         .tool = Tool::kCut,
         .setUp = {folder("full"), file("big.bin", kBig)},
         // The pieces of full/../big.bin are full/.000 to full/.017.
         .args = {"full/../big.bin"},
         .when = {.mounts = {{Mount::Kind::kTmpfs, "full", "size=16k"}}},
         .outcomes = {{cutSays("catch unable to write to stream"),
                       {.mayChange = "full/\\.0[01][0-9a-f]"}}},
         .unforeseen = Unforeseen{"a full file system stops a piece's write; the room left "
                                  "is not foreseen, since any writer changes it"}},
        {.name = "FullFileSystemRefusesTheJoinAndLeavesNothing",
         .tool = Tool::kJoin,
         .setUp = {folder("full"), pieces("b", kBig)},
         .args = {"b", "full/out.bin"},
         .when = {.mounts = {{Mount::Kind::kTmpfs, "full", "size=16k"}}},
         .outcomes = {{joinRefuses("full/out.bin: No space left on device"), kUnchanged}}},
        {.name = "StandardOutputIsFullCut",
         .tool = Tool::kCut,
         .args = {"missing.bin"},
         .when = {.output = StandardOutput::kDevFull},
         .outcomes = {{kSilent, {}}},
         .unforeseen = kNoOutput},
        {.name = "StandardOutputIsFullList",
         .tool = Tool::kList,
         .setUp = {file("g.bin", kSound)},
         .args = {"g.bin"},
         .when = {.output = StandardOutput::kDevFull},
         .outcomes = {{says(1, "stderr", "vantok-list: cannot write to standard output"),
                       {.nextCut = false}}}},
        {.name = "StandardOutputIsFullJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound)},
         .args = {"g", "-"},
         .when = {.output = StandardOutput::kDevFull},
         .outcomes = {{joinRefuses("cannot write to standard output"), kUnchanged}}},
        {.name = "StandardOutputIsAClosedPipeCut",
         .tool = Tool::kCut,
         .args = {"missing.bin"},
         .when = {.output = StandardOutput::kClosedPipe},
         .outcomes = {{kSilent, {}}},
         .unforeseen = kNoOutput},
        {.name = "StandardOutputIsAClosedPipeList",
         .tool = Tool::kList,
         .setUp = {file("g.bin", kSound)},
         .args = {"g.bin"},
         .when = {.output = StandardOutput::kClosedPipe},
         .outcomes = {{says(1, "stderr", "vantok-list: cannot write to standard output"),
                       {.nextCut = false}}}},
        // A pipe whose other end made it non-blocking, read slowly: a full
        // pipe is waited out, and every line arrives.
        {.name = "StandardOutputIsANonBlockingPipeCut",
         .tool = Tool::kCut,
         .args = missingNames(),
         .when = {.output = StandardOutput::kNonBlockingPipe},
         .outcomes = {{exactly("status 0\n" + missingLines("stdout")), {}}}},
        {.name = "StandardOutputIsANonBlockingPipeList",
         .tool = Tool::kList,
         .args = missingNames(),
         .when = {.output = StandardOutput::kNonBlockingPipe},
         .outcomes = {{exactly("status 1\n" + missingLines("predicts")), {}}}},
        // The names on a standard input that another holder made
        // non-blocking, written slowly: an empty pipe is waited on.
        {.name = "StandardInputIsANonBlockingPipeList",
         .tool = Tool::kList,
         .listOptions = {"--files0-from=-"},
         .when = {.nonBlockingInput = nameList(missingNames())},
         .outcomes = {{exactly("status 1\n" + missingLines("predicts")), {}}},
         .next = ""},
        {.name = "StandardOutputIsANonBlockingPipeJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("b", kBig)},
         .args = {"b", "-"},
         .when = {.output = StandardOutput::kNonBlockingPipe},
         .outcomes = {{exactly("status 0\n" + linesOf("stdout", kBig)), kUnchanged}}},
        {.name = "StandardOutputIsAClosedPipeJoin",
         .tool = Tool::kJoin,
         .setUp = {pieces("g", kSound)},
         .args = {"g", "-"},
         .when = {.output = StandardOutput::kClosedPipe},
         .outcomes = {{joinRefuses("cannot write to standard output"), kUnchanged}}},
    };
}

// Each command under each of a range of address-space limits: around the
// least it needs to start, and a few beyond.
std::vector<Row> addressSpaceRows() {
    std::vector<Row> rows;
    const std::vector<rlim_t> limitsKiB = {512,  1024, 2048, 2500, 2560, 2600, 2620,
                                           2640, 2660, 2680, 2700, 2720, 2740, 2760,
                                           2780, 2800, 2850, 2900, 3000, 4096, 8192};
    for (const Tool tool : {Tool::kCut, Tool::kList, Tool::kJoin}) {
        for (const rlim_t kib : limitsKiB) {
            rows.push_back(
                {.name = std::string("AddressSpace") + std::to_string(kib) + "KiB" + toolWord(tool),
                 .tool = tool,
                 .setUp = soundSetUp(tool),
                 .args = soundArguments(tool),
                 .when = {.addressSpaceLimit = kib << 10U},
                 .outcomes = anyDocumentedEnd(tool),
                 .unforeseen = tool == Tool::kCut ? std::optional(kOwnLimit) : std::nullopt,
                 .notForSanitized = "a sanitized binary reserves terabytes of "
                                    "address space: RLIMIT_AS cannot apply"});
        }
    }
    return rows;
}

// Each command with room for 3 to 6 open files, the standard streams
// among them.
std::vector<Row> openFileRows() {
    std::vector<Row> rows;
    for (const Tool tool : {Tool::kCut, Tool::kList, Tool::kJoin}) {
        for (const rlim_t files : {rlim_t{3}, rlim_t{4}, rlim_t{5}, rlim_t{6}}) {
            // With 3 the dynamic loader cannot open the C library: not started.
            rows.push_back(
                {.name = std::string("OpenFiles") + std::to_string(files) + toolWord(tool),
                 .tool = tool,
                 .setUp = soundSetUp(tool),
                 .args = soundArguments(tool),
                 .when = {.openFileLimit = files},
                 .outcomes = anyDocumentedEnd(tool),
                 .unforeseen = tool == Tool::kCut ? std::optional(kOwnLimit) : std::nullopt,
                 .notForSanitized = files < 5 ? "the sanitizers' run time needs a pipe of its "
                                                "own to check memory before it reports"
                                              : nullptr});
        }
    }
    return rows;
}

}  // namespace vantok::testing::hostile
