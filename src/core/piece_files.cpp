/*
 * Turns each piece into a file: create opens it as current_, then fill writes, closes and counts
 * it, so each fill needs its own create first.
 */
#include "core/piece_files.h"

namespace vantok {

void PieceFiles::create(const Piece& piece) { current_.emplace(createOutput(host_, piece.name)); }

void PieceFiles::fill(std::span<const std::byte> bytes) {
    current_->writeAll(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    current_->closeOutput();
    current_.reset();
    // Reached only when writeAll did not throw.
    ++filled_;
}

}  // namespace vantok
