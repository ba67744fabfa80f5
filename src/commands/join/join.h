// Rebuilding a container from its 24 piece files, the reverse of the cut.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "offset_table.h"

namespace vantok {

using PieceBytes = std::array<std::span<const std::byte>, kPieceCount>;

// The container that pieces make: the pieces in order, with the first 48
// bytes, which piece 0 holds, replaced by the table of their end offsets
// (entry k: the size of pieces 0 to k together, little-endian). An empty
// last piece is followed by one zero byte, so that the cut's strict start
// check passes. Raises Error, naming base's piece file, when piece 0 is
// shorter than the table or the pieces hold more than 16-bit offsets reach.
std::vector<std::byte> joinPieces(const PieceBytes& pieces, const std::string& base);

// Reads the piece files BASE.000 to BASE.017 whole and writes the container
// they make to output (writeFileSafely). Unless mayReplace, an existing
// output is refused before anything is written.
void joinFiles(const std::string& base, const std::string& output, bool mayReplace);

}  // namespace vantok
