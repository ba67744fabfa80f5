#include "core/cut.h"

#include "core/bounds_error.h"
#include "core/offset_table.h"
#include "core/piece_name.h"

namespace vantok {

void CutSteps::sized(std::uint64_t /*size*/) {}

void CutSteps::loaded(std::span<const std::byte> /*data*/) {}

std::uint64_t ContainerSource::querySize(const std::string& name) {
    return vantok::querySize(name);
}

FileContents ContainerSource::readWhole(const std::string& name, std::size_t limit) {
    return vantok::readWhole(name, limit);
}

bool cutContainer(const std::string& name, CutSteps& steps) {
    ContainerSource files;
    return cutContainer(name, steps, files);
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
    // Splitting an empty argument at "." yields no field at all.
    if (argument.empty()) {
        raiseBoundsError(kCheckBaseName);
    }
    const std::string_view base = baseName(argument);
    const OffsetTable table(data);
    std::uint16_t start = 0;
    for (std::size_t index = 0; index < kPieceCount; ++index) {
        const std::uint16_t end = table.entry(index);
        steps.create(Piece{pieceName(base, index), start, end});
        // A piece must start inside the data; one that ends before its start
        // or beyond the data fails the same way, before anything is written,
        // so nothing outside the data is read.
        if (start >= data.size() || end < start || end > data.size()) {
            raiseBoundsError(kCheckPieceStart);
        }
        steps.fill(data.subspan(start, end - start));
        start = end;
    }
}

}  // namespace vantok
