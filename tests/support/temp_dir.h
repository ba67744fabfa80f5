// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/container.h"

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

// Everything under dir, by path relative to it: a file's bytes, "<dir>" for
// a directory, "<link> TARGET" for a symbolic link, "<fifo>", "<device>" or
// "<socket>" for a special file, which is never opened.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

}  // namespace vantok::testing
