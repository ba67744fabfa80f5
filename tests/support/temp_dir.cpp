#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vantok::testing {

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
        } else {
            entries[name] = readFile(entry.path()).value_or("<unreadable>");
        }
    }
    return entries;
}

}  // namespace vantok::testing
