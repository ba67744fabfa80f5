// The memory a command's process sets aside for reporting its exhaustion.
#include <cstdlib>
#include <new>

#include "host/process_start.h"

namespace vantok {

namespace {

// Enough for an error value and what reporting it takes.
constexpr std::size_t kMemoryForErrors = std::size_t{16} * 1024;

// The process's own, set aside at start-up and after each file of vantok's
// run; the library never touches it.
void* memoryForErrors = nullptr;

}  // namespace

bool keepMemoryForErrors() noexcept {
    if (memoryForErrors == nullptr) {
        memoryForErrors = std::malloc(kMemoryForErrors);
    }
    return memoryForErrors != nullptr;
}

void raiseOutOfMemory() {
    std::free(memoryForErrors);
    memoryForErrors = nullptr;
    throw std::bad_alloc();
}

}  // namespace vantok
