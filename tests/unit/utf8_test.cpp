#include "core/utf8.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace vantok {
namespace {

struct Utf8Case {
    std::string bytes;
    std::size_t firstBad;  // kWellFormed when the bytes are accepted
};

TEST(Utf8Test, AcceptsExactlyWellFormedUtf8) {
    const Utf8Case cases[] = {
        {"", kWellFormed},
        {"plain ascii.bin", kWellFormed},
        {std::string("nul\0inside", 10), kWellFormed},
        {"\xC2\x80", kWellFormed},          // U+0080, smallest two-byte
        {"\xDF\xBF", kWellFormed},          // U+07FF
        {"\xE0\xA0\x80", kWellFormed},      // U+0800, smallest three-byte
        {"\xED\x9F\xBF", kWellFormed},      // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", kWellFormed},      // U+E000, just above them
        {"\xEF\xBF\xBF", kWellFormed},      // U+FFFF
        {"\xF0\x90\x80\x80", kWellFormed},  // U+10000, smallest four-byte
        {"\xF4\x8F\xBF\xBF", kWellFormed},  // U+10FFFF, the largest
        {"caf\xC3\xA9.bin", kWellFormed},
        {"\xE9", 0},  // Latin-1 e-acute on its own
        {"ab\xE9.bin", 2},
        {"\xC0\xAF", 0},          // overlong "/"
        {"\xC1\xBF", 0},          // overlong
        {"\xE0\x9F\xBF", 0},      // overlong three-byte
        {"\xF0\x8F\xBF\xBF", 0},  // overlong four-byte
        {"\xED\xA0\x80", 0},      // U+D800, a surrogate
        {"\xED\xBF\xBF", 0},      // U+DFFF
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\x80", 0},           // continuation byte first
        {"a\xC3\xA9\xBF", 3},  // stray continuation after a sound pair
        {"x\xC3", 1},          // sequence cut by the end of the name
        {"x\xE2\x82", 1},
        {"x\xF0\x9F\x98", 1},
        {"\xE2\x28\xA1", 0},      // second byte not a continuation
        {"\xF0\x9F\x28\x80", 0},  // third byte not a continuation
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3", 9},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(findInvalidUtf8(c.bytes), c.firstBad) << ::testing::PrintToString(c.bytes);
    }
}

TEST(Utf8Test, ConvertsToUtf16WithSurrogatePairs) {
    EXPECT_EQ(utf8ToUtf16("a.bin"), u"a.bin");
    EXPECT_EQ(utf8ToUtf16("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(utf8ToUtf16("\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string({0xD83D, 0xDE00}));
    EXPECT_EQ(utf8ToUtf16("\xF4\x8F\xBF\xBF"), std::u16string({0xDBFF, 0xDFFF}));
}

TEST(Utf8Test, ConvertsFromUtf16) {
    EXPECT_EQ(utf16ToUtf8(u"a.bin"), "a.bin");
    EXPECT_EQ(utf16ToUtf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(utf16ToUtf8(std::u16string({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
    // An unpaired surrogate becomes U+FFFD.
    EXPECT_EQ(utf16ToUtf8(std::u16string({0xD83D, u'x'})), "\xEF\xBF\xBDx");
    EXPECT_EQ(utf16ToUtf8(std::u16string({0xDE00})), "\xEF\xBF\xBD");
}

TEST(Utf8Test, KeepsAnUnpairedSurrogateAsItsOwnThreeBytes) {
    EXPECT_EQ(utf16ToUtf8KeepingSurrogates(u"a.bin"), "a.bin");
    EXPECT_EQ(utf16ToUtf8KeepingSurrogates(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(utf16ToUtf8KeepingSurrogates(std::u16string({0xD83D, 0xDE00})), "\xF0\x9F\x98\x80");
    const std::string kept = utf16ToUtf8KeepingSurrogates(std::u16string({u'a', 0xD800, u'.'}));
    EXPECT_EQ(kept, "a\xED\xA0\x80.");
    // Never well-formed, so never another file's name.
    EXPECT_EQ(findInvalidUtf8(kept), 1U);
    EXPECT_TRUE(startsWithSurrogate(std::string_view(kept).substr(1)));
    // A low surrogate first, a high one last: both unpaired.
    EXPECT_EQ(utf16ToUtf8KeepingSurrogates(std::u16string({0xDFFF, 0xD83D})),
              "\xED\xBF\xBF\xED\xA0\xBD");
}

TEST(Utf8Test, TellsASurrogateFromOtherBytes) {
    EXPECT_TRUE(startsWithSurrogate("\xED\xA0\x80"));
    EXPECT_TRUE(startsWithSurrogate("\xED\xBF\xBF.bin"));
    EXPECT_FALSE(startsWithSurrogate("\xED\x9F\xBF"));  // U+D7FF
    EXPECT_FALSE(startsWithSurrogate("\xEE\x80\x80"));  // U+E000
    EXPECT_FALSE(startsWithSurrogate("\xED\xA0"));
    EXPECT_FALSE(startsWithSurrogate("\xED\xA0x"));
    EXPECT_FALSE(startsWithSurrogate("\xEF\xBF\xBD"));  // U+FFFD
}

TEST(Utf8Test, RoundTripsEveryScalarValue) {
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x1000 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        std::u16string utf16;
        if (cp >= 0x10000) {
            utf16 = {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                     static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        } else {
            utf16 = {static_cast<char16_t>(cp)};
        }
        const std::string utf8 = utf16ToUtf8(utf16);
        ASSERT_EQ(findInvalidUtf8(utf8), kWellFormed) << cp;
        ASSERT_EQ(utf8ToUtf16(utf8), utf16) << cp;
    }
}

}  // namespace
}  // namespace vantok
