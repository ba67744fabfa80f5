// Sends one of the process's own standard streams to a file for the life of
// the object, so that in-process tests can read what the tool wrote there.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace vantok::testing {

class CapturedStream {
public:
    explicit CapturedStream(int fd);
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    ~CapturedStream();

    // What was written so far.
    std::string text() const;

private:
    int fd_;
    int saved_;
    TempDir dir_;
};

// Makes a directory the current one for the life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& path);
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
    ~CurrentDirectory();

private:
    std::filesystem::path saved_;
};

}  // namespace vantok::testing
