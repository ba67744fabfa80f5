// The output File, and what the hosts share. What the host's file
// operations take and give is public (vantok/vantok.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/exception.h"
#include "vantok/vantok.h"

namespace vantok {

// An output file, open for writing only, on the host that opened it. It has
// no buffer: every write goes straight to the platform. Destroying it
// closes it.
class File {
public:
    File(File&& other) noexcept
        : host_(other.host_), handle_(std::exchange(other.handle_, kNoHandle)) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File& operator=(File&&) = delete;
    ~File() { closeOutput(); }

    // Writes all count bytes from data with the host's writeBlock,
    // continuing after partial writes, or raises WriteException "unable to
    // write to stream" when the host writes nothing while bytes remain. A
    // count of 0 makes no platform call; any other on a closed File raises
    // WriteException "Stream is not writeable".
    void writeAll(const std::byte* data, std::uint32_t count);

    // Closes the handle if the File is open; the result is not examined.
    // Closing a File that is not open does nothing.
    void closeOutput() noexcept;

private:
    File(Host& host, FileHandle handle) noexcept : host_(&host), handle_(handle) {}
    friend File createOutput(Host& host, const std::string& name);

    Host* host_;
    // kNoHandle once closed or moved from.
    FileHandle handle_;
};

// Creates the named file on host, or truncates it to length zero, open for
// writing. Raises OpenException "Cannot open or create file 'NAME'".
File createOutput(Host& host, const std::string& name);

// What the hosts share.

// The name of writeFileSafely's temporary file, attempt after attempt:
// ".vantok-PID-N.tmp", short whatever the name it stands for. Each is
// created exclusively, so that two threads or processes never share one.
std::string temporaryFileName(std::uint64_t processId, unsigned attempt);

// Room for the longest temporaryFileName and its terminating NUL.
using TemporaryFileNameBuffer = std::array<char, 48>;

// temporaryFileName's name, NUL-terminated, written into name without
// allocating, for a host that must not fail for want of memory there.
void formTemporaryFileName(std::uint64_t processId, unsigned attempt,
                           TemporaryFileNameBuffer& name) noexcept;

// How many temporary names writeFileSafely tries before it gives up.
inline constexpr unsigned kTemporaryNameAttempts = 100;

// How deep "Couldn't convert string: " texts nest: the system text inside
// one is made at depth + 1, and left empty past this depth, so that a
// conversion that keeps failing cannot recurse without bound.
inline constexpr int kConversionDepth = 1;

}  // namespace vantok
