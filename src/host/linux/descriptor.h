// An open file descriptor with one owner, closed exactly once: by close(),
// which gives the result, or else when the owner goes away.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace vantok::system {

class Descriptor {
public:
    // fd: an open descriptor, or -1 (what a failed open returns) for none.
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool isOpen() const noexcept { return fd_ >= 0; }
    int get() const noexcept { return fd_; }

    // Closes the descriptor now. Returns 0 or the error code of close.
    std::uint32_t close() noexcept {
        return ::close(std::exchange(fd_, -1)) == 0 ? 0 : static_cast<std::uint32_t>(errno);
    }

    // Hands the descriptor over: the owner closes nothing from now on.
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace vantok::system
