// Console streams on Windows: CR LF line ends, WriteFile on the handles from
// GetStdHandle; a console counts as a terminal, another character device
// (NUL, a serial port) does not.
#include <windows.h>

#include "host/system_host.h"

namespace vantok::system {

namespace {

bool writeAllTo(DWORD which, std::string_view bytes) noexcept {
    HANDLE handle = GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
                FALSE ||
            written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::string_view SystemHost::lineEnd() const noexcept { return "\r\n"; }

bool SystemHost::standardOutputIsTerminal() noexcept {
    // Only a console handle has a console mode.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;
}

bool SystemHost::writeStandardOutput(std::string_view bytes) noexcept {
    return writeAllTo(STD_OUTPUT_HANDLE, bytes);
}

bool SystemHost::writeStandardError(std::string_view bytes) noexcept {
    return writeAllTo(STD_ERROR_HANDLE, bytes);
}

}  // namespace vantok::system
