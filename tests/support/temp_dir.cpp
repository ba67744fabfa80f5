#include "support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vantok::testing {

namespace {

// A file up to this size is kept whole; a larger one (a sparse gibibyte,
// say) as its size and a hash, so that a snapshot never holds it.
constexpr std::uintmax_t kWholeFileBytes = std::uintmax_t{1} << 20U;

// FNV-1a, 64-bit.
class Hash {
public:
    void add(const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            value_ = (value_ ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3U;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325U;
};

// "<N bytes, hash H>": the file's size and a hash of where its data lies and
// what it holds, read a block at a time. Holes, which read as zeros, are
// skipped where the file system tells them; nothing if it cannot be read.
std::optional<std::string> sizeAndHash(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    Hash hash;
    std::array<char, 65536> block{};
    bool whole = size >= 0;
    for (off_t at = 0; whole && at < size;) {
        // ENXIO: a hole from here to the end; another error: no holes told.
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break;
        }
        data = std::max(data, at);
        off_t end = ::lseek(fd, data, SEEK_HOLE);
        end = end > data ? end : size;
        hash.add(reinterpret_cast<const char*>(&data), sizeof data);
        for (at = data; whole && at < end;) {
            const auto wanted =
                static_cast<std::size_t>(std::min(end - at, static_cast<off_t>(block.size())));
            const ssize_t got = ::pread(fd, block.data(), wanted, at);
            whole = got > 0;
            if (whole) {
                hash.add(block.data(), static_cast<std::size_t>(got));
                at += got;
            }
        }
    }
    ::close(fd);
    if (!whole) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << "<" << size << " bytes, hash " << std::hex << hash.value() << ">";
    return text.str();
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vantok-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        if (entry.is_symlink()) {
            entries[name] = "<link> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "<dir>";
        } else if (entry.is_fifo()) {
            entries[name] = "<fifo>";  // never opened: that would wait for a writer
        } else if (entry.is_character_file() || entry.is_block_file()) {
            entries[name] = "<device>";
        } else if (entry.is_socket()) {
            entries[name] = "<socket>";
        } else if (entry.file_size() > kWholeFileBytes) {
            entries[name] = sizeAndHash(entry.path()).value_or("<unreadable>");
        } else {
            entries[name] = readFile(entry.path()).value_or("<unreadable>");
        }
    }
    return entries;
}

}  // namespace vantok::testing
