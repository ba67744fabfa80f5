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
#include <span>
#include <string>
#include <string_view>

#include "exception.h"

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

// Every byte of the named file, read in one allocation of exactly the size
// the opened file reports. The handle is closed on every path.
FileContents readWhole(const std::string& name);

// Creates the named file, or truncates it to length zero, open for writing.
// Raises OpenException "Cannot open or create file 'NAME'".
File createOutput(const std::string& name);

// Whether anything at all, of any kind, is found under name; a symbolic link
// counts, wherever it points. Raises FileException when the platform cannot
// tell.
bool fileExists(const std::string& name);

// Makes name a file holding exactly bytes, or leaves everything as it was:
// the bytes go to a new file beside name, which is put on the disk and then
// renamed to name. Unless mayReplace, an existing name is never replaced,
// not even one that appears meanwhile. Any failure removes the new file and
// raises FileException for name.
void writeFileSafely(const std::string& name, std::span<const std::byte> bytes, bool mayReplace);

// The platform's description of an error code, as UTF-8, without a trailing
// line break; empty when the platform has none.
std::string systemErrorText(std::uint32_t code);

// Helpers shared by the host implementations.

// Raises UtfException unless name is well-formed UTF-8.
void requireWellFormedName(std::string_view name);

// Raises FileException for name and code: "NAME: SYSTEM TEXT".
[[noreturn]] void raiseFileError(std::string_view name, std::uint32_t code);

// Raises OpenException for name.
[[noreturn]] void raiseOpenError(std::string_view name);

}  // namespace vantok
