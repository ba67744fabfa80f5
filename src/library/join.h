// Rebuilding a container from its 24 piece files, the reverse of the cut.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/offset_table.h"
#include "vantok/vantok.h"

namespace vantok {

using PieceBytes = std::array<std::span<const std::byte>, kPieceCount>;

// The container that pieces make: the pieces in order, with the first 48
// bytes, which piece 0 holds, replaced by the table of their end offsets
// (entry k: the size of pieces 0 to k together, little-endian). An empty
// last piece is followed by one zero byte, so that the cut's strict start
// check passes. Raises Error, naming base's piece file, when piece 0 is
// shorter than the table or the pieces hold more than 16-bit offsets reach.
std::vector<std::byte> joinPieces(const PieceBytes& pieces, const std::string& base);

// The OUTPUT that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";

}  // namespace vantok
