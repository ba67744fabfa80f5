// Names and texts as a person reads them on a terminal, one line each.
// Pure functions; terminalText, displayName and displayFileError are public
// (vantok/vantok.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok {

// How many terminal columns text takes, text being well-formed UTF-8 as
// terminalText gives it: combining marks and other zero-width characters
// take none, East Asian wide and fullwidth characters and emoji two, every
// other character one.
std::size_t displayWidth(std::string_view text);

}  // namespace vantok
