// A short temporary file name in a folder, removed again unless released:
// when the object goes away, and when SIGINT, SIGTERM or SIGHUP ends the
// process while it exists (the signal is then raised again, so that the
// exit status tells it).
#pragma once

#include <cstdint>

namespace vantok::posix {

class TemporaryName {
public:
    // dir: the folder, open; it must stay open while this object lives.
    explicit TemporaryName(int dir) noexcept;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName();

    // Creates a new file under a free name, open for writing, into fd.
    // Returns 0 or the error code.
    std::uint32_t create(int& fd) noexcept;
    // Gives the unnamed file fd a free name (linkUnnamed). Returns 0, the
    // error code, or kCannotLinkUnnamed.
    std::uint32_t link(int fd) noexcept;

    const char* name() const noexcept;
    // The name has been renamed away: there is nothing left to remove.
    void release() noexcept;
};

}  // namespace vantok::posix
