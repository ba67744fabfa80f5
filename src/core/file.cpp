// The output File, whose state is its own, so that no host repeats it, and
// what the hosts share.
#include <string>

#include "core/file_services.h"

namespace vantok {

File createOutput(Host& host, const std::string& name) {
    const OpenedOutput opened = host.openOutput(name);
    if (opened.handle == kNoHandle) {
        raiseOpenError(name, opened.errorCode);
    }
    return File(host, opened.handle);
}

void File::closeOutput() noexcept {
    if (handle_ == kNoHandle) {
        return;
    }
    host_->closeHandle(handle_);
    handle_ = kNoHandle;
}

void File::writeAll(const std::byte* data, std::uint32_t count) {
    if (count > 0 && handle_ == kNoHandle) {
        raiseClosedStream();
    }
    while (count > 0) {
        const std::uint32_t written = host_->writeBlock(handle_, data, count);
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
