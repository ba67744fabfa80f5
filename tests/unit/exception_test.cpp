#include "core/exception.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>

namespace vantok {
namespace {

TEST(ExceptionTest, OutOfMemoryHasAnEmptyMsgAndItsOwnDisplayText) {
    const OutOfMemoryException error;
    EXPECT_EQ(error.msg(), "");
    EXPECT_EQ(error.displayText(), "Out of memory");
}

TEST(ExceptionTest, ErrorValuesAreStandardExceptions) {
    const std::exception& bounds = ArrayBoundsError("vantok", 28);
    EXPECT_STREQ(bounds.what(), "ArrayBoundsError vantok(28)");
    // Raised from inside operator new, memory exhaustion is also a bad_alloc.
    try {
        throw OutOfMemoryException();
    } catch (const std::bad_alloc& error) {
        EXPECT_STREQ(error.what(), "Out of memory");
    }
}


}  // namespace
}  // namespace vantok
