// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantok::testing {

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to path, replacing what was there.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The file's bytes, or nothing when there is no such file.
std::optional<std::string> readFile(const std::filesystem::path& path);

// A container of the given length whose table holds ends; the bytes after
// the table follow a pattern, so that any misplaced slice shows.
std::string makeContainer(const std::array<std::uint16_t, 24>& ends, std::size_t length);

// Ends that cut a container of length bytes into 24 pieces of different
// sizes, the last ending exactly at length.
std::array<std::uint16_t, 24> risingEnds(std::size_t length);

}  // namespace vantok::testing
