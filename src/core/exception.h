// The error family of the whole tool, and the functions that raise its
// members with their texts (exception.cpp holds every text). A failure is
// raised as one of these values where it is found. The library catches
// them in one place, each file's containment in the cut and the dry run;
// a command's own containment (vantok-list's list file, vantok-join) and
// the process's last-resort report (commands/tool.h) are the callers'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace vantok {

class Host;
enum class FileKind;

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

// The bounds check sites. Each number identifies one check and never
// depends on the input.
enum BoundsCheck : std::uint32_t {
    kCheckArgumentList = 7,  // the argument list holds the program name
    kCheckBaseName = 20,     // the argument, which names the pieces, is not empty
    kCheckTableEntry = 23,   // both bytes of a table entry lie inside the data
    kCheckPieceInsideData = 28,  // the piece lies inside the data (pieceLiesInside)
};

// Raises ArrayBoundsError for module "vantok" and tag.
[[noreturn]] void raiseBoundsError(std::uint32_t tag);

// Raises UtfException unless name is well-formed UTF-8.
void requireWellFormedName(std::string_view name);

// Raises FileException for name and code: "NAME: SYSTEM TEXT", the text as
// host gives it.
[[noreturn]] void raiseFileError(Host& host, std::string_view name, std::uint32_t code);

// Raises FileException "PATH: rebuilt, but its folder could not be flushed
// to disk: SYSTEM TEXT": path holds the new file, but its new name may not
// survive a crash.
[[noreturn]] void raiseUnflushedFolder(Host& host, std::string_view path, std::uint32_t code);

// Raises FileException "NAME: not a regular file (a KIND)".
[[noreturn]] void raiseNotRegular(std::string_view name, FileKind kind);

// Raises OpenException "Cannot open or create file 'NAME'".
[[noreturn]] void raiseOpenError(std::string_view name);

// Raises Exception "Couldn't convert string: " and systemText, the text of
// the conversion's own failure: a host makes it at one depth more, and
// leaves it empty past kConversionDepth, so that a conversion that keeps
// failing cannot recurse without bound.
[[noreturn]] void raiseConversionError(std::string_view systemText);

}  // namespace vantok
