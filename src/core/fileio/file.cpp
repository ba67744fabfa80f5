// The host-neutral parts of File services.
#include <utility>

#include "core/fileio/file_services.h"
#include "core/fileio/utf8.h"

namespace vantok {

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)),
      mayWrite_(std::exchange(other.mayWrite_, false)) {}

void File::writeAll(const std::byte* data, std::uint32_t count) {
    while (count > 0) {
        const std::uint32_t written = writeBlock(data, count);
        if (written == 0) {
            throw WriteException("unable to write to stream");
        }
        data += written;
        count -= written;
    }
}

void requireWellFormedName(std::string_view name) {
    const std::size_t bad = findInvalidUtf8(name);
    if (bad != kWellFormed) {
        throw UtfException(bad);
    }
}

void raiseFileError(std::string_view name, std::uint32_t code) {
    std::string text(name);
    text += ": ";
    text += systemErrorText(code);
    throw FileException(std::move(text), code);
}

void raiseOpenError(std::string_view name) {
    std::string text = "Cannot open or create file '";
    text += name;
    text += "'";
    throw OpenException(std::move(text));
}

void raiseNotRegular(std::string_view name, FileKind kind) {
    std::string text(name);
    text += ": not a regular file (";
    switch (kind) {
        case FileKind::kDirectory:
            text += "a directory";
            break;
        case FileKind::kFifo:
            text += "a FIFO";
            break;
        case FileKind::kSocket:
            text += "a socket";
            break;
        case FileKind::kCharacterDevice:
            text += "a character device";
            break;
        case FileKind::kBlockDevice:
            text += "a block device";
            break;
        case FileKind::kDanglingLink:
            text += "a symbolic link to nothing";
            break;
        case FileKind::kRegular:
        case FileKind::kOther:
            text += "a special file";
            break;
    }
    text += ")";
    throw FileException(std::move(text), 0);
}

}  // namespace vantok
