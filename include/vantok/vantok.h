// vantok as a library: the one header a program includes. It cuts
// containers (a table of 24 little-endian 16-bit end offsets at the front,
// delimiting 24 pieces) into piece files, lists what a cut would do, and
// joins pieces back, exactly as the commands vantok, vantok-list and
// vantok-join do, on the system's files or in memory.
//
// Every operation works on the Host it is handed and prints on the Console
// it is handed; the library keeps no state of its own, sets no process-wide
// handler, prints nothing and never exits. A host and a console are used by
// one thread at a time: threads that work at once make their own.
//
// Failures are raised as members of the error family (vantok/errors.h).
// Each file's failure inside a cut or a listing is contained and becomes
// that file's line ("catch " and its msg); what escapes is the caller's.
// This header includes the contract of a host (vantok/host.h); the
// in-memory host has a header of its own (vantok/memory_host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/errors.h"
#include "vantok/host.h"
#include "vantok/version.h"

namespace vantok {

// The version of the library linked, as VANTOK_VERSION_NUMBER counts it.
unsigned version() noexcept;

// ---------------------------------------------------------------------------
// The container format and piece names.

inline constexpr std::size_t kPieceCount = 24;

// How much of a container is read: every byte an entry can reach, and one
// more, so that a piece starting at the last reachable byte still starts
// inside the data, as it does in the whole file. No cut looks further.
inline constexpr std::size_t kContainerReadLimit = 0xFFFF + 1;

// The argument's bytes before its first ".", wherever it stands (also in a
// directory part); the whole argument when it has none.
std::string_view baseName(std::string_view argument) noexcept;

// base, ".", and index as three lower-case hexadecimal digits: "a.00b".
std::string pieceName(std::string_view base, std::size_t index);

// ---------------------------------------------------------------------------
// Names as a person reads them on a terminal, one line each.

// text with nothing a terminal would act on, nothing that hides or
// reorders it, and readable back to its bytes. Written as C escapes: the C0
// controls (\n, \t, \r, otherwise \xHH), DEL (\x7f), the C1 controls
// U+0080 to U+009F as their two UTF-8 bytes (U+009B, the 8-bit CSI, is
// \xc2\x9b), the format characters (Unicode's category Cf, such as U+200B
// and U+202E) and the line and paragraph separators U+2028 and U+2029 as
// their UTF-8 bytes (U+202E is \xe2\x80\xae), and each byte that is not
// part of well-formed UTF-8 (\xff). A backslash is always doubled, so that
// an escape and the same characters typed in a name never look alike. All
// other text, well-formed UTF-8, is unchanged. The page shows names by the
// same function (vantok.terminalText).
std::string terminalText(std::string_view text);

// A name as terminalText shows it, where it stands alone at the start of a
// message ("NAME: text"); the empty name is shown as '' so that it can be
// seen.
std::string displayName(std::string_view name);

// The file layer's text for name, "NAME: SYSTEM TEXT", with the name shown
// as displayName shows it and the system's text unchanged. A text that
// does not begin with name is shown whole as terminalText shows it.
std::string displayFileError(std::string_view name, std::string_view text);

// ---------------------------------------------------------------------------
// The console lines of a run, on a host's streams. A failed write raises
// nothing; vantok ignores it, and the companion commands ask
// standardOutputFailed() at the end. One Console for each run; it keeps
// standard output's buffer.

class Console {
public:
    explicit Console(ConsoleStreams& streams) noexcept : streams_(streams) {}
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes text unchanged and one line end to standard output. Standard
    // output is written out at every line end when it is a terminal,
    // otherwise whenever its 16,384-byte buffer is full and at
    // flushOutput().
    void printLine(std::string_view text) noexcept;

    // Writes "Error: ", text up to its end or its first zero byte, and a
    // line end to standard error, which is unbuffered.
    void reportFatal(std::string_view text) noexcept;

    // Writes text unchanged and one line end to standard error.
    void printErrorLine(std::string_view text) noexcept;

    // Writes out whatever standard output still holds.
    void flushOutput() noexcept;

    // Writes out whatever standard output holds, then bytes as they are,
    // with no line-end translation. Returns whether every byte went out.
    bool writeBinaryOutput(std::span<const std::byte> bytes) noexcept;

    // Whether standard output is a terminal; asked of the host once.
    bool standardOutputIsTerminal() noexcept;

