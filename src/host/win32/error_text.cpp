// The system's texts for error codes on Windows (FormatMessage, from the
// ANSI code page to UTF-8), and the making of the host.
#include <windows.h>

#include <memory>
#include <utility>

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

SystemHost::SystemHost(TemporaryFileWatch* watch,
                       std::shared_ptr<const SystemErrorTexts> errorTexts) noexcept
    : watch_(watch), errorTexts_(std::move(errorTexts)) {}

SystemHost::~SystemHost() = default;

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorText(code, 0); }

}  // namespace vantok::system

namespace vantok {

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch,
                                     std::shared_ptr<const SystemErrorTexts> errorTexts) {
    // The kind of file calls is fixed here, before any file is touched.
    system::fileCalls();
    return std::make_unique<system::SystemHost>(watch, std::move(errorTexts));
}

}  // namespace vantok
