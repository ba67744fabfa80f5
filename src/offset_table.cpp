#include "offset_table.h"

#include "bounds_error.h"
#include "fileio/file_services.h"
#include "piece_name.h"

namespace vantok {

std::uint16_t OffsetTable::entry(std::size_t index) const {
    const std::size_t low = 2 * index;
    // The high byte's position is checked first.
    if (low + 1 >= data_.size() || low >= data_.size()) {
        raiseBoundsError(kCheckTableEntry);
    }
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(data_[low]) |
                                      (std::to_integer<unsigned>(data_[low + 1]) << 8U));
}

void extractPieces(const std::string& argument, std::span<const std::byte> data) {
    // Splitting an empty argument at "." yields no field at all.
    if (argument.empty()) {
        raiseBoundsError(kCheckBaseName);
    }
    const std::string_view base = baseName(argument);
    const OffsetTable table(data);
    std::uint16_t start = 0;
    for (std::size_t index = 0; index < kPieceCount; ++index) {
        const std::uint16_t end = table.entry(index);
        File piece = createOutput(pieceName(base, index));
        // A piece must start inside the data; one that ends before its start
        // or beyond the data fails the same way, before anything is written,
        // so nothing outside the data is read.
        if (start >= data.size() || end < start || end > data.size()) {
            raiseBoundsError(kCheckPieceStart);
        }
        piece.writeAll(data.data() + start, static_cast<std::uint32_t>(end - start));
        piece.closeOutput();
        start = end;
    }
}

}  // namespace vantok
