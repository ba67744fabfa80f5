#include "core/display_name.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "core/utf8.h"

namespace vantok {

namespace {

void appendHex(std::string& text, unsigned char byte) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    text += "\\x";
    text += kHexDigits[byte >> 4U];
    text += kHexDigits[byte & 0xFU];
}

struct CodeRange {
    char32_t first;
    char32_t last;
};

// The format characters, Unicode's general category Cf, as Python 3.11's
// unicodedata gives them (Unicode 14.0.0), generated once by
//   [c for c in range(0x110000) if unicodedata.category(chr(c)) == "Cf"]
// and written as ranges: direction controls (U+202E), zero-width
// characters (U+200B, U+200D), the soft hyphen, the byte-order mark, tags.
constexpr CodeRange kFormat[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Zero width: the combining marks of the common scripts and of the
// combining blocks, conjoining Hangul vowels and finals, the zero-width
// and direction format characters, variation selectors and tags.
constexpr CodeRange kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED}, {0x0900, 0x0902},
    {0x093A, 0x093A}, {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D}, {0x0951, 0x0957},
    {0x0962, 0x0963}, {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x1160, 0x11FF},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0x302A, 0x302D},   {0x3099, 0x309A},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
};

// Two columns: East Asian wide and fullwidth characters, and emoji.
constexpr CodeRange kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF},
    {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248},
    {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// The lookup below needs each table in order, without overlaps.
constexpr bool ascending(std::span<const CodeRange> ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) {
            return false;
        }
    }
    return true;
}
static_assert(ascending(kFormat) && ascending(kZeroWidth) && ascending(kWide));

bool inRanges(std::span<const CodeRange> ranges, char32_t code) {
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), code,
                         [](char32_t c, const CodeRange& range) { return c < range.first; });
    if (after == ranges.begin()) {
        return false;
    }
    const CodeRange& range = *std::prev(after);
    return code <= range.last;
}

std::size_t columns(char32_t code) {
    if (inRanges(kZeroWidth, code)) {
        return 0;
    }
    return inRanges(kWide, code) ? 2 : 1;
}

// The first character of text, which is not empty, and the count of its
// bytes: its lead byte's length and payload bits, then six bits from each
// continuation byte. A sequence cut short by the end of text is taken as
// far as it goes.
struct Character {
    char32_t code;
    std::size_t length;
};

Character firstCharacter(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80U ? 1 : lead < 0xE0U ? 2 : lead < 0xF0U ? 3 : 4;
    const unsigned payload = length == 1 ? 0x7FU : 0x7FU >> length;
    auto code = static_cast<char32_t>(lead & payload);
    for (std::size_t i = 1; i < length && i < text.size(); ++i) {
        code = (code << 6U) | (static_cast<unsigned char>(text[i]) & 0x3FU);
    }
    return {code, std::min(length, text.size())};
}

// Beyond ASCII, what is shown as its bytes: the C1 controls, U+0080 to
// U+009F, and what hides text.
bool shownAsBytes(char32_t code) { return (code >= 0x80U && code < 0xA0U) || hidesText(code); }

// Appends well-formed UTF-8 with its controls, the characters that hide
// text and backslashes escaped.
void appendEscaped(std::string& text, std::string_view utf8) {
    while (!utf8.empty()) {
        const Character character = firstCharacter(utf8);
        const std::string_view bytes = utf8.substr(0, character.length);
        utf8.remove_prefix(character.length);
        if (character.length > 1) {
            if (shownAsBytes(character.code)) {
                for (const char byte : bytes) {
                    appendHex(text, static_cast<unsigned char>(byte));
                }
            } else {
                text += bytes;
            }
            continue;
        }
        const char c = bytes[0];
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20U || c == '\x7F') {
                    appendHex(text, static_cast<unsigned char>(c));
                } else {
                    text += c;
                }
                break;
        }
    }
}

}  // namespace

bool hidesText(char32_t code) {
    return code == 0x2028U || code == 0x2029U || inRanges(kFormat, code);
}

std::string terminalText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t bad = findInvalidUtf8(text);
        appendEscaped(shown, text.substr(0, bad));
        if (bad == kWellFormed) {
            break;
        }
        appendHex(shown, static_cast<unsigned char>(text[bad]));
        text.remove_prefix(bad + 1);
    }
    return shown;
}

std::string displayName(std::string_view name) { return name.empty() ? "''" : terminalText(name); }

std::string displayFileError(std::string_view name, std::string_view text) {
    if (!text.starts_with(name)) {
        return terminalText(text);
    }
    return displayName(name) + std::string(text.substr(name.size()));
}

std::size_t displayWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        const Character character = firstCharacter(text);
        width += columns(character.code);
        text.remove_prefix(character.length);
    }
    return width;
}

}  // namespace vantok
