// The in-memory host: files and console output kept in memory, for tests
// and for programs that cut in memory.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/host.h"

namespace vantok {

// A host that keeps files and console output in memory: the browser's
// host, which holds the files a page hands over, and the one the fuzz
// targets and in-process tests run the commands' logic on, unchanged.
class MemoryHost final : public Host {
public:
    MemoryHost() = default;

    // Forgets every file, every open handle and all console output.
    void reset();

    // From now on a name whose last part (after its last '/') is longer
    // than bytes cannot be created, as on a file system that holds names of
    // up to that many bytes; 0, as at first, for no limit.
    void limitNameLength(std::size_t bytes) noexcept { longestName_ = bytes; }

    void putFile(const std::string& name, const std::string& bytes);
    // A file whose size query answers reportedSize, as if it changed
    // between the size query and the read.
    void putFile(const std::string& name, const std::string& bytes, std::uint64_t reportedSize);

    const std::map<std::string, std::string>& files() const noexcept { return files_; }
    // The names of the output files opened since reset(), in the order
    // they were opened, once for each opening.
    const std::vector<std::string>& openedOutputs() const noexcept { return openedNames_; }
    // How many output files are open now.
    std::size_t openOutputs() const noexcept { return openFiles_.size(); }
    // What reached standard output and standard error.
    const std::string& standardOutput() const noexcept { return out_; }
    const std::string& standardError() const noexcept { return err_; }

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

    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return false; }
    bool writeStandardOutput(std::string_view bytes) noexcept override;
    bool writeStandardError(std::string_view bytes) noexcept override;

private:
    // The stored file of that name; FileException "NAME: No such file or
    // directory" when there is none.
    const std::string& storedFile(const std::string& name);

    std::map<std::string, std::string> files_;
    std::map<std::string, std::uint64_t> reportedSizes_;
    // How many times each file was written: its stamp's change time.
    std::map<std::string, std::uint64_t> writes_;
    std::map<FileHandle, std::string> openFiles_;
    std::vector<std::string> openedNames_;
    FileHandle nextHandle_ = 1;
    std::size_t longestName_ = 0;
    std::string out_;
    std::string err_;
};

}  // namespace vantok
