#include "core/exception.h"

#include <gtest/gtest.h>

#include <exception>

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
    // One std::exception base: a handler for std::exception takes memory
    // exhaustion too (with two, it would not).
    bool caught = false;
    try {
        throw OutOfMemoryException();
    } catch (const std::exception& error) {
        caught = true;
        EXPECT_STREQ(error.what(), "Out of memory");
    }
    EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace vantok
