// A Windows handle with one owner, closed exactly once: by close(), which
// gives the result, or else when the owner goes away. The invalid handle
// and the null one, which different calls return for nothing opened, are
// left alone.
#pragma once

#include <windows.h>

#include <utility>

namespace vantok::system {

class Handle {
public:
    explicit Handle(HANDLE handle) noexcept : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (isOpen()) {
            CloseHandle(handle_);
        }
    }

    bool isOpen() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const noexcept { return handle_; }

    // Closes the handle now. Returns 0 or the error code of CloseHandle.
    DWORD close() noexcept {
        return CloseHandle(std::exchange(handle_, nullptr)) != FALSE ? 0 : GetLastError();
    }

    // Hands the handle over: the owner closes nothing from now on.
    HANDLE release() noexcept { return std::exchange(handle_, nullptr); }

private:
    HANDLE handle_;
};

}  // namespace vantok::system
