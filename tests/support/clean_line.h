// What a line for a person must be, checked the tests' own way.
#pragma once

#include <string>

namespace vantok::testing {

// Whether text holds nothing a terminal acts on: no C0 control but a line
// feed at its very end, no DEL, no C1 control, and only well-formed UTF-8;
// and nothing that hides or reorders the text: none of the zero-width and
// direction characters U+200B to U+200F, U+202A to U+202E and U+2066 to
// U+2069, the byte-order mark, and the line and paragraph separators. So a
// text that ends in a line feed is exactly one clean line.
bool isCleanLine(const std::string& text);

// Whether text is exactly one line, its line end included, holding
// nothing that a terminal acts on.
inline bool isOneSafeLine(const std::string& text) {
    return text.ends_with('\n') && isCleanLine(text);
}

}  // namespace vantok::testing
