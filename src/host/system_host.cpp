// The system's host as both systems make it: what it keeps for its life.
#include "host/system_host.h"

#include <memory>
#include <utility>

namespace vantok::system {

SystemHost::SystemHost(TemporaryFileWatch* watch,
                       std::shared_ptr<const SystemErrorTexts> errorTexts) noexcept
    : watch_(watch), errorTexts_(std::move(errorTexts)) {}

SystemHost::~SystemHost() = default;

}  // namespace vantok::system
