// Naming of piece files, pure functions: baseName and pieceName are public
// (vantok/vantok.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok {

// How many characters a piece name adds to its base: ".00b".
inline constexpr std::size_t kPieceSuffixLength = 4;


}  // namespace vantok
