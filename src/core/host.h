// The system the tool runs on, as one runtime interface: its files and its
// console. The file layer (core/fileio/file_services.h) and the console
// lines (core/console.h) go through the host in use, which is the system's
// own (host/system_host.cpp) unless useHost chose another, as the tests do
// with one that keeps everything in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/fileio/file_services.h"

namespace vantok {

class Host {
public:
    constexpr Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host() = default;

    // The file layer's operations, as file_services.h describes them.
    virtual std::uint64_t querySize(const std::string& name) = 0;
    virtual FileContents readWhole(const std::string& name, std::size_t limit) = 0;
    // Opens the named file for writing, created or truncated; kNoHandle when
    // it cannot (createOutput raises OpenException then).
    virtual FileHandle openOutput(const std::string& name) = 0;
    // One write; the number of bytes it took, 0 on failure.
    virtual std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept = 0;
    // Closes the handle; the result is not examined.
    virtual void closeHandle(FileHandle handle) noexcept = 0;
    virtual std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer) = 0;
    virtual std::string readToEnd(const std::string& name) = 0;
    virtual OutputTarget checkOutput(const std::string& name) = 0;
    virtual void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) = 0;
    virtual std::optional<FileIdentity> identifyFile(const std::string& name) = 0;
    virtual std::optional<FileIdentity> locateFile(const std::string& name) = 0;
    virtual PieceTarget probePiece(const std::string& name) = 0;
    virtual std::string systemErrorText(std::uint32_t code) = 0;

    // The console: the bytes a line feed becomes on the host's text
    // streams, whether standard output is a terminal, and writes that never
    // raise and say whether every byte went out.
    virtual std::string_view lineEnd() const noexcept = 0;
    virtual bool standardOutputIsTerminal() noexcept = 0;
    virtual bool writeStandardOutput(std::string_view bytes) noexcept = 0;
    virtual bool writeStandardError(std::string_view bytes) noexcept = 0;
};

// The host in use.
Host& host() noexcept;

// Makes host the one in use, until the next call.
void useHost(Host& host) noexcept;

// The system's own host, which is in use unless useHost chose another.
Host& systemHost() noexcept;

}  // namespace vantok
