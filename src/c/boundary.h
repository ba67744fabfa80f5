// The C interface's boundary: where the library's errors become a status
// and a vantok_error, and nothing of C++ goes further.
#pragma once

#include <exception>
#include <new>
#include <string_view>

#include "vantok/vantok.h"
#include "vantok/vantok_c.h"

namespace vantok::c {

// Fills error, if given, with status, errorNumber and a copy of text, and
// returns status.
vantok_status fail(vantok_error* error, vantok_status status, int errorNumber,
                   std::string_view text) noexcept;

// work(), with what the library raises given as a status and its error:
// memory exhaustion, a file operation's failure with its errno, the rest
// of the error family as a refusal, with the text vantok-join would show
// after its name.
template <typename Work>
vantok_status libraryCall(vantok_error* error, Work work) noexcept {
    try {
        work();
        return VANTOK_OK;
    } catch (const std::bad_alloc&) {
        return fail(error, VANTOK_OUT_OF_MEMORY, 0, OutOfMemoryException().displayText());
    } catch (const OutOfMemoryException& failure) {
        return fail(error, VANTOK_OUT_OF_MEMORY, 0, failure.displayText());
    } catch (const FileException& failure) {
        return fail(error, VANTOK_SYSTEM_ERROR, static_cast<int>(failure.errorCode()),
                    failure.displayText());
    } catch (const OpenException& failure) {
        return fail(error, VANTOK_SYSTEM_ERROR, static_cast<int>(failure.errorCode()),
                    failure.displayText());
    } catch (const OutputExistsError& failure) {
        return fail(error, VANTOK_REFUSED, static_cast<int>(failure.errorCode()),
                    failure.displayText());
    } catch (const Exception& failure) {
        return fail(error, VANTOK_REFUSED, 0, failure.displayText());
    } catch (const std::exception& failure) {
        return fail(error, VANTOK_INTERNAL_ERROR, 0, failure.what());
    } catch (...) {
        return fail(error, VANTOK_INTERNAL_ERROR, 0, "unknown failure");
    }
}

}  // namespace vantok::c
