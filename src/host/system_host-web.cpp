// In the browser, the files are the ones the page hands over, held in
// memory: the in-memory host is the system's own.
#include "core/host.h"
#include "host/memory_host.h"

namespace vantok {

Host& systemHost() noexcept { return memory::host(); }

}  // namespace vantok
