// The system's texts for error codes on Windows (FormatMessage, from the
// ANSI code page to UTF-8), and the making of the host.
#include <windows.h>

#include <memory>

#include "host/system_host.h"
#include "host/win32/file_calls.h"

namespace vantok::system {

// Windows' texts need nothing made for them.
struct SystemHost::ErrorTexts {};

SystemHost::SystemHost(TemporaryFileWatch* watch) noexcept : watch_(watch) {}

SystemHost::~SystemHost() = default;

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorText(code, 0); }

}  // namespace vantok::system

namespace vantok {

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch) {
    // The kind of file calls is fixed here, before any file is touched.
    system::fileCalls();
    return std::make_unique<system::SystemHost>(watch);
}

}  // namespace vantok
