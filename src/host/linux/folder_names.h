// The names in one folder, for a dry run that asks whether many names
// exist there: once it has asked about enough of them that one read of the
// folder costs less than asking on, the folder is read, and a name it does
// not hold then costs no system call. The folder's size stands in for the
// cost of reading it, so a folder that is asked about only a little is
// never read. Only a hash of each name is kept, 8 bytes a name: a hash
// that two names share costs one lookup more, never a wrong answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantok::system {

class FolderNames {
public:
    // folder: its path; size: its st_size.
    FolderNames(std::string folder, std::uint64_t size) : folder_(std::move(folder)), size_(size) {}

    // False only when a read of the folder showed that it holds no leaf.
    bool mayHold(std::string_view leaf);

private:
    void read();

    std::string folder_;
    std::uint64_t size_;
    std::uint64_t asked_ = 0;
    bool tried_ = false;
    bool read_ = false;
    std::vector<std::size_t> hashes_;  // sorted
};

}  // namespace vantok::system
