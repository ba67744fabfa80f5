/*
 * Runs the Host calls on maps and strings at namespace scope, so that the single MemoryHost
 * object, which has no data of its own, and the functions in memory work on the same state. A
 * caller starts with reset, lays out files with putFile, lets code run against the host, and then
 * looks at the stored files and console text. Output goes through openOutput, which empties the
 * file and gives a handle, then writeBlock, which appends, and closeHandle; writeFileSafely stores
 * a file in one step.
 */
#include "host/memory_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/fileio/file_services.h"

namespace vantok {

namespace {

std::map<std::string, std::string> storedFiles;
// Holds entries just for files put with a reported size; the others answer querySize with their
// real length.
std::map<std::string, std::uint64_t> reportedSizes;
std::map<FileHandle, std::string> openFiles;
std::vector<std::string> openedNames;
FileHandle nextHandle = 1;
std::string out;
std::string err;

// The stored file of that name; FileException "NAME: No such file or
// directory" when there is none. An empty name names no file, as on every
// system.
const std::string& storedFile(const std::string& name) {
    requireWellFormedName(name);
    const auto found = storedFiles.find(name);
    if (found == storedFiles.end() || name.empty()) {
        raiseFileError(name, ENOENT);
    }
    return found->second;
}

class MemoryHost final : public Host {
public:
    std::string systemErrorText(std::uint32_t code) override {
        return std::strerror(static_cast<int>(code));
    }

    std::uint64_t querySize(const std::string& name) override {
        const std::string& bytes = storedFile(name);
        const auto reported = reportedSizes.find(name);
        return reported != reportedSizes.end() ? reported->second : bytes.size();
    }

    FileContents readWhole(const std::string& name, std::size_t limit) override {
        const std::string& bytes = storedFile(name);
        // A file longer than limit is cut without an error: 10 bytes with a limit of 4 give the
        // first 4.
        const std::size_t count = std::min(bytes.size(), limit);
        auto copy = std::make_unique<std::byte[]>(count);
        std::memcpy(copy.get(), bytes.data(), count);
        return FileContents(std::move(copy), count);
    }

    std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer) override {
        const std::string& bytes = storedFile(name);
        const std::size_t count = std::min(bytes.size(), buffer.size());
        std::memcpy(buffer.data(), bytes.data(), count);
        return count;
    }

    std::string readToEnd(const std::string& name) override { return storedFile(name); }

    OutputTarget checkOutput(const std::string& name) override {
        requireWellFormedName(name);
        return {name, storedFiles.contains(name)};
    }

    void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                         bool mayReplace) override {
        requireWellFormedName(path);
        // operator[] below creates a missing entry and hands back an existing one to be
        // overwritten, so this check has to come first.
        if (!mayReplace && storedFiles.contains(path)) {
            raiseFileError(path, EEXIST);
        }
        storedFiles[path].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    // Stored files have one spelling each, and each takes a piece.
    std::optional<FileIdentity> identifyFile(const std::string& name) override {
        return locateFile(name);
    }

    std::optional<FileIdentity> locateFile(const std::string& name) override {
        // The name is the whole identity here: "a" and "./a" count as two files, and whether a
        // file is stored is not looked up.
        FileIdentity identity;
        identity.name = name;
        return identity;
    }

    PieceTarget probePiece(const std::string& name) override { return {locateFile(name), false}; }

    FileHandle openOutput(const std::string& name) override {
        requireWellFormedName(name);
        storedFiles[name].clear();
        openedNames.push_back(name);
        const FileHandle handle = nextHandle++;
        openFiles[handle] = name;
        return handle;
    }

    std::uint32_t writeBlock(FileHandle handle, const std::byte* data,
                             std::uint32_t count) noexcept override {
        // The handle has to come from openOutput and still be open: at throws for another, which
        // in a noexcept function ends the program.
        storedFiles[openFiles.at(handle)].append(reinterpret_cast<const char*>(data), count);
        return count;
    }

    void closeHandle(FileHandle handle) noexcept override { openFiles.erase(handle); }

    std::string_view lineEnd() const noexcept override { return "\n"; }

    bool standardOutputIsTerminal() noexcept override { return false; }

    bool writeStandardOutput(std::string_view bytes) noexcept override {
        out.append(bytes);
        return true;
    }

    bool writeStandardError(std::string_view bytes) noexcept override {
        err.append(bytes);
        return true;
    }
};

MemoryHost memoryHost;

}  // namespace

namespace memory {

Host& host() noexcept { return memoryHost; }

void reset() {
    useHost(memoryHost);
    storedFiles.clear();
    reportedSizes.clear();
    // nextHandle is not set back, so handles given out before the reset are not reused for new
    // files.
    openFiles.clear();
    openedNames.clear();
    out.clear();
    err.clear();
}

void putFile(const std::string& name, const std::string& bytes) {
    storedFiles[name] = bytes;
    reportedSizes.erase(name);
}

void putFile(const std::string& name, const std::string& bytes, std::uint64_t reportedSize) {
    storedFiles[name] = bytes;
    reportedSizes[name] = reportedSize;
}

// The reference is to the live map, so it shows later writes and is emptied by reset; copy it to
// keep a result.
const std::map<std::string, std::string>& files() { return storedFiles; }

const std::vector<std::string>& openedOutputs() { return openedNames; }

// closeHandle takes an entry out, so a count above zero after a run means an output was left open.
std::size_t openOutputs() { return openFiles.size(); }

const std::string& standardOutput() { return out; }

const std::string& standardError() { return err; }

}  // namespace memory

}  // namespace vantok
