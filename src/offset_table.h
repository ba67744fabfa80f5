// The container format: a table of 24 little-endian 16-bit end offsets at the
// start of the file, delimiting 24 consecutive pieces; piece 0 starts at byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vantok {

inline constexpr std::size_t kPieceCount = 24;
inline constexpr std::uint64_t kOffsetTableSize = 2 * kPieceCount;

class OffsetTable {
public:
    explicit OffsetTable(std::span<const std::byte> data) noexcept : data_(data) {}

    // The end offset of piece index. Raises ArrayBoundsError 23 when either
    // of the entry's two bytes lies outside the data.
    std::uint16_t entry(std::size_t index) const;

private:
    std::span<const std::byte> data_;
};

// Cuts data, the whole contents of the file named by argument, into its 24
// piece files, one after another: each is created, written and closed before
// the next entry is read. The first failure ends the cut; pieces already
// written stay, and the failing piece's file stays as far as it got.
void extractPieces(const std::string& argument, std::span<const std::byte> data);

}  // namespace vantok
