/*
 * Tables of names, each paired with the answer the naming functions must give. baseName and
 * pieceName turn a container's name into a piece's name, and pieceIndexIn goes back from such a
 * name to the index.
 */
#include "core/piece_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantok {
namespace {

TEST(PieceNameTest, BaseNameEndsAtTheFirstDot) {
    // A slash gets no special treatment: in "old.dir/file.bin" the first dot is the one in the
    // folder's name, so the base is "old".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"data", "data"},
        {"a.b.c", "a"},
        {".hidden", ""},
        {"./x.bin", ""},
        {"old.dir/file.bin", "old"},
        {"sub/x.bin", "sub/x"},
        {"trailing.", "trailing"},
        {"caf\xC3\xA9.bin", "caf\xC3\xA9"},
    };
    for (const auto& [argument, base] : cases) {
        EXPECT_EQ(baseName(argument), base) << argument;
    }
}

TEST(PieceNameTest, SuffixIsThreeLowerCaseHexDigits) {
    const std::pair<std::size_t, std::string_view> cases[] = {
        {0, "a.000"},  {9, "a.009"},  {10, "a.00a"}, {11, "a.00b"},
        {15, "a.00f"}, {16, "a.010"}, {23, "a.017"},
    };
    for (const auto& [index, name] : cases) {
        EXPECT_EQ(pieceName("a", index), name);
    }
    EXPECT_EQ(pieceName("", 5), ".005");
    EXPECT_EQ(pieceName("%s", 1), "%s.001");
}

TEST(PieceNameTest, IndexIsReadBackFromTheSuffixInEitherCase) {
    // The suffix is hexadecimal and stops at the last piece: ".017" is 1 * 16 + 7 = 23, while
    // ".018" would be 24 and gives no index.
    const std::pair<std::string_view, std::optional<std::size_t>> cases[] = {
        {"a.000", 0},
        {"d/a.00b", 11},
        {"C:\\D\\A.00B", 11},
        {".017", 23},
        {"a.018", std::nullopt},
        {"a.100", std::nullopt},
        {"a.00g", std::nullopt},
        {"a_000", std::nullopt},
        {"000", std::nullopt},
        {"a.0b", std::nullopt},
    };
    for (const auto& [name, index] : cases) {
        EXPECT_EQ(pieceIndexIn(name), index) << name;
    }
}

}  // namespace
}  // namespace vantok
