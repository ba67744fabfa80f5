/*
 * Serves file and console calls from maps and strings held in the MemoryHost object. Reads go
 * through storedFile, which raises for a name that is not there; putFile, writeFileSafely and
 * openOutput store under the name, and writeBlock finds the name through its handle. Each of these
 * also raises the name's count in writes_, which stampFile hands out as the mark of a change. A
 * size given to putFile affects querySize alone, and lasts until the file is stored again.
 */
#include "vantok/memory_host.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/exception.h"

namespace vantok {

namespace {

// Whether name's last part is longer than longest bytes (0: no limit).
bool tooLong(const std::string& name, std::size_t longest) {
    const std::size_t slash = name.rfind('/');
    // Counted in bytes after the last slash: "dir/abcd" gives 8 - 3 - 1 = 4, which is too long
    // when longest is 3.
    const std::size_t leaf = slash == std::string::npos ? name.size() : name.size() - slash - 1;
    return longest != 0 && leaf > longest;
}

// Stored files have one spelling each, and each takes a piece whose name
// the host holds.
class NameLookup final : public FileLookup {
public:
    explicit NameLookup(std::size_t longestName) : longestName_(longestName) {}

    std::optional<FileIdentity> identifyFile(const std::string& name) override {
        return locateFile(name);
    }

    std::optional<FileIdentity> locateFile(const std::string& name) override {
        // The stored files are not consulted: only name and fits are set, so a file that is stored
        // and one that is not get the same answer.
        FileIdentity identity;
        identity.name = name;
        identity.fits = !tooLong(name, longestName_);
        return identity;
    }

    PieceTarget probePiece(const std::string& name) override {
        PieceTarget target;
        target.identity = locateFile(name);
        target.refused = !target.identity->fits;
        return target;
    }

private:
    std::size_t longestName_;
};

}  // namespace

// nextHandle_ is left counting, so a handle from before the reset does not come to stand for a
// file opened after it.
void MemoryHost::reset() {
    files_.clear();
    reportedSizes_.clear();
    writes_.clear();
    openFiles_.clear();
    openedNames_.clear();
    out_.clear();
    err_.clear();
}

void MemoryHost::putFile(const std::string& name, const std::string& bytes) {
    files_[name] = bytes;
    reportedSizes_.erase(name);
    // Counted even when the bytes are the same as before, so a second put shows as a change in the
    // stamp.
    ++writes_[name];
}

void MemoryHost::putFile(const std::string& name, const std::string& bytes,
                         std::uint64_t reportedSize) {
    files_[name] = bytes;
    reportedSizes_[name] = reportedSize;
    ++writes_[name];
}

// An empty name names no file, as on every system.
const std::string& MemoryHost::storedFile(const std::string& name) {
    requireWellFormedName(name);
    const auto found = files_.find(name);
    if (found == files_.end() || name.empty()) {
        raiseFileError(*this, name, ENOENT);
    }
    return found->second;
}

std::string MemoryHost::systemErrorText(std::uint32_t code) {
    return std::strerror(static_cast<int>(code));
}

std::uint64_t MemoryHost::querySize(const std::string& name) {
    const std::string& bytes = storedFile(name);
    const auto reported = reportedSizes_.find(name);
    // A 5-byte file put with a reported size of 100 answers 100 here, while readWhole still gives
    // 5 bytes at most.
    return reported != reportedSizes_.end() ? reported->second : bytes.size();
}

FileContents MemoryHost::readWhole(const std::string& name, std::size_t limit) {
    const std::string& bytes = storedFile(name);
    const std::size_t count = std::min(bytes.size(), limit);
    auto copy = std::make_unique<std::byte[]>(count);
    std::memcpy(copy.get(), bytes.data(), count);
    return FileContents(std::move(copy), count);
}

std::size_t MemoryHost::readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                        FileStamp& stamp) {
    stamp = stampFile(name);
    const std::string& bytes = storedFile(name);
    const std::size_t count = std::min(bytes.size(), buffer.size());
    std::memcpy(buffer.data(), bytes.data(), count);
    return count;
}

FileStamp MemoryHost::stampFile(const std::string& name) {
    FileStamp stamp;
    stamp.size = storedFile(name).size();
    const auto found = writes_.find(name);
    // A count, not a time: two puts of equally long text after a reset give 1, then 2, so the
    // stamps differ although the sizes agree.
    stamp.changed = found != writes_.end() ? found->second : 0;
    return stamp;
}

std::string MemoryHost::readToEnd(const std::string& name) { return storedFile(name); }

OutputTarget MemoryHost::checkOutput(const std::string& name, bool mayReplace) {
    requireWellFormedName(name);
    if (!mayReplace && files_.contains(name)) {
        raiseOutputExists(name, EEXIST);
    }
    return {name};
}

void MemoryHost::writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) {
    requireWellFormedName(path);
    // Looked up again because checkOutput reserves nothing; the raise comes before the old bytes
    // are touched.
    if (!mayReplace && files_.contains(path)) {
        raiseOutputExists(path, EEXIST);
    }
    files_[path].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    reportedSizes_.erase(path);
    ++writes_[path];
}

std::unique_ptr<FileLookup> MemoryHost::startLookup() {
    return std::make_unique<NameLookup>(longestName_);
}

OpenedOutput MemoryHost::openOutput(const std::string& name) {
    requireWellFormedName(name);
    // Refused before anything is stored, so a name that is too long leaves no empty file behind.
    if (tooLong(name, longestName_)) {
        raiseOpenError(name, ENAMETOOLONG);
    }
    // What is written replaces the file, and a size reported for it.
    files_[name].clear();
    reportedSizes_.erase(name);
    ++writes_[name];
    openedNames_.push_back(name);
    const FileHandle handle = nextHandle_++;
    openFiles_[handle] = name;
    return {handle, 0};
}

std::uint32_t MemoryHost::writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept {
    // The handle must be open: at throws for one that is not, and an exception leaving a noexcept
    // function ends the program.
    const std::string& name = openFiles_.at(handle);
    files_[name].append(reinterpret_cast<const char*>(data), count);
    // openOutput made its count.
    if (const auto found = writes_.find(name); found != writes_.end()) {
        ++found->second;
    }
    return count;
}

void MemoryHost::closeHandle(FileHandle handle) noexcept { openFiles_.erase(handle); }

bool MemoryHost::writeStandardOutput(std::string_view bytes) noexcept {
    out_.append(bytes);
    return true;
}

bool MemoryHost::writeStandardError(std::string_view bytes) noexcept {
    err_.append(bytes);
    return true;
}

}  // namespace vantok
