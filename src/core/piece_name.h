// Naming of piece files, pure functions: baseName and pieceName are public
// (vantok/vantok.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "vantok/vantok.h"

namespace vantok {

// How many characters a piece name adds to its base: ".00b".
inline constexpr std::size_t kPieceSuffixLength = 4;

// The piece index that name's last four characters give, ".00b" to ".017"
// in either case (a host may compare names upper-cased), if they give one.
std::optional<std::size_t> pieceIndexIn(std::string_view name) noexcept;

}  // namespace vantok
