// The system's texts for error codes on Windows (FormatMessage, from the
// ANSI code page to UTF-8).
#include <windows.h>

#include <memory>

#include "host/system_host.h"
#include "host/win32/file_calls.h"

namespace vantok {

// Windows' texts need nothing loaded for them.
class SystemErrorTexts {};

std::shared_ptr<const SystemErrorTexts> loadSystemErrorTexts() {
    return std::make_shared<const SystemErrorTexts>();
}

}  // namespace vantok

namespace vantok::system {

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorText(code, 0); }

}  // namespace vantok::system
