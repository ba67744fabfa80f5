// Naming of piece files. Pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantok {

// The argument's bytes before its first ".", wherever it stands (also in a
// directory part); the whole argument when it has none.
std::string_view baseName(std::string_view argument) noexcept;

// How many characters a piece name adds to its base: ".00b".
inline constexpr std::size_t kPieceSuffixLength = 4;

// base, ".", and index as three lower-case hexadecimal digits: "a.00b".
std::string pieceName(std::string_view base, std::size_t index);

}  // namespace vantok
