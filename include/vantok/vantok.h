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
// Failures are raised as members of the error family below. Each file's
// failure inside a cut or a listing is contained and becomes that file's
// line ("catch " and its msg); what escapes is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantok {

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
// The error family.

// Root of the family, a std::exception whose what() is its msg. msg() is
// what a "catch " line prints; displayText() is what the last-resort
// "Error: " line prints.
class Exception : public std::exception {
public:
    explicit Exception(std::string msg) : msg_(std::move(msg)) {}

    const char* what() const noexcept override { return msg_.c_str(); }
    const std::string& msg() const noexcept { return msg_; }
    virtual std::string_view displayText() const noexcept { return msg_; }

private:
    std::string msg_;
};

// The tool's own refusals, as opposed to what the platform reports: the
// bounds errors and the companions' refusals of their input. The fuzz
// targets tell a refusal from a failure by it.
class Error : public Exception {
public:
    using Exception::Exception;
};

// vantok-join's output exists and may not be replaced, whether it was
// there before the join or appeared while the container was written: text
// "OUTPUT already exists (--force replaces it)". file is the output as
// given, errorCode the platform's code for an existing file.
class OutputExistsError : public Error {
public:
    OutputExistsError(std::string msg, std::string file, std::uint32_t errorCode)
        : Error(std::move(msg)), file_(std::move(file)), errorCode_(errorCode) {}
    const std::string& file() const noexcept { return file_; }
    std::uint32_t errorCode() const noexcept { return errorCode_; }

private:
    std::string file_;
    std::uint32_t errorCode_;
};

// A bounds check failed: the module and the check's fixed tag. Its msg
// reads "ArrayBoundsError vantok(28)".
class ArrayBoundsError : public Error {
public:
    ArrayBoundsError(std::string module, std::uint32_t tag);

    const std::string& module() const noexcept { return module_; }
    std::uint32_t tag() const noexcept { return tag_; }

private:
    std::string module_;
    std::uint32_t tag_;
};

// A file operation that takes a name failed: the size query, the whole-file
// read, or writing a whole file. The text is the name as shown, ": " and
// reason, the platform's description of errorCode or the host's own for a
// file it refuses by its kind. file is the name as given; errorCode is the
// platform's code for the failure, 0 where it has none.
class FileException : public Exception {
public:
    FileException(std::string msg, std::uint32_t errorCode, std::string file, std::string reason)
        : Exception(std::move(msg)),
          errorCode_(errorCode),
          file_(std::move(file)),
          reason_(std::move(reason)) {}
    std::uint32_t errorCode() const noexcept { return errorCode_; }
    const std::string& file() const noexcept { return file_; }
    const std::string& reason() const noexcept { return reason_; }

private:
    std::uint32_t errorCode_;
    std::string file_;
    std::string reason_;
};

// A name that is not well-formed UTF-8; index is where the bad sequence begins.
class UtfException : public Exception {
public:
    explicit UtfException(std::size_t index)
        : Exception("4invalid UTF-8 sequence"), index_(index) {}
    std::size_t index() const noexcept { return index_; }

private:
    std::size_t index_;
};

// Memory exhausted anywhere. Its msg is empty, so a per-file report reads
// "catch " and nothing more. It is also a std::bad_alloc, so that a
// process's allocation handler may raise it from inside operator new.
class OutOfMemoryException : public Exception, public std::bad_alloc {
public:
    OutOfMemoryException() : Exception(std::string()) {}
    const char* what() const noexcept override { return "Out of memory"; }
    std::string_view displayText() const noexcept override { return "Out of memory"; }
};

// The failures of a piece file, by the stream they belong to: the kinds
// below are raised, and every containment takes them as an Exception.
class StreamException : public Exception {
public:
    using Exception::Exception;
};

class StreamFileException : public StreamException {
public:
    using StreamException::StreamException;
};

// A piece file could not be opened or created.
class OpenException : public StreamFileException {
public:
    using StreamFileException::StreamFileException;
};

// A piece file could not be written in full.
class WriteException : public StreamException {
public:
    using StreamException::StreamException;
};

// ---------------------------------------------------------------------------
// The host: the system the library works on, its files and its console
// streams. Names are byte strings read as UTF-8. Every operation that takes
// a name checks it first and raises UtfException "4invalid UTF-8 sequence"
// before the file system is touched. No operation returns an error code:
// failures are raised as the error family's members, and their msg is what
// the run prints.

// The whole contents of one input file, held in a single allocation that is
// released when the object goes away.
class FileContents {
public:
    FileContents(std::unique_ptr<std::byte[]> bytes, std::size_t size) noexcept
        : bytes_(std::move(bytes)), size_(size) {}

