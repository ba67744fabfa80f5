// The system's own Host, one class for every system: each system's folder
// (linux/, win32/) defines its members with its own calls, a file for
// each job (read.cpp, piece_file.cpp, safe_write.cpp, identity.cpp,
// error_text.cpp, console.cpp), and makes the host in system_host.cpp.
// makeSystemHost and TemporaryFileWatch are public (vantok/vantok.h).
#pragma once

#include <memory>

#include "core/file_services.h"
#include "vantok/vantok.h"

namespace vantok::system {

class SystemHost final : public Host {
public:
    SystemHost(TemporaryFileWatch* watch,
               std::shared_ptr<const SystemErrorTexts> errorTexts) noexcept;
    SystemHost(const SystemHost&) = delete;
    SystemHost& operator=(const SystemHost&) = delete;
    ~SystemHost() override;

    std::uint64_t querySize(const std::string& name) override;
    FileContents readWhole(const std::string& name, std::size_t limit) override;
    OpenedOutput openOutput(const std::string& name) override;
    std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                             std::uint32_t count) noexcept override;
    void closeHandle(FileHandle handle) noexcept override;
    std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                FileStamp& stamp) override;
    FileStamp stampFile(const std::string& name) override;
    std::string readToEnd(const std::string& name) override;
    OutputTarget checkOutput(const std::string& name, bool mayReplace) override;
    void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                         bool mayReplace) override;
    std::unique_ptr<FileLookup> startLookup() override;
    std::string systemErrorText(std::uint32_t code) override;

    std::string_view lineEnd() const noexcept override;
    bool standardOutputIsTerminal() noexcept override;
    bool writeStandardOutput(std::string_view bytes) noexcept override;
    bool writeStandardError(std::string_view bytes) noexcept override;

private:
    // Told of every temporary file, where the system has signals to remove
    // it on.
    TemporaryFileWatch* watch_;
    // What the system's error texts need, as given or loaded when the
    // first is asked for, so that a run which prints none opens no locale
    // file; each system's error_text.cpp defines it.
    std::shared_ptr<const SystemErrorTexts> errorTexts_;
};

}  // namespace vantok::system
