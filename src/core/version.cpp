#include "vantok/vantok.h"

namespace vantok {

// Compiled into the library: the version of the headers it was built with.
unsigned version() noexcept { return VANTOK_VERSION_NUMBER; }

}  // namespace vantok
