// The output File, whose state is its own, so that no host repeats it, and
// what the hosts share.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "core/file_services.h"

namespace vantok {

// A failed open becomes an exception here, so a File made by this function starts with a handle.
File createOutput(Host& host, const std::string& name) {
    const OpenedOutput opened = host.openOutput(name);
    if (opened.handle == kNoHandle) {
        raiseOpenError(name, opened.errorCode);
    }
    return File(host, opened.handle);
}

// Forgetting the handle makes a second call do nothing and lets writeAll recognize a closed File.
void File::closeOutput() noexcept {
    if (handle_ == kNoHandle) {
        return;
    }
    host_->closeHandle(handle_);
    handle_ = kNoHandle;
}

void File::writeAll(const std::byte* data, std::uint32_t count) {
    // Writing zero bytes to a closed File is allowed and does nothing.
    if (count > 0 && handle_ == kNoHandle) {
        raiseClosedStream();
    }
    while (count > 0) {
        // The host may take fewer bytes than asked: if it writes 4 of 10, the next pass offers the
        // other 6. A result of 0 has to raise, since the loop would otherwise never end.
        const std::uint32_t written = host_->writeBlock(handle_, data, count);
        if (written == 0) {
            raiseUnwritableStream();
        }
        data += written;
        count -= written;
    }
}

void formTemporaryFileName(std::uint64_t processId, unsigned attempt,
                           TemporaryFileNameBuffer& name) noexcept {
    constexpr std::string_view kPrefix = ".vantok-";
    constexpr std::string_view kSuffix = ".tmp";
    // With a 32-bit unsigned the longest name is 8 + 20 + 1 + 10 + 4 = 43 characters, and the
    // strict comparison leaves a place for the NUL. This is why the to_chars results below go
    // unchecked.
    static_assert(kPrefix.size() + std::numeric_limits<std::uint64_t>::digits10 + 1 + 1 +
                      std::numeric_limits<unsigned>::digits10 + 1 + kSuffix.size() <
                  std::tuple_size_v<TemporaryFileNameBuffer>);
    // Process 1234 and attempt 0 give ".vantok-1234-0.tmp".
    char* out = std::copy(kPrefix.begin(), kPrefix.end(), name.data());
    char* const end = name.data() + name.size();
    out = std::to_chars(out, end, processId).ptr;
    *out++ = '-';
    out = std::to_chars(out, end, attempt).ptr;
    out = std::copy(kSuffix.begin(), kSuffix.end(), out);
    *out = '\0';
}

std::string temporaryFileName(std::uint64_t processId, unsigned attempt) {
    TemporaryFileNameBuffer name;
    formTemporaryFileName(processId, attempt, name);
    return name.data();
}

}  // namespace vantok