    // Whether any write to standard output has failed so far.
    bool standardOutputFailed() const noexcept { return failed_; }

private:
    static constexpr std::size_t kOutputBufferSize = 16384;
    enum class Terminal { kUnknown, kYes, kNo };

    // Hands text to write in parts, each line feed replaced by the host's
    // line end.
    template <typename Write>
    void withHostLineEnds(std::string_view text, Write write) noexcept;
    void appendBytes(std::string_view bytes) noexcept;
    void writeErrorText(std::string_view text) noexcept;

    ConsoleStreams& streams_;
    char buffer_[kOutputBufferSize] = {};
    std::size_t used_ = 0;
    bool failed_ = false;
    Terminal terminal_ = Terminal::kUnknown;
};

// ---------------------------------------------------------------------------
// The system's own host.

// The hosts the library brings: the system's own, and one in memory.

// Told of writeFileSafely's temporary file while it has a name, so that a
// process can remove it when a signal ends the process. Each call is made
// by the thread that writes the file. folder is the open folder (a POSIX
// descriptor), name the file's name in it.
class TemporaryFileWatch {
public:
    // A temporary name may come to exist from now on.
    virtual void startWatching() noexcept = 0;
    virtual void named(int folder, const char* name) noexcept = 0;
    // The name has been removed or renamed away.
    virtual void unnamed() noexcept = 0;
    virtual void stopWatching() noexcept = 0;

protected:
    TemporaryFileWatch() = default;
    ~TemporaryFileWatch() = default;
};

// What a system host loads to give the system's error texts: on Linux the
// user's locale, read from its files. A host loads its own when it first
// needs a text; a program that makes many hosts, a host for each call,
// loads it once instead (loadSystemErrorTexts) and gives it to each. It
// does not change once loaded, so any number of hosts on any threads may
// share it.
class SystemErrorTexts;
std::shared_ptr<const SystemErrorTexts> loadSystemErrorTexts();

// A new host on the system's own files and standard streams. watch, when
// given, is told of every temporary file; a command's process gives the
// one that removes it on SIGINT, SIGTERM and SIGHUP. errorTexts, when
// given, are the error texts it uses. Hosts share nothing else: each
// thread may make its own.
std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch = nullptr,
                                     std::shared_ptr<const SystemErrorTexts> errorTexts = nullptr);

// ---------------------------------------------------------------------------
// What a run finds, as values: the commands, the page and the Python module
// present these and decide nothing of their own.

// The rules of the format that a piece's table entry can break: the cut
// takes a piece only when it starts inside the data (an empty one too) and
// ends neither before its start nor past the data's end.
struct BrokenRules {
    bool startsAtOrPastEnd = false;
    bool endsBeforeStart = false;
    bool endsPastEnd = false;

    constexpr bool any() const noexcept {
        return startsAtOrPastEnd || endsBeforeStart || endsPastEnd;
    }
    bool operator==(const BrokenRules&) const = default;
};

// The rules that the piece [start, end) breaks in data of dataSize bytes.
constexpr BrokenRules brokenRules(std::size_t start, std::size_t end,
                                  std::size_t dataSize) noexcept {
    // In parentheses, or clang-format reads `end < start, end >` as template arguments.
    return {start >= dataSize, (end < start), end > dataSize};
}

// One piece of a container, as a dry run finds it.
struct PieceListing {
    enum class Fate {
        kWritten,       // created and filled with its bytes
        kCreatedEmpty,  // created, then the cut fails on its entry
        kNotCreated,    // its file cannot be created: the cut fails there
        kNotReached,    // after the piece the cut failed on
    };

    std::string name;  // its file's name
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    Fate fate = Fate::kNotReached;
    // What its entry breaks, in the data as read.
    BrokenRules breaks;
    // The file it lands on, as the host's lookup identifies it; nothing
    // when not reached, or when its folder cannot be looked at.
    std::optional<FileIdentity> landsOn;
    // The latest earlier file of the run that writes the same file: its
    // place in the run's list of files.
    std::optional<std::size_t> overwrites;
    // Why its creation may fail although nothing says so (PieceTarget).
    std::string uncertain;

    bool reached() const noexcept { return fate != Fate::kNotReached; }
};

// What vantok would do with one file of a run, as a dry run finds it.
struct Listing {
    enum class Outcome { kCut, kTooShort, kFails };

