// The system's own Host, declared once for every host: each host's files
// (file_services-*, output_files-*, console-*) define its members with the
// system's calls. Only those files and system_host.cpp include this header.
#pragma once

#include "core/host.h"

namespace vantok::system {

class SystemHost final : public Host {
public:
    constexpr SystemHost() = default;

    std::uint64_t querySize(const std::string& name) override;
    FileContents readWhole(const std::string& name, std::size_t limit) override;
    FileHandle openOutput(const std::string& name) override;
    std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                             std::uint32_t count) noexcept override;
    void closeHandle(FileHandle handle) noexcept override;
    std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer) override;
    std::string readToEnd(const std::string& name) override;
    OutputTarget checkOutput(const std::string& name) override;
    void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                         bool mayReplace) override;
    std::optional<FileIdentity> identifyFile(const std::string& name) override;
    std::optional<FileIdentity> locateFile(const std::string& name) override;
    PieceTarget probePiece(const std::string& name) override;
    std::string systemErrorText(std::uint32_t code) override;

    std::string_view lineEnd() const noexcept override;
    bool standardOutputIsTerminal() noexcept override;
    bool writeStandardOutput(std::string_view bytes) noexcept override;
    bool writeStandardError(std::string_view bytes) noexcept override;
};

}  // namespace vantok::system
