// What vantok would do with one container, found by following the cut's
// steps without creating or writing any piece file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cut.h"

namespace vantok {

struct Listing {
    enum class Outcome { kCut, kTooShort, kFails };

    std::string file;                   // the argument as given
    std::optional<std::uint64_t> size;  // the size query's answer
    std::optional<std::size_t> length;  // how many bytes the whole read gave
    Outcome outcome = Outcome::kCut;
    std::optional<std::string> line;  // the line vantok prints, without its line end
    std::vector<Piece> pieces;        // the pieces vantok writes in full
    std::optional<Piece> failing;     // the piece whose file vantok creates, then fails on

    // Bytes after the last piece; meaningful for kCut only.
    std::size_t unused() const;
};

// Handles name exactly as vantok does, in a folder where every piece file
// could be created and written, and writes nothing. Every error value that
// vantok would report ends up in the listing's line.
Listing listContainer(const std::string& name);

// The listing as one line of JSON (the keys file, size, outcome, line,
// pieces, failing, unused). Bytes of file that are not UTF-8 become U+FFFD.
std::string listingJson(const Listing& listing);

// Lists every file on standard output, as JSON Lines or as text with a
// blank line between files. Returns the exit status: 0 when vantok would
// cut every file without a line, 1 otherwise.
int printListings(std::span<const std::string> files, bool json);

// The listing as lines for a person at a terminal: a header, the pieces in
// aligned columns, and vantok's line if it prints one.
std::vector<std::string> listingText(const Listing& listing);

}  // namespace vantok
