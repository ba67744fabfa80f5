#include "library/join.h"

#include <array>
#include <cstring>
#include <numeric>

#include "core/display_name.h"
#include "core/exception.h"
#include "core/file_services.h"
#include "core/piece_name.h"

namespace vantok {

namespace {

// fileCall(), a call on name, whose FileException, "NAME: SYSTEM TEXT", is
// raised again with the name shown as displayName shows it.
template <typename FileCall>
auto showingName(const std::string& name, FileCall fileCall) {
    try {
        return fileCall();
    } catch (const FileException& error) {
        throw FileException(displayFileError(name, error.msg()), error.errorCode(), error.file(),
                            error.reason());
    }
}

}  // namespace

std::vector<std::byte> joinPieces(const PieceBytes& pieces, const std::string& base) {
    if (pieces[0].size() < kOffsetTableSize) {
        raiseShortTable(base, pieces[0].size());
    }
    // Each piece lies in memory, so the sum of 24 sizes cannot overflow.
    const std::size_t total = std::accumulate(
        pieces.begin(), pieces.end(), std::size_t{0},
        [](std::size_t sum, std::span<const std::byte> piece) { return sum + piece.size(); });
    if (total > kLargestOffset) {
        raiseTooLarge();
    }
    // The bytes after an empty last piece are zero.
    std::vector<std::byte> container(
        shortestDataHolding(total - pieces[kPieceCount - 1].size(), total), std::byte{0});
    // Piece 0 holds at least the table's 48 bytes, so each entry is written
    // over piece 0's copy and no later piece reaches the table.
    std::size_t end = 0;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        if (!pieces[k].empty()) {
            std::memcpy(container.data() + end, pieces[k].data(), pieces[k].size());
        }
        end += pieces[k].size();
        OffsetTable::writeEntry(container, k, static_cast<std::uint16_t>(end));
    }
    return container;
}

void joinFiles(Host& host, Console& console, const std::string& base, const std::string& output,
               bool mayReplace) {
    requireUtf8Operand(base);
    const bool toStandardOutput = output == kStandardOutput;
    if (toStandardOutput && console.standardOutputIsTerminal()) {
        raiseTerminalOutput();
    }
    if (!toStandardOutput) {
        requireUtf8Operand(output);
    }
    // Every piece is read before anything is written, so output may be one
    // of them. They go one after another into one buffer that holds as much
    // as 16-bit offsets reach and one byte more, to see an excess: memory
    // stays bounded whatever the pieces are.
    std::vector<std::byte> buffer(kLargestOffset + 1);
    PieceBytes pieces;
    std::array<FileStamp, kPieceCount> stamps;
    std::size_t used = 0;
    std::size_t piecesRead = 0;
    while (piecesRead < kPieceCount && used <= kLargestOffset) {
        const std::span<std::byte> room = std::span(buffer).subspan(used);
        const std::string piece = pieceName(base, piecesRead);
        FileStamp& stamp = stamps[piecesRead];
        const std::size_t count =
            showingName(piece, [&] { return host.readRegularFile(piece, room, stamp); });
        pieces[piecesRead++] = room.first(count);
        used += count;
    }
    // Each piece read is still as it was when opened, after the last one
    // was read: the pieces are what their files held at one moment, not a
    // mix of what a cut of the same base writes meanwhile.
    for (std::size_t k = 0; k < piecesRead; ++k) {
        const std::string piece = pieceName(base, k);
        showingName(piece, [&] {
            if (host.stampFile(piece) != stamps[k]) {
                raiseChangedWhileRead(piece);
            }
        });
    }
    if (used > kLargestOffset) {
        if (pieces[0].size() < kOffsetTableSize) {
            raiseShortTable(base, pieces[0].size());
        }
        raiseTooLarge();
    }
    const std::vector<std::byte> container = joinPieces(pieces, base);
    if (toStandardOutput) {
        // A failed write is reported, with status 1, once the command ends.
        console.writeBinaryOutput(container);
        return;
    }
    const OutputTarget target =
        showingName(output, [&] { return host.checkOutput(output, mayReplace); });
    showingName(target.path, [&] { host.writeFileSafely(target.path, container, mayReplace); });
}

}  // namespace vantok
