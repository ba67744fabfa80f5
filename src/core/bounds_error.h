// Bounds errors: every bounds check of the tool has a fixed tag, and a failed
// check raises ArrayBoundsError naming the module and that tag.
#pragma once

#include <cstdint>
#include <string>

#include "core/exception.h"

namespace vantok {

class ArrayBoundsError : public Error {
public:
    ArrayBoundsError(std::string module, std::uint32_t tag);

    const std::string& module() const noexcept { return module_; }
    std::uint32_t tag() const noexcept { return tag_; }

private:
    std::string module_;
    std::uint32_t tag_;
};

// The check sites. Each number identifies one check and never depends on the input.
enum BoundsCheck : std::uint32_t {
    kCheckArgumentList = 7,  // the argument list holds the program name
    kCheckBaseName = 20,     // the argument, which names the pieces, is not empty
    kCheckTableEntry = 23,   // both bytes of a table entry lie inside the data
    kCheckPieceInsideData = 28,  // the piece lies inside the data (pieceLiesInside)
};

// Raises ArrayBoundsError for module "vantok"; its msg reads
// "ArrayBoundsError vantok(TAG)".
[[noreturn]] void raiseBoundsError(std::uint32_t tag);

}  // namespace vantok
