// Names and texts made safe for a terminal, and their width, as pure
// functions.
#include "core/display_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace vantok {
namespace {

TEST(DisplayNameTest, TerminalTextEscapesWhatATerminalWouldActOn) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain.bin", "plain.bin"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"x\ny\x1B[2J", "x\\ny\\x1b[2J"},
        {"--js\x1B]0;t\a", "--js\\x1b]0;t\\x07"},
        {std::string("nul\0.bin", 8), "nul\\x00.bin"},
        {"\x1F\x7F", "\\x1f\\x7f"},
        // C1 controls, U+0080 to U+009F, as their two bytes; U+00A0 is text.
        {"a\xC2\x9B-", "a\\xc2\\x9b-"},
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xc2\\x80\\xc2\\x9f\xC2\xA0"},
        // A backslash is always doubled: a typed \\x1b never looks like an escape.
        {"a\\x1b.bin", "a\\\\x1b.bin"},
        {"a\x1B.bin", "a\\x1b.bin"},
        {"\\", "\\\\"},
        // Bytes outside well-formed UTF-8, each on its own.
        {"o\xFF", "o\\xff"},
        {"\xC3", "\\xc3"},
        {"\xC3(", "\\xc3("},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xE9\n\xC3\xA9", "\\xe9\\n\xC3\xA9"},
        {"\xC2", "\\xc2"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(terminalText(text), shown) << shown;
    }
}

// What hides or reorders the text around it without showing itself is shown
// as its bytes: no name can pass for another, none can turn a line round.
TEST(DisplayNameTest, TerminalTextShowsFormatCharactersAndSeparatorsAsTheirBytes) {
    const std::pair<std::string, std::string> cases[] = {
        // U+200B, a zero width space: x<U+200B>.bin is not x.bin.
        {"x\xE2\x80\x8B.bin", "x\\xe2\\x80\\x8b.bin"},
        // U+202E, the right-to-left override, and the isolates U+2066, U+2069.
        {"evil\xE2\x80\xAEgnp.bin", "evil\\xe2\\x80\\xaegnp.bin"},
        {"\xE2\x81\xA6x\xE2\x81\xA9", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        // The byte-order mark, a soft hyphen, an Arabic number sign.
        {"\xEF\xBB\xBF", "\\xef\\xbb\\xbf"},
        {"a\xC2\xAD-", "a\\xc2\\xad-"},
        {"\xD8\x80", "\\xd8\\x80"},
        // The line and paragraph separators.
        {"\xE2\x80\xA8\xE2\x80\xA9", "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
        // Tags, U+E0001 and U+E007F.
        {"\xF3\xA0\x80\x81", "\\xf3\\xa0\\x80\\x81"},
        {"\xF3\xA0\x81\xBF", "\\xf3\\xa0\\x81\\xbf"},
        // Their neighbours are text: U+200A (a space), U+2027, U+202F, U+2065
        // (unassigned), U+E0080, and a combining mark.
        {"\xE2\x80\x8A\xE2\x80\xA7\xE2\x80\xAF", "\xE2\x80\x8A\xE2\x80\xA7\xE2\x80\xAF"},
        {"\xE2\x81\xA5\xF3\xA0\x82\x80", "\xE2\x81\xA5\xF3\xA0\x82\x80"},
        {"e\xCC\x81", "e\xCC\x81"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(terminalText(text), shown) << shown;
    }
    for (const char32_t code : {0x00ADU, 0x200BU, 0x200FU, 0x202AU, 0x202EU, 0x2028U, 0x2029U,
                                0x2066U, 0x206FU, 0xFEFFU, 0xFFFBU, 0x110BDU, 0xE0001U, 0xE0020U}) {
        EXPECT_TRUE(hidesText(code)) << std::hex << static_cast<std::uint32_t>(code);
    }
    for (const char32_t code : {0x00ACU, 0x00AEU, 0x200AU, 0x2010U, 0x2027U, 0x202FU, 0x2065U,
                                0xFEFEU, 0xFFFCU, 0xE0000U, 0xE0002U, 0xE0080U, 0x41U, 0x9BU}) {
        EXPECT_FALSE(hidesText(code)) << std::hex << static_cast<std::uint32_t>(code);
    }
}

TEST(DisplayNameTest, DisplayNameShowsTheEmptyName) {
    EXPECT_EQ(displayName(""), "''");
    EXPECT_EQ(displayName("o\nk.bin"), "o\\nk.bin");
    EXPECT_EQ(displayName("'"), "'");
}

TEST(DisplayNameTest, FileErrorShowsTheNameAndKeepsTheSystemText) {
    struct Case {
        std::string name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"p.005", "p.005: No such file or directory", "p.005: No such file or directory"},
        {"x\ny\x1B[2J.000", "x\ny\x1B[2J.000: No such file or directory",
         "x\\ny\\x1b[2J.000: No such file or directory"},
        {"d\xC2\x9B", "d\xC2\x9B: not a regular file (a directory)",
         "d\\xc2\\x9b: not a regular file (a directory)"},
        // The system's text is its own: a backslash or accent in it stays.
        {"a\\b", "a\\b: Fichier \\ trop gros \xC3\xA9", "a\\\\b: Fichier \\ trop gros \xC3\xA9"},
        {"", ": Is a directory", "'': Is a directory"},
        {"other", "x\x1B: text", "x\\x1b: text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayFileError(c.name, c.text), c.shown) << c.shown;
    }
}

TEST(DisplayNameTest, WidthCountsTerminalColumns) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"c.000", 5},
        {"\xC3\xA9.000", 5},              // é, precomposed
        {"e\xCC\x81.000", 5},             // e and a combining acute accent
        {"\xF0\x9F\x98\x80.000", 6},      // U+1F600, an emoji
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two CJK ideographs
        {"\xEF\xBC\xA1", 2},              // U+FF21, a fullwidth A
        {"\xE2\x9C\x85", 2},              // U+2705, an emoji in the BMP
        {"\xED\x95\x9C", 2},              // U+D55C, a Hangul syllable
        {"a\xE2\x80\x8B.bin", 5},         // U+200B, a zero width space
        {"\xE2\x98\x83", 1},              // U+2603, a snowman shown as text
        {"\xF0\xA0\x80\x80", 2},          // U+20000, a CJK ideograph beyond the BMP
        {"\\x1b.000", 8},                 // an escape, as its text
        {terminalText("a\x1B\xC2\x9B\xFF"), 17},
    };
    for (const auto& [text, width] : cases) {
        EXPECT_EQ(displayWidth(text), width) << text;
    }
}

}  // namespace
}  // namespace vantok
