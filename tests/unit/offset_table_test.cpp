// The offset table's entries, read from the data and bounds-checked.
#include "core/offset_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/in_process.h"

namespace vantok {
namespace {

using testing::boundsTag;

TEST(OffsetTableTest, EntriesAreLittleEndian) {
    const std::vector<std::byte> data = {std::byte{0x34}, std::byte{0x12}, std::byte{0xFF},
                                         std::byte{0xFF}, std::byte{0x01}};
    const OffsetTable table(data);
    EXPECT_EQ(table.entry(0), 0x1234);
    EXPECT_EQ(table.entry(1), 0xFFFF);
    // Entry 2 has its low byte inside the data but not its high byte.
    EXPECT_EQ(boundsTag([&] { table.entry(2); }), 23U);
}


}  // namespace
}  // namespace vantok
