/*
 * Splits byte strings at NUL and checks both the names kept and the positions of the empty ones.
 */
#include "library/name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantok {
namespace {

using namespace std::string_literals;

TEST(NameListTest, NamesEndAtNulBytesAndEmptyOnesAreCounted) {
    struct Case {
        std::string bytes;
        std::vector<std::string> names;
        std::vector<std::size_t> emptyAt;
    };
    // Positions count from 1 and include the empty names: a, empty, b, empty gives 2 and 4. The s
    // suffix keeps embedded NULs, where a plain literal would end at the first.
    const Case cases[] = {
        {"", {}, {}},
        {"a\0"s, {"a"}, {}},
        {"a\0b"s, {"a", "b"}, {}},  // the last name need not end in a NUL
        {"a b\0-x\0new\nline\0"s, {"a b", "-x", "new\nline"}, {}},
        {"\0"s, {}, {1}},
        {"a\0\0b\0\0"s, {"a", "b"}, {2, 4}},
        {"\xff\0"s, {"\xff"}, {}},
    };
    for (const Case& c : cases) {
        const NameList list = splitNameList(c.bytes);
        EXPECT_EQ(list.names, c.names) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(list.emptyAt, c.emptyAt) << ::testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace vantok
