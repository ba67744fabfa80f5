// The container format: a table of 24 little-endian 16-bit end offsets at the
// start of the file, delimiting 24 consecutive pieces; piece 0 starts at byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vantok/vantok.h"

namespace vantok {

inline constexpr std::uint64_t kOffsetTableSize = 2 * kPieceCount;
// The furthest byte a 16-bit end offset can reach.
inline constexpr std::uint64_t kLargestOffset = 0xFFFF;
static_assert(kContainerReadLimit == kLargestOffset + 1);

class OffsetTable {
public:
    explicit OffsetTable(std::span<const std::byte> data) noexcept : data_(data) {}

    // The end offset of piece index. Raises ArrayBoundsError 23 when either
    // of the entry's two bytes lies outside the data.
    std::uint16_t entry(std::size_t index) const;

    // Writes end as entry index of the table at the front of container,
    // which holds at least the table's 48 bytes.
    static void writeEntry(std::span<std::byte> container, std::size_t index,
                           std::uint16_t end) noexcept;

private:
    std::span<const std::byte> data_;
};

// Whether the piece [start, end) can be cut from data of dataSize bytes: it
// starts inside the data, even when it is empty, and ends neither before
// its start nor past the data. The cut fails on any other piece (check tag
// 28) before it reads a byte of it.
constexpr bool pieceLiesInside(std::size_t start, std::size_t end, std::size_t dataSize) noexcept {
    return !brokenRules(start, end, dataSize).any();
}

// The end offsets that data holds whole, in order: all 24 unless the data
// ends inside the table.
std::vector<std::uint16_t> readableEntries(std::span<const std::byte> data);

// The shortest data that holds a last piece [start, end): as long as the
// pieces, and one byte longer when that piece is empty, since it must still
// start inside the data.
constexpr std::size_t shortestDataHolding(std::size_t start, std::size_t end) noexcept {
    return end > start ? end : start + 1;
}

}  // namespace vantok
