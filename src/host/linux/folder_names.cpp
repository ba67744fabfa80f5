#include "host/linux/folder_names.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace vantok::system {

namespace {

// How many bytes of a folder one lookup of a name costs about as much as
// reading: a lookup walks the folder's index, a read takes each entry once.
constexpr std::uint64_t kBytesPerLookup = 1024;

}  // namespace

bool FolderNames::mayHold(std::string_view leaf) {
    if (!tried_) {
        asked_ += kBytesPerLookup;
        if (asked_ >= size_) {
            tried_ = true;
            read();
        }
    }
    return !read_ ||
           std::binary_search(hashes_.begin(), hashes_.end(), std::hash<std::string_view>()(leaf));
}

void FolderNames::read() {
    DIR* folder = ::opendir(folder_.c_str());
    if (folder == nullptr) {
        return;  // not readable (a drop folder): every name is looked up
    }
    // readdir ends with nothing both at the end and on an error, which
    // only errno tells apart; a read cut short is not used.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        hashes_.push_back(std::hash<std::string_view>()(entry->d_name));
    }
    read_ = errno == 0;
    ::closedir(folder);
    std::sort(hashes_.begin(), hashes_.end());
}

}  // namespace vantok::system
