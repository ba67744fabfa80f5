// Rebuilding a container from its 24 piece files, the reverse of the cut.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/host.h"
#include "core/offset_table.h"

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

// Reads the piece files BASE.000 to BASE.017 on host, each a regular file read to
// its end, and writes the container they make to output (writeFileSafely),
// or to console's standard output when output is "-" and that is no
// terminal.
// Unless mayReplace, an existing output is refused before anything is
// written; an output that is anything but a regular file, or a symbolic
// link to one, is refused either way. Raises Error, or the file layer's
// errors, naming the operand or the piece at fault.
void joinFiles(Host& host, Console& console, const std::string& base, const std::string& output,
               bool mayReplace);

}  // namespace vantok
