/*
 * Raises a bounds error for small tags and for the largest 32-bit value, and checks that its text,
 * module and tag agree.
 */
#include "core/exception.h"

#include <gtest/gtest.h>

namespace vantok {
namespace {

TEST(BoundsErrorTest, NamesModuleAndTag) {
    for (const std::uint32_t tag : {7U, 20U, 23U, 28U, 4294967295U}) {
        try {
            raiseBoundsError(tag);
            FAIL() << "raiseBoundsError returned";
        } catch (const Exception& error) {
            // A reference cast throws std::bad_cast for any other exception type, which fails the
            // test.
            const auto& bounds = dynamic_cast<const ArrayBoundsError&>(error);
            EXPECT_EQ(bounds.msg(), "ArrayBoundsError vantok(" + std::to_string(tag) + ")");
            EXPECT_EQ(bounds.displayText(), bounds.msg());
            EXPECT_EQ(bounds.module(), "vantok");
            EXPECT_EQ(bounds.tag(), tag);
        }
    }
}

}  // namespace
}  // namespace vantok
