// Piece files for the tests, on every host the tests run on: piece k of
// BASE is BASE.0kk, as vantok names it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vantok::testing {

// The file of piece k of base in dir.
std::filesystem::path piecePath(const std::filesystem::path& dir, const std::filesystem::path& base,
                                std::size_t k);

// Writes pieces[k] as piece k of base in dir.
void writePieces(const std::filesystem::path& dir, const std::filesystem::path& base,
                 const std::vector<std::string>& pieces);

// Writes the 24 pieces vantok cuts container into, under base in dir, and
// returns container.
std::string writeCutPieces(const std::filesystem::path& dir, const std::filesystem::path& base,
                           const std::string& container);

}  // namespace vantok::testing
