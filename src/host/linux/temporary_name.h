// A short temporary file name in a folder, removed again unless released
// when the object goes away; a TemporaryFileWatch, if given, is told of it
// while it exists, so that the process can remove it when a signal ends it.
#pragma once

#include <cstdint>

#include "core/file_services.h"
#include "vantok/vantok.h"

namespace vantok::system {

class TemporaryName {
public:
    // dir: the folder, open; it must stay open while this object lives.
    TemporaryName(int dir, TemporaryFileWatch* watch) noexcept;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName();

    // Creates a new file under a free name, open for writing, into fd.
    // Returns 0 or the error code.
    std::uint32_t create(int& fd) noexcept;
    // Gives the unnamed file fd a free name (linkUnnamed). Returns 0, the
    // error code, or kCannotLinkUnnamed.
    std::uint32_t link(int fd) noexcept;

    const char* name() const noexcept { return name_.data(); }
    // The name has been renamed away: there is nothing left to remove.
    void release() noexcept;
    // Removes the name now, if it is there. Returns 0 or the error code of
    // the removal, after which the name is left where it is.
    std::uint32_t remove() noexcept;

private:
    template <typename Make>
    std::uint32_t makeFreeName(Make make) noexcept;

    int folder_;
    TemporaryFileWatch* watch_;
    bool named_ = false;
    TemporaryFileNameBuffer name_{};
};

}  // namespace vantok::system
