// The system's own Host on Windows: its members are defined with the
// system's calls, a file for each job (read.cpp, piece_file.cpp,
// safe_write.cpp, identity.cpp, error_text.cpp, console.cpp). It holds
// nothing: the kind of file calls is the process's (fileCalls()).
#pragma once

#include "host/system_host.h"

namespace vantok::system {

class SystemHost final : public Host {
public:
    SystemHost() = default;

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
    std::unique_ptr<FileLookup> startLookup() override;
    std::string systemErrorText(std::uint32_t code) override;

    std::string_view lineEnd() const noexcept override;
    bool standardOutputIsTerminal() noexcept override;
    bool writeStandardOutput(std::string_view bytes) noexcept override;
    bool writeStandardError(std::string_view bytes) noexcept override;
};

}  // namespace vantok::system
