// The container format: a table of 24 little-endian 16-bit end offsets at the
// start of the file, delimiting 24 consecutive pieces; piece 0 starts at byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantok {

inline constexpr std::size_t kPieceCount = 24;
inline constexpr std::uint64_t kOffsetTableSize = 2 * kPieceCount;
// The furthest byte a 16-bit end offset can reach.
inline constexpr std::uint64_t kLargestOffset = 0xFFFF;
// How much of a container is read: every byte an entry can reach, and one
// more, so that a piece starting at the last reachable byte still starts
// inside the data, as it does in the whole file. No cut looks further.
inline constexpr std::size_t kContainerReadLimit = kLargestOffset + 1;

class OffsetTable {
public:
    explicit OffsetTable(std::span<const std::byte> data) noexcept : data_(data) {}

    // The end offset of piece index. Raises ArrayBoundsError 23 when either
    // of the entry's two bytes lies outside the data.
    std::uint16_t entry(std::size_t index) const;

private:
    std::span<const std::byte> data_;
};

}  // namespace vantok
