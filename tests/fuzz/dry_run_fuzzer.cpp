// A run over several arguments that the fuzzer makes, on the in-memory host:
// files whose names overlap the pieces the earlier arguments write, and the
// same name more than once. vantok-list must predict vantok line for line,
// the files that vantok leaves must be what the listings say, played
// forward from the files as they were, and each listing must name exactly
// its pieces that an earlier argument also writes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/require.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

using vantok::testing::require;

namespace {

// Names that are each other's pieces: a.bin writes a.000 to a.017, a.003
// writes them again, b.0 writes b.000 to b.017, and so on.
constexpr std::array<const char*, 8> kNames = {"a.bin", "a.000", "a.003", "a.017",
                                               "b.0",   "b.000", "b.00b", "a"};

// File contents: bytes of the fuzzer's, often behind a table whose entries
// rise, so that pieces are often containers themselves.
std::string makeContents(FuzzedDataProvider& provider) {
    std::string bytes =
        provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange<std::size_t>(0, 700));
    if (bytes.size() >= 48 && provider.ConsumeBool()) {
        unsigned end = provider.ConsumeIntegralInRange(0U, 120U);
        for (std::size_t k = 0; k < 24; ++k) {
            end += provider.ConsumeIntegralInRange(0U, 40U);
            bytes[2 * k] = static_cast<char>(end & 0xFFU);
            bytes[2 * k + 1] = static_cast<char>(end >> 8U);
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    vantok::MemoryHost host;
    vantok::Console console(host);
    const std::size_t fileCount = provider.ConsumeIntegralInRange<std::size_t>(1, 4);
    for (std::size_t i = 0; i < fileCount; ++i) {
        const char* name = provider.PickValueInArray(kNames);
        host.putFile(name, makeContents(provider));
    }
    std::vector<std::string> files;
    const std::size_t argumentCount = provider.ConsumeIntegralInRange<std::size_t>(1, 6);
    for (std::size_t i = 0; i < argumentCount; ++i) {
        files.emplace_back(provider.PickValueInArray(kNames));
    }
    const std::map<std::string, std::string> before = host.files();

    vantok::ListingRun dryRun(host, files);
    std::vector<vantok::Listing> listings;
    while (!dryRun.done()) {
        listings.push_back(dryRun.next());
    }
    require(host.files() == before, "the dry run writes no file");

    std::vector<std::string> args = {"vantok"};
    args.insert(args.end(), files.begin(), files.end());
    vantok::runArguments(host, console, args);
    console.flushOutput();

    std::string lines;
    std::map<std::string, std::string> expected = before;
    // Which argument wrote each piece last.
    std::map<std::string, std::size_t> writers;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const vantok::Listing& listing = listings[i];
        if (listing.line) {
            lines += *listing.line + "\n";
        }
        const auto read = expected.find(files[i]);
        const std::string input = read == expected.end() ? std::string() : read->second;
        std::vector<std::string> names;
        for (const vantok::PieceListing& piece : listing.pieces) {
            if (piece.fate == vantok::PieceListing::Fate::kWritten) {
                require(piece.end <= input.size(), "a listed piece lies inside what was read");
                expected[piece.name] = input.substr(piece.start, piece.end - piece.start);
            } else if (piece.fate == vantok::PieceListing::Fate::kCreatedEmpty) {
                expected[piece.name].clear();
            } else {
                continue;
            }
            names.push_back(piece.name);
        }
        std::vector<std::string> overwrites;
        std::copy_if(names.begin(), names.end(), std::back_inserter(overwrites),
                     [&](const std::string& name) { return writers.contains(name); });
        require(listing.overwrittenNames() == overwrites,
                "overwrites names the pieces written before");
        for (const vantok::PieceListing& piece : listing.pieces) {
            const auto writer = writers.find(piece.name);
            if (piece.overwrites) {
                require(writer != writers.end() && *piece.overwrites == writer->second,
                        "a piece names the latest earlier file that wrote it");
            }
        }
        for (const std::string& name : names) {
            writers[name] = i;
        }
    }
    require(host.standardOutput() == lines, "the listings' lines are vantok's");
    require(host.files() == expected, "vantok leaves the files the listings predict");
    return 0;
}
