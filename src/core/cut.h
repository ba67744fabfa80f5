// The cut of one named container, described once. vantok follows it to
// write the piece files; vantok-list follows it to record what vantok would
// do. Both see the same steps in the same order, so they cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/exception.h"
#include "core/file_services.h"

namespace vantok {

// One piece: the name of its file and the bytes [start, end) it covers.
struct Piece {
    std::string name;
    std::uint16_t start = 0;
    std::uint16_t end = 0;
};

// Receives the steps of handling one container, in the order they happen.
class CutSteps {
public:
    CutSteps() = default;
    CutSteps(const CutSteps&) = delete;
    CutSteps& operator=(const CutSteps&) = delete;
    virtual ~CutSteps() = default;

    // The size query gave size.
    virtual void sized(std::uint64_t size);
    // The whole-file read gave data, which the cut then follows.
    virtual void loaded(std::span<const std::byte> data);
    // The piece's file is created, or truncated, and is empty.
    virtual void create(const Piece& piece) = 0;
    // bytes, the piece's slice of the data, go to the file created last,
    // which is then closed.
    virtual void fill(std::span<const std::byte> bytes) = 0;
};

// Handles the container that name names in source (a host, or a dry run):
// the size query, then for a file
// of more than 48 bytes the read of as much as the table can reach and the
// cut. Returns false, without reading the file, when it holds 48 bytes or
// less. Raises the file layer's errors, what steps raises and the cut's
// bounds errors.
bool cutContainer(const std::string& name, CutSteps& steps, ContainerSource& source);

// The line vantok prints for a container of 48 bytes or less.
inline constexpr std::string_view kTooShortLine = "length too short!";

// The line vantok prints for a container whose handling raised error:
// "catch " and the error's msg.
std::string failureLine(const Exception& error);

// The platform's code of a failed file operation that error reports
// (FileException), 0 for any other error.
std::uint32_t failureCode(const Exception& error) noexcept;

// Cuts data, the contents of the file named by argument, into its 24
// pieces, one after another. Piece k's table entry is read (ArrayBoundsError
// 23 when the data ends inside it) and its file created before its start is
// checked (ArrayBoundsError 28 when the piece does not lie inside the data,
// leaving that file empty). An empty argument raises ArrayBoundsError 20.
void extractPieces(const std::string& argument, std::span<const std::byte> data, CutSteps& steps);

}  // namespace vantok
