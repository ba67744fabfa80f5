// The cut's steps carried out on the file system: every piece becomes a
// file through the file layer.
#pragma once

#include <optional>

#include "core/cut.h"
#include "core/fileio/file_services.h"

namespace vantok {

class PieceFiles final : public CutSteps {
public:
    void create(const Piece& piece) override;
    void fill(std::span<const std::byte> bytes) override;

private:
    // The piece file created last; a failure leaves it open until this
    // object goes away, which closes it.
    std::optional<File> current_;
};

}  // namespace vantok
