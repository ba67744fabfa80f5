// The contract for writing a host: the system the library works on. A
// program hands a Host to every run; the library brings the system's own
// (makeSystemHost, vantok/vantok.h) and one in memory
// (vantok/memory_host.h). Each call below says what it must do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vantok/errors.h"

namespace vantok {

// ---------------------------------------------------------------------------
// The host: the system the library works on, its files and its console
// streams. Names are byte strings read as UTF-8. Every operation that takes
// a name checks it first and raises UtfException "4invalid UTF-8 sequence"
// before the file system is touched. Failures are raised as the error
// family's members, and their msg is what the run prints; only the piece
// file's calls (openOutput, writeBlock, closeHandle) answer with a value
// instead, kNoHandle and the platform's code or a count of 0, for
// createOutput and the File it gives to raise.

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

// What Host::openOutput gives.
struct OpenedOutput {
    FileHandle handle = kNoHandle;
    std::uint32_t errorCode = 0;
};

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
// raise and say whether every byte went out. A Console (vantok/vantok.h)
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

    // Opens the named file for writing, created or truncated. When it
    // cannot, the handle is kNoHandle and errorCode the platform's code for
    // why (createOutput raises OpenException with it). Only a regular file
    // takes a piece: whatever else the name finds is left as it was, with
    // errorCode 0.
    virtual OpenedOutput openOutput(const std::string& name) = 0;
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

}  // namespace vantok
