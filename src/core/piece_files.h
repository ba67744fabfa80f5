// The cut's steps carried out on a host's files: every piece becomes a
// file.
#pragma once

#include <cstddef>
#include <optional>

#include "core/cut.h"
#include "core/file_services.h"

namespace vantok {

class PieceFiles final : public CutSteps {
public:
    // filled counts the pieces written in full.
    PieceFiles(Host& host, std::size_t& filled) noexcept : host_(host), filled_(filled) {}

    void create(const Piece& piece) override;
    void fill(std::span<const std::byte> bytes) override;

private:
    Host& host_;
    std::size_t& filled_;
    // The piece file created last; a failure leaves it open until this
    // object goes away, which closes it.
    std::optional<File> current_;
};

}  // namespace vantok
