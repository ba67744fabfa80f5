// File services above the host: each operation goes to the host in use,
// and File keeps its own state, so that no host repeats it.
#include <string>
#include <utility>

#include "core/fileio/file_services.h"
#include "core/fileio/utf8.h"
#include "core/host.h"

namespace vantok {

std::uint64_t querySize(const std::string& name) { return host().querySize(name); }

FileContents readWhole(const std::string& name, std::size_t limit) {
    return host().readWhole(name, limit);
}

File createOutput(const std::string& name) {
    // A host reports failure to open as kNoHandle; turning it into an exception here means that a
    // File returned to the caller holds an open handle.
    const FileHandle handle = host().openOutput(name);
    if (handle == kNoHandle) {
        raiseOpenError(name);
    }
    return File(handle);
}

std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer) {
    return host().readRegularFile(name, buffer);
}

std::string readToEnd(const std::string& name) { return host().readToEnd(name); }

OutputTarget checkOutput(const std::string& name) { return host().checkOutput(name); }

void writeFileSafely(const std::string& path, std::span<const std::byte> bytes, bool mayReplace) {
    host().writeFileSafely(path, bytes, mayReplace);
}

std::optional<FileIdentity> identifyFile(const std::string& name) {
    return host().identifyFile(name);
}

std::optional<FileIdentity> locateFile(const std::string& name) {
    return host().locateFile(name);
}

PieceTarget probePiece(const std::string& name) { return host().probePiece(name); }

std::string systemErrorText(std::uint32_t code) { return host().systemErrorText(code); }

std::uint32_t File::writeBlock(const std::byte* data, std::uint32_t count) {
    // Closing a File and moving from it both clear mayWrite_, so kNoHandle never reaches the host
    // as a handle to write to.
    if (!mayWrite_) {
        throw WriteException("Stream is not writeable");
    }
    return host().writeBlock(handle_, data, count);
}

void File::closeOutput() noexcept {
    // This check lets the destructor run after an explicit close, or on a File that was moved
    // from, without closing anything twice.
    if (handle_ == kNoHandle) {
        return;
    }
    mayWrite_ = false;
    host().closeHandle(handle_);
    // Forgotten at once, because the platform may give the same handle value to the next file
    // opened, which a second close would then hit.
    handle_ = kNoHandle;
}

// Ownership passes over whole: other keeps neither the handle nor the right to write, so just one
// of the two destructors closes the file.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      mayWrite_(std::exchange(other.mayWrite_, false)) {}

void File::writeAll(const std::byte* data, std::uint32_t count) {
    // A count of 0 never enters the loop, so it succeeds even on a closed File. If the host takes
    // 4 of 10 bytes, the next round starts at data + 4 with 6 left.
    while (count > 0) {
        const std::uint32_t written = writeBlock(data, count);
        // Without this stop, a host that takes nothing would keep the loop running forever. Bytes
        // taken in earlier rounds stay in the file.
        if (written == 0) {
            throw WriteException("unable to write to stream");
        }
        data += written;
        // Relies on the host never reporting more than it was given: count is unsigned and would
        // wrap past zero.
        count -= written;
    }
}

void requireWellFormedName(std::string_view name) {
    const std::size_t bad = findInvalidUtf8(name);
    // The comparison is with kWellFormed and not with 0, since index 0 is a real answer: the very
    // first byte is ill-formed.
    if (bad != kWellFormed) {
        throw UtfException(bad);
    }
}

void raiseFileError(std::string_view name, std::uint32_t code) {
    std::string text(name);
    text += ": ";
    text += systemErrorText(code);
    // The code travels beside the text, so a caller can tell errors apart without parsing the
    // message.
    throw FileException(std::move(text), code);
}

void raiseUnflushedFolder(std::string_view path, std::uint32_t code) {
    std::string text(path);
    text += ": rebuilt, but its folder could not be flushed to disk: ";
    text += systemErrorText(code);
    throw FileException(std::move(text), code);
}

std::string temporaryFileName(std::uint64_t processId, unsigned attempt) {
    // Process 4711 at attempt 0 gives ".vantok-4711-0.tmp". The longest name, with 20 digits for
    // the process and 10 for a 32-bit attempt, has 43 characters.
    return ".vantok-" + std::to_string(processId) + "-" + std::to_string(attempt) + ".tmp";
}

void raiseConversionError(std::uint32_t code, int depth,
                          std::string (*textAt)(std::uint32_t code, int depth)) {
    std::string text = "Couldn't convert string: ";
    // At depth 0 textAt is called with depth 1; should its own conversion fail and come back here
    // with that depth, the text ends after the prefix and the recursion stops.
    if (depth < kConversionDepth) {
        text += textAt(code, depth + 1);
    }
    throw Exception(std::move(text));
}

void raiseOpenError(std::string_view name) {
    std::string text = "Cannot open or create file '";
    text += name;
    text += "'";
    throw OpenException(std::move(text));
}

void raiseNotRegular(std::string_view name, FileKind kind) {
    // In the order of FileKind.
    constexpr std::string_view kKinds[] = {
        "a special file",  // kRegular: never refused
        "a directory",        "a FIFO",         "a socket",
        "a character device", "a block device", "a symbolic link to nothing",
        "a special file",  // kOther
    };
    std::string text(name);
    text += ": not a regular file (";
    // The enumerator's value is the index, so kFifo, which is 2, picks "a FIFO". A kind added to
    // FileKind needs its entry at the same position, or the lookup names the wrong kind or reads
    // past the table.
    text += kKinds[static_cast<std::size_t>(kind)];
    text += ")";
    // The code is 0 because the refusal comes from the kind of file found, not from a system
    // error.
    throw FileException(std::move(text), 0);
}

}  // namespace vantok
