/*
 * Pins down how a piece gets its name: baseName takes the argument up to its first dot, pieceName
 * adds a dot and three hexadecimal digits, and endsLikeAPiece recognises such endings.
 */
#include "core/piece_name.h"

#include <gtest/gtest.h>

namespace vantok {
namespace {

TEST(PieceNameTest, BaseNameEndsAtTheFirstDot) {
    // The first dot counts wherever it is, even in a folder's name, so "./x.bin" has an empty
    // base.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"data", "data"},           {"a.b.c", "a"},    {".hidden", ""},
        {"./x.bin", ""},            {"old.dir/file.bin", "old"},
        {"sub/x.bin", "sub/x"},     {"trailing.", "trailing"},
        {"caf\xC3\xA9.bin", "caf\xC3\xA9"},
    };
    for (const auto& [argument, base] : cases) {
        EXPECT_EQ(baseName(argument), base) << argument;
    }
}

TEST(PieceNameTest, SuffixIsThreeLowerCaseHexDigits) {
    const std::pair<std::size_t, std::string_view> cases[] = {
        {0, "a.000"}, {9, "a.009"}, {10, "a.00a"}, {11, "a.00b"},
        {15, "a.00f"}, {16, "a.010"}, {23, "a.017"},
    };
    for (const auto& [index, name] : cases) {
        EXPECT_EQ(pieceName("a", index), name);
    }
    EXPECT_EQ(pieceName("", 5), ".005");
    // A percent sign in a base is kept as text and never used as a format.
    EXPECT_EQ(pieceName("%s", 1), "%s.001");
}

TEST(PieceNameTest, OnlyNamesEndingAsAPieceCanBeWrittenByACut) {
    for (std::size_t k = 0; k < 24; ++k) {
        EXPECT_TRUE(endsLikeAPiece(pieceName("dir/a", k))) << k;
    }
    EXPECT_TRUE(endsLikeAPiece(".00B"));  // Windows: the same file as .00b
    // The last suffix is .017, for piece 23, so .018 is already outside.
    for (const std::string_view name :
         {"a.018", "a.01a", "a.020", "a.100", "a.bin", "a.00g", "a.0000", "a00b", ".00", ""}) {
        EXPECT_FALSE(endsLikeAPiece(name)) << name;
    }
}

}  // namespace
}  // namespace vantok
