// The error family shared by the whole tool. Every failure is raised as one
// of these values and caught in exactly two places: the run's per-file
// containment and the process's last-resort report.
#pragma once

#include <exception>
#include <new>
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
// bounds errors (ArrayBoundsError) and the companions' refusals of their
// input. The fuzz targets tell a refusal from a failure by it.
class Error : public Exception {
public:
    using Exception::Exception;
};

// Memory exhausted anywhere. Its msg is empty, so a per-file report reads
// "catch " and nothing more. It is also a std::bad_alloc, so that the
// allocation handler may raise it from inside operator new; it is caught as
// an Exception, its what() is its display text.
class OutOfMemoryException : public Exception, public std::bad_alloc {
public:
    OutOfMemoryException() : Exception(std::string()) {}
    const char* what() const noexcept override { return "Out of memory"; }
    std::string_view displayText() const noexcept override { return "Out of memory"; }
};

// Installed as the process's new-handler: turns every failed allocation into
// an OutOfMemoryException where it happens. Also raised directly where an
// allocation that may fail (new (std::nothrow)) does. It first hands back
// the memory that keepMemoryForErrors set aside, so that the error value
// itself can be made when nothing else can be had.
[[noreturn]] void raiseOutOfMemory();

// Sets a little memory aside for raiseOutOfMemory, unless it already is.
// Returns false when even that cannot be had. Without it, the C++ runtime
// could not make the error value and would end the process.
bool keepMemoryForErrors() noexcept;

}  // namespace vantok
