// The system's own Host on Linux: its members are defined with the
// system's calls, a file for each job (read.cpp, piece_file.cpp,
// safe_write.cpp, identity.cpp, error_text.cpp, console.cpp).
#pragma once

#include <locale.h>

#include "host/system_host.h"

namespace vantok::system {

class SystemHost final : public Host {
public:
    explicit SystemHost(TemporaryFileWatch* watch) noexcept : watch_(watch) {}
    SystemHost(const SystemHost&) = delete;
    SystemHost& operator=(const SystemHost&) = delete;
    ~SystemHost() override;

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

private:
    // The locale's text of code in UTF-8; depth as raiseConversionError
    // says.
    std::string errorTextAt(std::uint32_t code, int depth);
    std::string toUtf8(const char* text, int depth);

    TemporaryFileWatch* watch_;
    // The user's locale, loaded when the first system text is needed, so
    // that a run which prints none opens no locale file.
    locale_t locale_ = nullptr;
};

}  // namespace vantok::system