    std::string file;                           // the argument as given
    std::optional<std::uint64_t> reportedSize;  // what the size query gave
    std::optional<std::size_t> bytesRead;       // how many bytes the read gave
    Outcome outcome = Outcome::kCut;
    std::optional<std::string> line;  // the line vantok prints, without its line end
    // The platform's code where a file operation on it failed
    // (FileException::errorCode), 0 otherwise.
    std::uint32_t errorCode = 0;
    // The table's end offsets, as many as the data holds whole (24 unless
    // it ends inside the table), and a piece for each, in order.
    std::vector<std::uint16_t> entries;
    std::vector<PieceListing> pieces;
    // The file's bytes in no piece, past the last piece's end, to the end
    // of the whole file (also past the bytes read); for kCut only.
    std::uint64_t unused = 0;

    // How many pieces vantok writes in full.
    std::size_t writtenCount() const noexcept;
    // The piece vantok creates and leaves empty when its cut fails, if any.
    const PieceListing* failing() const noexcept;
    // The names of the reached pieces that an earlier file also writes.
    std::vector<std::string> overwrittenNames() const;
};

// What vantok did with one file of its run: cut, too short or failed,
// the line it printed, if any, how many pieces it wrote in full, 0 to 24,
// from piece 0 on, and the platform's code where a file operation on it
// failed (FileException::errorCode), 0 otherwise.
struct CutOutcome {
    Listing::Outcome outcome = Listing::Outcome::kCut;
    std::optional<std::string> line;
    std::size_t piecesWritten = 0;
    std::uint32_t errorCode = 0;
};

// ---------------------------------------------------------------------------
// The runs.

// Told as each file of a cut is done, once its line, if any, is on the
// console, with what the cut did: vantok sets memory aside again there, a
// caller may tell one file's line from the next.
class CutObserver {
public:
    // Whether the run goes on to the next file after this one.
    enum class Next { kGoOn, kStop };

    virtual Next fileDone(const CutOutcome& outcome) noexcept = 0;

protected:
    CutObserver() = default;
    CutObserver(const CutObserver&) = default;
    CutObserver& operator=(const CutObserver&) = default;
    ~CutObserver() = default;
};

// vantok's run over args, entry 0 being the program's name: every later
// entry is one container file on host, in order, its line, if any, on
// console ("length too short!", or "catch " and the failure's msg). The
// run goes on after each file's failure; memory that runs out is reported
// as OutOfMemoryException is, whether the allocation raised it or
// std::bad_alloc. observer, if given, is told as each file is done, and
// the run ends there, before the next file, when it answers kStop.
// Raises ArrayBoundsError 7 when args holds no entry at all, and whatever
// is raised while a "catch " line is formed; a run that ends is vantok's
// status 0.
void runArguments(Host& host, Console& console, std::span<const std::string> args,
                  CutObserver* observer = nullptr);

// A dry run of vantok over files on host, one listing after another, in
// order: each file handled exactly as vantok handles it, with nothing
// written. What the earlier files' pieces would put on the disk is kept
// in memory and read from there by the later files that are those pieces,
// however they are named; a piece that lands on a file an earlier piece
// also lands on is marked with that earlier file. Only a piece that a
// later file reads is kept, and only until then. One thread at a time.
class ListingRun {
public:
    ListingRun(Host& host, std::span<const std::string> files);
    ListingRun(const ListingRun&) = delete;
    ListingRun& operator=(const ListingRun&) = delete;
    ~ListingRun();

    // Whether a file is left to list.
    bool done() const noexcept;
    // The next file's listing.
    Listing next();

private:
    class Run;
    std::unique_ptr<Run> run_;
};

// The words a listing's values go by wherever they are shown: in the JSON
// records, on the page and in the Python module ("cut", "written", ...).
std::string_view outcomeText(Listing::Outcome outcome) noexcept;
std::string_view fateText(PieceListing::Fate fate) noexcept;
// The rules a piece breaks, each as its text, in the order BrokenRules
// holds them ("starts at or past the end", ...); none when it breaks none.
std::vector<std::string_view> brokenRuleTexts(const BrokenRules& breaks);

