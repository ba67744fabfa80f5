// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "support/container.h"
#include "support/files.h"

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

// Everything under dir, by path relative to it: a file's bytes (past 1 MiB,
// "<N bytes, hash H>", its data read a block at a time, its holes skipped),
// "<dir>" for
// a directory, "<link> TARGET" for a symbolic link, "<fifo>", "<device>" or
// "<socket>" for a special file, which is never opened.
std::map<std::string, std::string> snapshot(const std::filesystem::path& dir);

}  // namespace vantok::testing
