/*
 * Reads and writes the 16-bit end offsets at the front of a container, low byte first. Reading
 * checks bounds and raises; writing leaves them to the caller.
 */
#include "core/offset_table.h"

#include "core/exception.h"

namespace vantok {

std::uint16_t OffsetTable::entry(std::size_t index) const {
    const std::size_t low = 2 * index;
    // The high byte lies after the low one: where it is inside, both are.
    if (low + 1 >= data_.size()) {
        raiseBoundsError(kCheckTableEntry);
    }
    // Bytes 0x34 0x12 give 0x1234.
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(data_[low]) |
                                      (std::to_integer<unsigned>(data_[low + 1]) << 8U));
}

std::vector<std::uint16_t> readableEntries(std::span<const std::byte> data) {
    const OffsetTable table(data);
    std::vector<std::uint16_t> entries;
    // The same bound as in entry, so the call below never raises. Data of 5 bytes gives two
    // entries, and the odd last byte is ignored.
    for (std::size_t index = 0; index < kPieceCount && 2 * index + 1 < data.size(); ++index) {
        entries.push_back(table.entry(index));
    }
    return entries;
}

void OffsetTable::writeEntry(std::span<std::byte> container, std::size_t index,
                             std::uint16_t end) noexcept {
    container[2 * index] = static_cast<std::byte>(end & 0xFFU);
    container[2 * index + 1] = static_cast<std::byte>(end >> 8U);
}

}  // namespace vantok
