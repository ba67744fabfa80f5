// The making of the system's host on Windows.
#include "host/system_host.h"

#include <memory>
#include <utility>

#include "host/win32/file_calls.h"

namespace vantok {

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch,
                                     std::shared_ptr<const SystemErrorTexts> errorTexts) {
    // The kind of file calls is fixed here, before any file is touched.
    system::fileCalls();
    return std::make_unique<system::SystemHost>(watch, std::move(errorTexts));
}

}  // namespace vantok
