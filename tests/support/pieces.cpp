/*
 * Builds the names of piece files and writes them, from given pieces or from slices of a
 * container.
 */
#include "support/pieces.h"

#include "support/container.h"
#include "support/files.h"

namespace vantok::testing {

namespace fs = std::filesystem;

fs::path piecePath(const fs::path& dir, const fs::path& base, std::size_t k) {
    // Joined as native strings, because appending the suffix with / would make it a separate path
    // part instead of the end of the name.
    return dir / (base.native() + fs::path(suffix(k)).native());
}

void writePieces(const fs::path& dir, const fs::path& base,
                 const std::vector<std::string>& pieces) {
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        writeFile(piecePath(dir, base, k), pieces[k]);
    }
}

std::string writeCutPieces(const fs::path& dir, const fs::path& base,
                           const std::string& container) {
    for (std::size_t k = 0; k < 24; ++k) {
        writeFile(piecePath(dir, base, k), slice(container, k));
    }
    return container;
}

}  // namespace vantok::testing
