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

// The three rules, each alone and together, at the edges of the data; the
// cut takes a piece exactly when it breaks none.
TEST(OffsetTableTest, BrokenRulesNameEachWayAPieceLiesOutside) {
    struct Case {
        std::size_t start, end, size;
        BrokenRules breaks;
    };
    const Case cases[] = {
        {0, 10, 10, {}},
        {9, 9, 10, {}},
        {10, 10, 10, {true, false, false}},
        {5, 4, 10, {false, true, false}},
        {5, 11, 10, {false, false, true}},
        {12, 11, 10, {true, true, true}},
        {11, 20, 10, {true, false, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brokenRules(c.start, c.end, c.size), c.breaks) << c.start << " " << c.end;
        EXPECT_EQ(pieceLiesInside(c.start, c.end, c.size), !c.breaks.any());
    }
}

TEST(OffsetTableTest, ReadableEntriesStopWhereTheDataEnds) {
    std::vector<std::byte> data(7, std::byte{1});
    EXPECT_EQ(readableEntries(data), (std::vector<std::uint16_t>{0x0101, 0x0101, 0x0101}));
    data.resize(60, std::byte{0});
    EXPECT_EQ(readableEntries(data).size(), kPieceCount);
}

}  // namespace
}  // namespace vantok
