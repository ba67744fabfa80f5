#include "core/exception.h"

#include <cstdlib>

namespace vantok {

namespace {

// Enough for an error value and what reporting it takes.
constexpr std::size_t kMemoryForErrors = std::size_t{16} * 1024;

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
    throw OutOfMemoryException();
}

}  // namespace vantok
