// vantok's error family: every failure the library raises, a host
// included, is one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vantok {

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

// Memory exhausted where the library or a host found it (an allocation
// that came back empty, an outcome that could not be kept). Its msg is
// empty, so a per-file report reads "catch " and nothing more. An
// allocation that fails in operator new raises std::bad_alloc, as the
// standard library's contract has it; the runs report that the same way.
class OutOfMemoryException : public Exception {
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

// A piece file could not be opened or created. errorCode is the
// platform's code for why, 0 where the host refused the file for its kind
// (a FIFO, a device) or where a dry run foresees the failure.
class OpenException : public StreamFileException {
public:
    OpenException(std::string msg, std::uint32_t errorCode)
        : StreamFileException(std::move(msg)), errorCode_(errorCode) {}
    std::uint32_t errorCode() const noexcept { return errorCode_; }

private:
    std::uint32_t errorCode_;
};

// A piece file could not be written in full.
class WriteException : public StreamException {
public:
    using StreamException::StreamException;
};

}  // namespace vantok
