// Names and texts made safe for a terminal, and their width, as pure
// functions.
#include "core/display_name.h"

#include <gtest/gtest.h>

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
