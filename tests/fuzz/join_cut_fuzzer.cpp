// Joins 24 pieces that the fuzzer makes, on the in-memory host, and cuts the
// result back. vantok-join must refuse exactly when piece 0 is shorter than
// the table or the pieces hold more than 65,535 bytes; otherwise vantok must
// cut the container silently into the same pieces, piece 0 with the new
// table in front, and vantok-list must say so.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/exception.h"
#include "library/join.h"
#include "library/listing.h"
#include "support/container.h"
#include "support/require.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

using vantok::testing::require;

namespace {

// A piece of the length the fuzzer chooses: its bytes, then a fill byte
// repeated, so that short inputs can make large pieces too.
std::string makePiece(FuzzedDataProvider& provider) {
    const auto length = provider.ConsumeIntegralInRange<std::size_t>(0, 6000);
    const auto fill = provider.ConsumeIntegral<char>();
    std::string piece = provider.ConsumeBytesAsString(length);
    piece.resize(length, fill);
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    vantok::MemoryHost host;
    vantok::Console console(host);
    std::vector<std::string> pieces;
    std::size_t total = 0;
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        pieces.push_back(makePiece(provider));
        total += pieces.back().size();
        host.putFile("p" + vantok::testing::suffix(k), pieces.back());
    }
    const bool acceptable = pieces[0].size() >= 48 && total <= 65535;
    bool joined = true;
    try {
        vantok::joinFiles(host, console, "p", "out.bin", false);
    } catch (const vantok::Error&) {
        joined = false;
    }
    require(joined == acceptable, "refused exactly the pieces that cannot be joined");
    if (!joined) {
        require(!host.files().contains("out.bin"), "nothing written on a refusal");
        return 0;
    }
    const bool lastIsEmpty = pieces.back().empty();
    require(host.files().at("out.bin").size() == total + (lastIsEmpty ? 1 : 0),
            "the container is the pieces, and a zero byte after an empty last piece");

    const vantok::Listing listing = vantok::listContainer(host, "out.bin");
    require(listing.outcome == vantok::Listing::Outcome::kCut && !listing.line,
            "vantok-list says the container is cut silently");
    require(listing.unused == (lastIsEmpty ? 1U : 0U), "only the zero byte is unused");

    const std::vector<std::string> args = {"vantok", "out.bin"};
    vantok::runArguments(host, console, args);
    console.flushOutput();
    require(host.standardOutput().empty(), "vantok cuts it without a line");
    const std::string& container = host.files().at("out.bin");
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        std::string expected = pieces[k];
        if (k == 0) {
            expected.replace(0, 48, container, 0, 48);
        }
        require(host.files().at("out" + vantok::testing::suffix(k)) == expected,
                "each piece comes back");
    }
    return 0;
}
