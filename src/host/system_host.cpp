#include "host/system_host.h"

namespace vantok {

namespace {

// It holds nothing: constant-initialised, it is there before any code runs.
constinit system::SystemHost theSystemHost;

}  // namespace

Host& systemHost() noexcept { return theSystemHost; }

}  // namespace vantok