    std::span<const std::byte> bytes() const noexcept { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<std::byte[]> bytes_;
    std::size_t size_;
};

// Where the cut finds its containers: the host's files, or a dry run that
// puts in front of them the files that earlier arguments would have
// written.
class ContainerSource {
public:
    ContainerSource() = default;
    ContainerSource(const ContainerSource&) = delete;
    ContainerSource& operator=(const ContainerSource&) = delete;
    virtual ~ContainerSource() = default;

    // The size in bytes recorded for the entry the name finds.
    virtual std::uint64_t querySize(const std::string& name) = 0;
    // The container's first bytes, at most limit of them.
    virtual FileContents readWhole(const std::string& name, std::size_t limit) = 0;
};

// A platform file handle wide enough for every host; -1 means none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoHandle = -1;

// What a name finds, as far as the companions care.
enum class FileKind {
    kRegular,
    kDirectory,
    kFifo,
    kSocket,
    kCharacterDevice,
    kBlockDevice,
    kDanglingLink,  // a symbolic link whose target does not exist
    kOther,
};

// Where writeFileSafely must put a file meant for name: name itself when
// nothing is there, or when a regular file is; the target's own path when
// name is a symbolic link to a regular file.
struct OutputTarget {
    std::string path;
};

// A file or the place of one, for telling whether two names are one file.
// exists: the file that a name finds, by its device and inode (on Windows:
// its volume's serial number and its file index), folder holding the inode
// and name empty. Otherwise where a file of this name would live: its
// folder's device and inode, and its last component (on Windows upper-cased,
// as the file system compares names). fits is false when the file system
// cannot hold the name (its last component or the whole path is longer
// than the folder allows).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t folder = 0;
    std::string name;
    bool exists = false;
    bool fits = true;

    bool sameFile(const FileIdentity& other) const noexcept {
        return exists == other.exists && device == other.device && folder == other.folder &&
               name == other.name;
    }
};

// What tells that a file changed: which file it is (on Linux its device
// and inode, on Windows its volume's serial number and file index, in
// memory nothing), its size, and when it last changed (on Linux the
// inode's change time in nanoseconds, on Windows its last-write time in
// 100-nanosecond units, in memory a count of the writes to it). A write
// to the file, or another file put in its place, gives its name another
// stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    std::uint64_t changed = 0;

    bool operator==(const FileStamp&) const = default;
};

// What creating a piece file of a name would meet, as far as can be told
// without creating anything.
struct PieceTarget {
    // The file's identity, as identifyFile gives it.
    std::optional<FileIdentity> identity;
    // Where the name leads by names when it is a symbolic link: the place
    // (as locateFile gives it) of the name its chain of links ends in.
    std::optional<FileIdentity> linkedPlace;
    // The file it finds has other names too (hard links): its pieces are
    // told apart by identity alone.
    bool sharedFile = false;
    // createOutput is bound to fail.
    bool refused = false;
    // A file that this process creates here, as createOutput creates it,
    // could not be opened for writing again by it (a umask without the
    // owner's write bit, where the process may not override it).
    bool createdUnwritable = false;
    // Why createOutput may fail where nothing that can be asked without a
    // side effect says so; empty when the answer above is sure.
    std::string uncertain;
};

// Which file names stand for, asked many times over in one run: the host's
// answers, with what it remembers of the folders it looked at. A run makes
// one, and what it remembers goes with it. Meanwhile the run writes nothing
// that could change the answers.
class FileLookup {
public:
    FileLookup() = default;
    FileLookup(const FileLookup&) = delete;
    FileLookup& operator=(const FileLookup&) = delete;
    virtual ~FileLookup() = default;

    // Which file name stands for: the file it finds when there is one
    // (symbolic links followed, as opening it follows them), otherwise the
    // place where opening it for writing would create one (a dangling link
    // leads to its target's place). Two names are one file exactly when
    // their identities are the same, as long as nothing is created in
    // between. Nothing when the folder cannot be looked at.
    virtual std::optional<FileIdentity> identifyFile(const std::string& name) = 0;

    // Where a file of this name would live, whether or not it exists: never
    // exists. Nothing when the folder cannot be looked at.
    virtual std::optional<FileIdentity> locateFile(const std::string& name) = 0;

    // The piece file's target, in one look. createOutput is bound to fail
    // where the name finds something that must not take a piece (a
    // directory, a FIFO, a device, a socket, a symbolic link followed to
    // one, a loop of links; on Windows a reserved device name such as CON,
    // NUL or COM1), a file that may not be written, or nothing in a folder
    // that may not be written or is not there. The dry run predicts the
    // failure from it. Raises what createOutput raises for a name the
    // system cannot take at all.
    virtual PieceTarget probePiece(const std::string& name) = 0;

