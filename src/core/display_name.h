// Names and texts as a person reads them on a terminal or on the page, one
// line each. Pure functions; terminalText, displayName and displayFileError
// are public (vantok/vantok.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok {

// Whether code hides or reorders the text around it without showing
// itself: a format character (Unicode's category Cf: direction controls
// such as U+202E, zero-width characters such as U+200B, the byte-order
// mark, tags) or the line or paragraph separator, U+2028 and U+2029.
// terminalText shows each as the \xHH escapes of its UTF-8 bytes, for the
// companions' lines and for the page alike.
bool hidesText(char32_t code);

// How many terminal columns text takes, text being well-formed UTF-8 as
// terminalText gives it: combining marks and other zero-width characters
// take none, East Asian wide and fullwidth characters and emoji two, every
// other character one.
std::size_t displayWidth(std::string_view text);

}  // namespace vantok
