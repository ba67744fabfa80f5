// The output File, whose state is its own, so that no host repeats it, and
// what the hosts share.
#include <string>
#include <utility>

#include "core/file_services.h"

namespace vantok {

File createOutput(Host& host, const std::string& name) {
    const OpenedOutput opened = host.openOutput(name);
    if (opened.handle == kNoHandle) {
        raiseOpenError(name, opened.errorCode);
    }
    return File(host, opened.handle);
}

std::uint32_t File::writeBlock(const std::byte* data, std::uint32_t count) {
    if (!mayWrite_) {
        raiseClosedStream();
    }
    return host_->writeBlock(handle_, data, count);
}

void File::closeOutput() noexcept {
    if (handle_ == kNoHandle) {
        return;
    }
    mayWrite_ = false;
    host_->closeHandle(handle_);
    handle_ = kNoHandle;
}

File::File(File&& other) noexcept
    : host_(other.host_),
      handle_(std::exchange(other.handle_, kNoHandle)),
      mayWrite_(std::exchange(other.mayWrite_, false)) {}

void File::writeAll(const std::byte* data, std::uint32_t count) {
    while (count > 0) {
        const std::uint32_t written = writeBlock(data, count);
        if (written == 0) {
            raiseUnwritableStream();
        }
        data += written;
        count -= written;
    }
}

std::string temporaryFileName(std::uint64_t processId, unsigned attempt) {
    return ".vantok-" + std::to_string(processId) + "-" + std::to_string(attempt) + ".tmp";
}

}  // namespace vantok
