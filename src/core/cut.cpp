#include "core/cut.h"

#include "core/exception.h"
#include "core/offset_table.h"
#include "core/piece_name.h"

namespace vantok {

void CutSteps::sized(std::uint64_t /*size*/) {}

void CutSteps::loaded(std::span<const std::byte> /*data*/) {}

std::string failureLine(const Exception& error) { return "catch " + error.msg(); }

std::uint32_t failureCode(const Exception& error) noexcept {
    const auto* fileError = dynamic_cast<const FileException*>(&error);
    return fileError != nullptr ? fileError->errorCode() : 0;
}

bool cutContainer(const std::string& name, CutSteps& steps, ContainerSource& source) {
    const std::uint64_t size = source.querySize(name);
    steps.sized(size);
    if (size <= kOffsetTableSize) {
        return false;
    }
    // Bytes past the limit belong to no piece, and the checks cannot tell
    // them from bytes that are there: the cut is the same as of the whole.
    const FileContents contents = source.readWhole(name, kContainerReadLimit);
    steps.loaded(contents.bytes());
    extractPieces(name, contents.bytes(), steps);
    return true;
}

void extractPieces(const std::string& argument, std::span<const std::byte> data, CutSteps& steps) {
    // An empty argument has no base name to give its pieces.
    if (argument.empty()) {
        raiseBoundsError(kCheckBaseName);
    }
    const std::string_view base = baseName(argument);
    const OffsetTable table(data);
    std::uint16_t start = 0;
    for (std::size_t index = 0; index < kPieceCount; ++index) {
        const std::uint16_t end = table.entry(index);
        steps.create(Piece{pieceName(base, index), start, end});
        if (!pieceLiesInside(start, end, data.size())) {
            raiseBoundsError(kCheckPieceInsideData);
        }
        steps.fill(data.subspan(start, end - start));
        start = end;
    }
}

}  // namespace vantok
