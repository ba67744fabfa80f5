/*
 * Forms the message of a failed bounds check from module and tag: tag 7 gives "ArrayBoundsError
 * vantok(7)".
 */
#include "core/bounds_error.h"

#include <utility>

namespace vantok {

namespace {

std::string boundsErrorText(const std::string& module, std::uint32_t tag) {
    return "ArrayBoundsError " + module + "(" + std::to_string(tag) + ")";
}

}  // namespace

// The base is initialized first, so the text is built before module is moved from.
ArrayBoundsError::ArrayBoundsError(std::string module, std::uint32_t tag)
    : Error(boundsErrorText(module, tag)), module_(std::move(module)), tag_(tag) {}

void raiseBoundsError(std::uint32_t tag) { throw ArrayBoundsError("vantok", tag); }

}  // namespace vantok
