#include "core/exception.h"

namespace vantok {

void raiseOutOfMemory() { throw OutOfMemoryException(); }

}  // namespace vantok
