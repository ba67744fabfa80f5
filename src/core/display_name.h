// Names and texts as a person reads them on a terminal, one line each.
// Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantok {

// text with nothing a terminal would act on, and readable back to its
// bytes. Written as C escapes: the C0 controls (\n, \t, \r, otherwise \xHH),
// DEL (\x7f), the C1 controls U+0080 to U+009F as their two UTF-8 bytes
// (U+009B, the 8-bit CSI, is \xc2\x9b), and each byte that is not part of
// well-formed UTF-8 (\xff). A backslash is always doubled, so that an
// escape and the same characters typed in a name never look alike. All
// other text, well-formed UTF-8, is unchanged.
std::string terminalText(std::string_view text);

// A name as terminalText shows it, where it stands alone at the start of a
// message ("NAME: text"); the empty name is shown as '' so that it can be
// seen.
std::string displayName(std::string_view name);

// The file layer's text for name, "NAME: SYSTEM TEXT", with the name shown
// as displayName shows it and the system's text unchanged. A text that
// does not begin with name is shown whole as terminalText shows it.
std::string displayFileError(std::string_view name, std::string_view text);

// How many terminal columns text takes, text being well-formed UTF-8 as
// terminalText gives it: combining marks and other zero-width characters
// take none, East Asian wide and fullwidth characters and emoji two, every
// other character one.
std::size_t displayWidth(std::string_view text);

}  // namespace vantok
