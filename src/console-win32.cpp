// Console streams on Windows: CR LF line ends, WriteFile on the handles from
// GetStdHandle; a character device counts as a terminal.
#include <windows.h>

#include "console_host.h"

namespace vantok::host {

namespace {

void writeAllTo(DWORD which, std::string_view bytes) noexcept {
    HANDLE handle = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
                FALSE ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace

std::string_view lineEnd() noexcept { return "\r\n"; }

bool standardOutputIsTerminal() noexcept {
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

void writeStandardOutput(std::string_view bytes) noexcept {
    writeAllTo(STD_OUTPUT_HANDLE, bytes);
}

void writeStandardError(std::string_view bytes) noexcept { writeAllTo(STD_ERROR_HANDLE, bytes); }

}  // namespace vantok::host