// The listing as vantok-list --json prints it: one line of JSON with the
// keys file, size, outcome, line, pieces, failing, unused, overwrites (and
// each piece's own overwrites and uncertain where they apply). files is
// the run's list, for the names of the earlier files. Bytes of a name that
// are not UTF-8 become U+FFFD.
std::string listingJson(const Listing& listing, std::span<const std::string> files);

// The listing with everything the value holds, as one line of JSON: the
// keys of listingJson, then entries and, for every entry, its piece with
// its fate and the rules it breaks (the page draws from it).
std::string listingDetailJson(const Listing& listing, std::span<const std::string> files);

// The listing as vantok-list prints it for a person, one line each.
std::vector<std::string> listingText(const Listing& listing, std::span<const std::string> files);

// vantok-list's run: what vantok would do with each file, as one dry run
// on host that writes nothing, on console as JSON Lines (one record a
// file, as vantok-list --json prints it) or as text with a blank line
// between files. Returns the exit status: 0 when vantok would cut every
// file without a line, 1 otherwise.
int printListings(Host& host, Console& console, std::span<const std::string> files, bool json);

// vantok-list --files0-from=F's run: the names that listFile holds on host,
// each ended by a NUL byte (the last may end with the file), "-" being
// standard input, listed as printListings lists them, as one run. Each
// zero-length name is left out, with "vantok-list: F:N: invalid
// zero-length file name" on standard error, N its place in the list (1
// for the first). A list that cannot be read is "vantok-list: F: SYSTEM
// TEXT" on standard error and lists nothing. Returns printListings'
// status, or 1 when the list could not be read or held an empty name.
int printListingsFrom(Host& host, Console& console, const std::string& listFile, bool json);

// What is wrong with vantok-list's operands, given beside --files0-from
// or not, as its usage error says it; empty when nothing is.
std::string listOperandsProblem(std::span<const std::string> operands, bool fromList);

// vantok-join's work: reads the piece files BASE.000 to BASE.017 on host,
// each a regular file read to its end, refuses them when any has another
// stamp (Host::stampFile) once all are read ("PIECE: file changed as we
// read it"), and writes the container they make to output
// (Host::writeFileSafely), or to console's standard output when output is
// "-" and that is no terminal. Unless mayReplace, an existing
// output is refused before anything is written; an output that is
// anything but a regular file, or a symbolic link to one, is refused
// either way. Raises Error, or the file layer's errors, naming the operand
// or the piece at fault; vantok-join prints their displayText().
void joinFiles(Host& host, Console& console, const std::string& base, const std::string& output,
               bool mayReplace);

// ---------------------------------------------------------------------------
// The runs in memory, no file touched: what the browser page shows.

// A file handed over in memory: its name, its size in bytes, and data, its
// first bytes, at least as many as vantok reads of it.
struct MemoryFile {
    std::string name;
    std::string_view data;
    std::uint64_t size = 0;
};

// The runs in memory hold piece names of any length, unless longestName
// is given: then, as on a file system that holds names of up to that many
// bytes, a piece whose name is longer cannot be created.

// vantok-list's dry run over files, in order, as one run: a later file
// that an earlier file's piece lands on is read as that piece.
std::vector<Listing> listInMemory(std::span<const MemoryFile> files, std::size_t longestName = 0);

// vantok-list --json's record for a file name of size bytes that begins
// with data, at least as many bytes as vantok reads of it.
std::string listInMemory(const std::string& name, std::string_view data, std::uint64_t size,
                         std::size_t longestName = 0);

// What vantok NAME does with such a file: the line it prints, if any, and
// the files it writes, in the order it opens them, each with its bytes (a
// piece the cut failed on is there, empty).
struct CutInMemory {
    std::optional<std::string> line;
    std::vector<std::pair<std::string, std::string>> files;
};
CutInMemory cutInMemory(const std::string& name, std::string_view data, std::uint64_t size,
                        std::size_t longestName = 0);

// What vantok FILE... does with files, in order, as one run: for each file,
// its line and the files it writes, with the bytes they hold once that
// file is done.
std::vector<CutInMemory> cutInMemory(std::span<const MemoryFile> files,
                                     std::size_t longestName = 0);

// The container that vantok-join BASE OUTPUT makes of pieces, piece k
// being BASE's piece file k. Raises what joinFiles raises.
std::string joinInMemory(const std::string& base,
                         std::span<const std::string_view, kPieceCount> pieces);

}  // namespace vantok
