#include "join.h"

#include <cstring>
#include <numeric>

#include "exception.h"
#include "fileio/file_services.h"
#include "piece_name.h"

namespace vantok {

std::vector<std::byte> joinPieces(const PieceBytes& pieces, const std::string& base) {
    if (pieces[0].size() < kOffsetTableSize) {
        throw Error("piece 0 (" + pieceName(base, 0) + ") holds " +
                    std::to_string(pieces[0].size()) + " bytes, fewer than the " +
                    std::to_string(kOffsetTableSize) + " of the offset table");
    }
    // Each piece lies in memory, so the sum of 24 sizes cannot overflow.
    const std::size_t total = std::accumulate(
        pieces.begin(), pieces.end(), std::size_t{0},
        [](std::size_t sum, std::span<const std::byte> piece) { return sum + piece.size(); });
    if (total > kLargestOffset) {
        throw Error("the pieces hold " + std::to_string(total) + " bytes together, more than the " +
                    std::to_string(kLargestOffset) + " that 16-bit offsets reach");
    }
    const bool lastIsEmpty = pieces[kPieceCount - 1].empty();
    std::vector<std::byte> container(total + (lastIsEmpty ? 1 : 0), std::byte{0});
    // Piece 0 holds at least the table's 48 bytes, so each entry is written
    // over piece 0's copy and no later piece reaches the table.
    std::size_t end = 0;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        if (!pieces[k].empty()) {
            std::memcpy(container.data() + end, pieces[k].data(), pieces[k].size());
        }
        end += pieces[k].size();
        container[2 * k] = static_cast<std::byte>(end & 0xFFU);
        container[2 * k + 1] = static_cast<std::byte>(end >> 8U);
    }
    return container;
}

void joinFiles(const std::string& base, const std::string& output, bool mayReplace) {
    // Every piece is read before anything is written, so output may be one
    // of them.
    std::vector<FileContents> contents;
    contents.reserve(kPieceCount);
    PieceBytes pieces;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        pieces[k] = contents.emplace_back(readWhole(pieceName(base, k))).bytes();
    }
    const std::vector<std::byte> container = joinPieces(pieces, base);
    if (!mayReplace && fileExists(output)) {
        throw Error(output + " already exists (--force replaces it)");
    }
    writeFileSafely(output, container, mayReplace);
}

}  // namespace vantok