    // Whether the size query takes name as a search (on Windows, a name
    // with * or ? in its last component); never on a host that takes every
    // name as it is.
    virtual bool isSearch(const std::string& /*name*/) { return false; }

    // The name of the entry that the size query's search for name finds
    // first, were the files of the names in created there too (each as
    // createOutput was given it, created since the run began); nothing when
    // it finds none, or for a name that is no search.
    virtual std::optional<std::string> searchFirst(const std::string& /*name*/,
                                                   std::span<const std::string> /*created*/) {
        return std::nullopt;
    }
};

// The console streams: the bytes a line feed becomes on the host's text
// streams, whether standard output is a terminal, and writes that never
// raise and say whether every byte went out. A Console (core/console.h)
// writes its lines to them.
class ConsoleStreams {
public:
    ConsoleStreams() = default;
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;
    virtual ~ConsoleStreams() = default;

    virtual std::string_view lineEnd() const noexcept = 0;
    virtual bool standardOutputIsTerminal() noexcept = 0;
    virtual bool writeStandardOutput(std::string_view bytes) noexcept = 0;
    virtual bool writeStandardError(std::string_view bytes) noexcept = 0;
};

class Host : public ContainerSource, public ConsoleStreams {
public:
    // The cut's reading (ContainerSource): querySize is the size recorded
    // for the entry the name finds. readWhole is the named file's first
    // bytes: as many as the opened file reports, but no more than limit,
    // read in one allocation of exactly that count; a file that ends before
    // the count raises FileException "NAME: No data available" (the host's
    // text for ENODATA). The file is opened without waiting: on Linux a
    // FIFO raises "NAME: Invalid argument" instead of waiting for a writer.
    // The handle is closed on every path.

    // Opens the named file for writing, created or truncated; kNoHandle
    // when it cannot (createOutput raises OpenException then). Only a
    // regular file takes a piece: whatever else the name finds is left as
    // it was.
    virtual FileHandle openOutput(const std::string& name) = 0;
    // One write; the number of bytes it took, 0 on failure.
    virtual std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept = 0;
    // Closes the handle; the result is not examined.
    virtual void closeHandle(FileHandle handle) noexcept = 0;

    // Reads the named regular file (or the regular file a symbolic link
    // names) from its start into buffer, to its end or until buffer is
    // full, whatever size the file reports; returns the count read, and in
    // stamp the file's stamp as it was opened. Anything but a regular file
    // is refused before a byte is read: FileException "NAME: not a regular
    // file (a FIFO)" and so on. Never waits for a writer.
    virtual std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                        FileStamp& stamp) = 0;

    // The named file's stamp now, symbolic links followed; FileException
    // "NAME: SYSTEM TEXT" when it cannot be asked. The join asks it of
    // every piece once all are read, to see that none changed meanwhile.
    virtual FileStamp stampFile(const std::string& name) = 0;

    // The named file's bytes, to its end, whatever it is (a FIFO or a pipe
    // from a process substitution is read as it comes); "-" is standard
    // input. FileException "NAME: SYSTEM TEXT" when it cannot be opened or
    // read. For a list of names given to a command, of any size.
    virtual std::string readToEnd(const std::string& name) = 0;

    // Where writeFileSafely must put a file meant for name (OutputTarget).
    // Raises FileException "NAME: not a regular file (...)" when name is a
    // directory, a device, a FIFO, a socket or a dangling symbolic link, and
    // OutputExistsError (raiseOutputExists) when it is a file that exists
    // and mayReplace is false.
    virtual OutputTarget checkOutput(const std::string& name, bool mayReplace) = 0;

    // Makes path a file holding exactly bytes, or leaves everything as it
    // was: the bytes go to a new file in path's folder, which is put on the
    // disk and then given the name path; the folder is put on the disk
    // after it. The new file is unnamed where the host allows it, so that
    // nothing is left behind even when the process is killed; otherwise it
    // has a short name of its own (temporaryFileName), removed on every
    // failure and, where the process asked for it, on an interrupting
    // signal. Unless mayReplace, an existing path is never replaced, not
    // even one that appears meanwhile, except on a file system without hard
    // links or an atomic no-replace rename, where it is checked just before
    // the rename; a path found existing then raises OutputExistsError. Any
    // failure removes the new file and raises FileException for path, or
    // that error; a failure of the folder's flush alone raises
    // raiseUnflushedFolder's.
    virtual void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) = 0;

    // A new lookup of which file names stand for, for one run (FileLookup).
    virtual std::unique_ptr<FileLookup> startLookup() = 0;

    // The platform's description of an error code, as UTF-8, without a
    // trailing line break; empty when the platform has none.
    virtual std::string systemErrorText(std::uint32_t code) = 0;

};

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

