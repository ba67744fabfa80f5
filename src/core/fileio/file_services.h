// The file layer's types: what the host's file operations (core/host.h)
// take and give, the output File, and what the hosts share.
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

class Host;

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

// An output file, open for writing only, on the host that opened it. It has
// no buffer: every write goes straight to the platform. Destroying it
// closes it.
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
    File(Host& host, FileHandle handle) noexcept : host_(&host), handle_(handle), mayWrite_(true) {}
    friend File createOutput(Host& host, const std::string& name);

    Host* host_;
    FileHandle handle_;
    bool mayWrite_;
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
    bool exists = false;
};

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

// What creating a piece file of a name would meet, as far as can be told
// without creating anything: the file's identity, as identifyFile gives
// it, and whether createOutput is bound to fail.
struct PieceTarget {
    std::optional<FileIdentity> identity;
    bool refused = false;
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
};

// What the hosts share.

// The name of writeFileSafely's temporary file, attempt after attempt:
// ".vantok-PID-N.tmp", short whatever the name it stands for. Each is
// created exclusively, so that two threads or processes never share one.
std::string temporaryFileName(std::uint64_t processId, unsigned attempt);

// How many temporary names writeFileSafely tries before it gives up.
inline constexpr unsigned kTemporaryNameAttempts = 100;

// How deep "Couldn't convert string: " texts nest: the system text inside
// one is made at depth + 1, and left empty past this depth, so that a
// conversion that keeps failing cannot recurse without bound.
inline constexpr int kConversionDepth = 1;

}  // namespace vantok
