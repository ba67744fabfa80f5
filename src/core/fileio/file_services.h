// File services: the only way the tool touches the file system. Each host has
// one implementation of these operations (file_services-posix.cpp,
// file_services-win32.cpp); everything above this header is host-neutral.
//
// Names are byte strings read as UTF-8. Every operation that takes a name
// checks it first and raises UtfException "4invalid UTF-8 sequence" before
// the file system is touched. No operation returns an error code: failures
// are raised as the error kinds below, and their msg is what the run prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/exception.h"

namespace vantok {

// A file operation that takes a name failed: the size query, the whole-file
// read, or writing a whole file. The text is the name, ": " and the
// platform's description of errorCode.
class FileException : public Exception {
public:
    FileException(std::string msg, std::uint32_t errorCode)
        : Exception(std::move(msg)), errorCode_(errorCode) {}
    std::uint32_t errorCode() const noexcept { return errorCode_; }

private:
    std::uint32_t errorCode_;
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

// The failures of a piece file, by the stream they belong to; the per-file
// containment takes them all as an Exception.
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

// A platform file handle wide enough for every host; -1 means none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoHandle = -1;

// An output file, open for writing only. It has no buffer: every write goes
// straight to the platform. Destroying it closes it.
class File {
public:
    File(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File& operator=(File&&) = delete;
    ~File() { closeOutput(); }

    // Writes all count bytes from data, continuing after partial writes, or
    // raises WriteException "unable to write to stream" when the platform
    // writes nothing while bytes remain. A count of 0 makes no platform call.
    void writeAll(const std::byte* data, std::uint32_t count);

    // One platform write; returns the number of bytes it took (0 on failure).
    // Raises WriteException "Stream is not writeable" on a closed File.
    std::uint32_t writeBlock(const std::byte* data, std::uint32_t count);

    // Closes the handle if the File is open; the result is not examined.
    // Closing a File that is not open does nothing.
    void closeOutput() noexcept;

private:
    explicit File(FileHandle handle) noexcept : handle_(handle), mayWrite_(true) {}
    friend File createOutput(const std::string& name);

    FileHandle handle_;
    bool mayWrite_;
};

// The size in bytes recorded for the entry the name finds.
std::uint64_t querySize(const std::string& name);

// The named file's first bytes: as many as the opened file reports, but no
// more than limit, read in one allocation of exactly that count. A file
// that ends before the count raises FileException "NAME: No data
// available" (the host's text for ENODATA). The handle is closed on every
// path.
FileContents readWhole(const std::string& name, std::size_t limit);

// Creates the named file, or truncates it to length zero, open for writing.
// Raises OpenException "Cannot open or create file 'NAME'".
File createOutput(const std::string& name);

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

// Reads the named regular file (or the regular file a symbolic link names)
// from its start into buffer, to its end or until buffer is full, whatever
// size the file reports; returns the count read. Anything but a regular
// file is refused before a byte is read: FileException "NAME: not a regular
// file (a FIFO)" and so on. Never waits for a writer.
std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer);

// The named file's bytes, to its end, whatever it is (a FIFO or a pipe from
// a process substitution is read as it comes); "-" is standard input.
// FileException "NAME: SYSTEM TEXT" when it cannot be opened or read. For
// a list of names given to a command, which may be of any size.
std::string readToEnd(const std::string& name);

// Where writeFileSafely must put a file meant for name: name itself when
// nothing is there, or when a regular file is; the target's own path when
// name is a symbolic link to a regular file.
struct OutputTarget {
    std::string path;
    bool exists = false;
};

// Raises FileException "NAME: not a regular file (...)" when name is a
// directory, a device, a FIFO, a socket or a dangling symbolic link.
OutputTarget checkOutput(const std::string& name);

// Makes path a file holding exactly bytes, or leaves everything as it was:
// the bytes go to a new file in path's folder, which is put on the disk and
// then given the name path; the folder is put on the disk after it. The new
// file is unnamed where the host allows it, so that nothing is left behind
// even when the process is killed; otherwise it has a short name of its own
// and is removed if the process is interrupted (SIGINT, SIGTERM, SIGHUP).
// Unless mayReplace, an existing path is never replaced, not even one that
// appears meanwhile, except on a file system without hard links or an
// atomic no-replace rename, where it is checked just before the rename.
// Any failure removes the new file and raises FileException for path.
void writeFileSafely(const std::string& path, std::span<const std::byte> bytes, bool mayReplace);

// A file or the place of one, for telling whether two names are one file.
// exists: the file that a name finds, by its device and inode (on Windows,
// which has no inodes: its full path, as the file system compares names),
// folder holding the inode and name empty. Otherwise where a file of this
// name would live: its folder's device and inode, and its last component
// (on Windows, again the full path). fits is false when the file system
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

// Which file name stands for: the file it finds when there is one
// (symbolic links followed, as opening it follows them), otherwise the
// place where opening it for writing would create one (a dangling link
// leads to its target's place). Two names are one file exactly when their
// identities are the same, as long as nothing is created in between.
// Nothing when the folder cannot be looked at.
std::optional<FileIdentity> identifyFile(const std::string& name);

// Where a file of this name would live, whether or not it exists: never
// exists. Nothing when the folder cannot be looked at.
std::optional<FileIdentity> locateFile(const std::string& name);

// What creating a piece file of this name would meet, as far as can be
// told without creating anything, in one look: the file's identity, as
// identifyFile gives it, and whether createOutput is bound to fail. It is
// bound to fail where the name finds something that must not take a piece
// (a directory, a FIFO, a device, a socket, a symbolic link followed to
// one, a loop of links; on Windows a reserved device name such as CON, NUL
// or COM1), a file that may not be written, or nothing in a folder that
// may not be written or is not there. The dry run predicts the failure
// from it. Raises what createOutput raises for a name the system cannot
// take at all.
struct PieceTarget {
    std::optional<FileIdentity> identity;
    bool refused = false;
};
PieceTarget probePiece(const std::string& name);

// The platform's description of an error code, as UTF-8, without a trailing
// line break; empty when the platform has none.
std::string systemErrorText(std::uint32_t code);

// Helpers shared by the host implementations.

// Raises UtfException unless name is well-formed UTF-8.
void requireWellFormedName(std::string_view name);

// Raises FileException for name and code: "NAME: SYSTEM TEXT".
[[noreturn]] void raiseFileError(std::string_view name, std::uint32_t code);

// Raises FileException "PATH: rebuilt, but its folder could not be flushed
// to disk: SYSTEM TEXT": path holds the new file, but its new name may not
// survive a crash.
[[noreturn]] void raiseUnflushedFolder(std::string_view path, std::uint32_t code);

// Raises OpenException for name.
[[noreturn]] void raiseOpenError(std::string_view name);

// The name of writeFileSafely's temporary file, attempt after attempt:
// ".vantok-PID-N.tmp", short whatever the name it stands for.
std::string temporaryFileName(std::uint64_t processId, unsigned attempt);

// How many temporary names writeFileSafely tries before it gives up.
inline constexpr unsigned kTemporaryNameAttempts = 100;

// How deep "Couldn't convert string: " texts nest: the system text inside
// one is made at depth + 1, and left empty past this depth, so that a
// conversion that keeps failing cannot recurse without bound.
inline constexpr int kConversionDepth = 1;

// Raises Exception "Couldn't convert string: " and the system text of code,
// which textAt makes (textAt(code, depth + 1)) unless depth is the deepest.
[[noreturn]] void raiseConversionError(std::uint32_t code, int depth,
                                       std::string (*textAt)(std::uint32_t code, int depth));

// Raises FileException "NAME: not a regular file (a KIND)".
[[noreturn]] void raiseNotRegular(std::string_view name, FileKind kind);

}  // namespace vantok
