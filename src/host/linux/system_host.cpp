// The making of the system's host on Linux.
#include "host/system_host.h"

#include <memory>
#include <utility>

namespace vantok {

std::unique_ptr<Host> makeSystemHost(TemporaryFileWatch* watch,
                                     std::shared_ptr<const SystemErrorTexts> errorTexts) {
    return std::make_unique<system::SystemHost>(watch, std::move(errorTexts));
}

}  // namespace vantok