// A host that keeps files and console output in memory: the browser's
// host, which holds the files a page hands over, and the one the fuzz
// targets and in-process tests run the commands' logic on, unchanged.
class MemoryHost final : public Host {
public:
    MemoryHost() = default;

    // Forgets every file, every open handle and all console output.
    void reset();

    void putFile(const std::string& name, const std::string& bytes);
    // A file whose size query answers reportedSize, as if it changed
    // between the size query and the read.
    void putFile(const std::string& name, const std::string& bytes, std::uint64_t reportedSize);

    const std::map<std::string, std::string>& files() const noexcept { return files_; }
    // The names of the output files opened since reset(), in the order
    // they were opened, once for each opening.
    const std::vector<std::string>& openedOutputs() const noexcept { return openedNames_; }
    // How many output files are open now.
    std::size_t openOutputs() const noexcept { return openFiles_.size(); }
    // What reached standard output and standard error.
    const std::string& standardOutput() const noexcept { return out_; }
    const std::string& standardError() const noexcept { return err_; }

    std::uint64_t querySize(const std::string& name) override;
    FileContents readWhole(const std::string& name, std::size_t limit) override;
    FileHandle openOutput(const std::string& name) override;
    std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                             std::uint32_t count) noexcept override;
    void closeHandle(FileHandle handle) noexcept override;
    std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                FileStamp& stamp) override;
    FileStamp stampFile(const std::string& name) override;
    std::string readToEnd(const std::string& name) override;
    OutputTarget checkOutput(const std::string& name, bool mayReplace) override;
    void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                         bool mayReplace) override;
    std::unique_ptr<FileLookup> startLookup() override;
    std::string systemErrorText(std::uint32_t code) override;

    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return false; }
    bool writeStandardOutput(std::string_view bytes) noexcept override;
    bool writeStandardError(std::string_view bytes) noexcept override;

private:
    // The stored file of that name; FileException "NAME: No such file or
    // directory" when there is none.
    const std::string& storedFile(const std::string& name);

    std::map<std::string, std::string> files_;
    std::map<std::string, std::uint64_t> reportedSizes_;
    // How many times each file was written: its stamp's change time.
    std::map<std::string, std::uint64_t> writes_;
    std::map<FileHandle, std::string> openFiles_;
    std::vector<std::string> openedNames_;
    FileHandle nextHandle_ = 1;
    std::string out_;
    std::string err_;
};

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

    constexpr bool any() const noexcept { return startsAtOrPastEnd || endsBeforeStart || endsPastEnd; }
    bool operator==(const BrokenRules&) const = default;
};

// The rules that the piece [start, end) breaks in data of dataSize bytes.
constexpr BrokenRules brokenRules(std::size_t start, std::size_t end,
                                  std::size_t dataSize) noexcept {
    return {start >= dataSize, end < start, end > dataSize};
}

// One piece of a container, as a dry run finds it.
struct PieceListing {
    enum class Fate {
        kWritten,      // created and filled with its bytes
        kCreatedEmpty, // created, then the cut fails on its entry
        kNotCreated,   // its file cannot be created: the cut fails there
        kNotReached,   // after the piece the cut failed on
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
// Returns 0. Raises ArrayBoundsError 7 when args holds no entry at all,
// and whatever is raised while a "catch " line is formed.
int runArguments(Host& host, Console& console, std::span<const std::string> args,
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

// vantok-list's dry run over files, in order, as one run: a later file
// that an earlier file's piece lands on is read as that piece.
std::vector<Listing> listInMemory(std::span<const MemoryFile> files);

// vantok-list --json's record for a file name of size bytes that begins
// with data, at least as many bytes as vantok reads of it.
std::string listInMemory(const std::string& name, std::string_view data, std::uint64_t size);

// What vantok NAME does with such a file: the line it prints, if any, and
// the files it writes, in the order it opens them, each with its bytes (a
// piece the cut failed on is there, empty).
struct CutInMemory {
    std::optional<std::string> line;
    std::vector<std::pair<std::string, std::string>> files;
};
CutInMemory cutInMemory(const std::string& name, std::string_view data, std::uint64_t size);

// What vantok FILE... does with files, in order, as one run: for each file,
// its line and the files it writes, with the bytes they hold once that
// file is done.
std::vector<CutInMemory> cutInMemory(std::span<const MemoryFile> files);

// The container that vantok-join BASE OUTPUT makes of pieces, piece k
// being BASE's piece file k. Raises what joinFiles raises.
std::string joinInMemory(const std::string& base, std::span<const std::string_view, kPieceCount> pieces);

}  // namespace vantok
