// The C interface's errors and version.
#include "c/boundary.h"

#include <cstdlib>
#include <cstring>

namespace vantok::c {

vantok_status fail(vantok_error* error, vantok_status status, int errorNumber,
                   std::string_view text) noexcept {
    if (error == nullptr) {
        return status;
    }
    vantok_error_clear(error);
    error->status = status;
    error->error_number = errorNumber;
    // malloc, so that the text is freed as the caller's own C would free it,
    // and no allocation here can raise.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    error->text = copy;
    return status;
}

}  // namespace vantok::c

extern "C" {

VANTOK_C_API unsigned vantok_version_number(void) { return vantok::version(); }

VANTOK_C_API const char* vantok_version_string(void) { return VANTOK_VERSION; }

VANTOK_C_API void vantok_error_clear(vantok_error* error) {
    if (error != nullptr) {
        std::free(error->text);
        *error = vantok_error{VANTOK_OK, 0, nullptr};
    }
}

VANTOK_C_API const char* vantok_status_text(vantok_status status) {
    switch (status) {
        case VANTOK_OK:
            return "ok";
        case VANTOK_OUT_OF_MEMORY:
            return "out of memory";
        case VANTOK_REFUSED:
            return "refused";
        case VANTOK_SYSTEM_ERROR:
            return "system error";
        case VANTOK_INVALID_ARGUMENT:
            return "invalid argument";
        case VANTOK_INTERNAL_ERROR:
            return "internal error";
    }
    return "unknown status";
}

}  // extern "C"
