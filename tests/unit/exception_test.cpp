#include "core/exception.h"

#include <gtest/gtest.h>

namespace vantok {
namespace {

TEST(ExceptionTest, OutOfMemoryHasAnEmptyMsgAndItsOwnDisplayText) {
    const OutOfMemoryException error;
    EXPECT_EQ(error.msg(), "");
    EXPECT_EQ(error.displayText(), "Out of memory");
}

}  // namespace
}  // namespace vantok
