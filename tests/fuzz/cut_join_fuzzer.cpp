// Cuts a container that the fuzzer makes, on the in-memory host, checks that
// vantok-list agrees with the cut line for line and piece for piece, and
// joins the pieces back. For a container cut without a line whose entry 0
// is at least 48, the join must give back the container up to the end of
// its last piece.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/join.h"
#include "library/listing.h"
#include "support/container.h"
#include "support/require.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

using vantok::testing::entry;
using vantok::testing::require;

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string container(reinterpret_cast<const char*>(data), size);
    vantok::MemoryHost host;
    vantok::Console console(host);
    host.putFile("c.bin", container);

    const vantok::Listing listing = vantok::listContainer(host, "c.bin");
    require(host.files().size() == 1, "the listing writes no file");
    const std::vector<std::string> args = {"vantok", "c.bin"};
    vantok::runArguments(host, console, args);
    console.flushOutput();
    const std::string& line = host.standardOutput();
    require(line == (listing.line ? *listing.line + "\n" : ""), "the listing's line is vantok's");

    const auto& files = host.files();
    std::size_t expectedFiles = 1;
    for (const vantok::PieceListing& piece : listing.pieces) {
        const auto found = files.find(piece.name);
        if (piece.fate == vantok::PieceListing::Fate::kWritten) {
            require(found != files.end() &&
                        found->second == container.substr(piece.start, piece.end - piece.start),
                    "every listed piece is written with its bytes");
            ++expectedFiles;
        } else if (piece.fate == vantok::PieceListing::Fate::kCreatedEmpty) {
            require(found != files.end() && found->second.empty(),
                    "the failing piece is left empty");
            ++expectedFiles;
        }
        require(piece.breaks ==
                    vantok::brokenRules(piece.start, piece.end,
                                        std::min(container.size(), vantok::kContainerReadLimit)),
                "every entry's broken rules are the cut's");
    }
    require(files.size() == expectedFiles, "vantok writes no piece the listing leaves out");

    if (!line.empty() || entry(container, 0) < 48) {
        return 0;
    }
    vantok::joinFiles(host, console, "c", "joined.bin", false);
    const std::string& joined = host.files().at("joined.bin");
    const std::size_t end = entry(container, 23);
    const bool lastIsEmpty = end == entry(container, 22);
    require(joined.size() == end + (lastIsEmpty ? 1 : 0), "the join is as long as the pieces");
    require(joined.compare(0, end, container, 0, end) == 0,
            "the join gives back the container up to the end of its last piece");
    return 0;
}
