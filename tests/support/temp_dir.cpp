#include "support/temp_dir.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace vantok::testing {

namespace {

// A file up to this size is kept whole; a larger one (a sparse gibibyte,
// say) as its size and a hash, so that a snapshot never holds it.
constexpr std::uintmax_t kWholeFileBytes = std::uintmax_t{1} << 20U;

// The file's size and FNV-1a (64-bit) over its bytes, eight at a time, read
// a block at a time: "<N bytes, hash H>", or nothing if it cannot be read.
std::optional<std::string> sizeAndHash(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    constexpr std::uint64_t kPrime = 0x100000001b3U;
    std::uint64_t hash = 0xcbf29ce484222325U;
    std::uintmax_t size = 0;
    std::array<char, 65536> block{};
    while (in.read(block.data(), block.size()) || in.gcount() > 0) {
        const auto count = static_cast<std::size_t>(in.gcount());
        std::size_t at = 0;
        for (; at + sizeof(std::uint64_t) <= count; at += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, block.data() + at, sizeof word);
            hash = (hash ^ word) * kPrime;
        }
        for (; at < count; ++at) {
            hash = (hash ^ static_cast<unsigned char>(block[at])) * kPrime;
        }
        size += count;
    }
    std::ostringstream text;
    text << "<" << size << " bytes, hash " << std::hex << hash << ">";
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
