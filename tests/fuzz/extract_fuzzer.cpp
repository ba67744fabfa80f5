// The run over one container whose contents are the fuzzer's bytes, on the
// in-memory host. Checks that the pieces are exactly the slices the table
// delimits, that the one line printed is the one the rules give, and that
// nothing escapes the per-file containment or is left open.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/container.h"
#include "support/require.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

using vantok::testing::require;

namespace {

std::string pieceName(std::size_t k) { return "fuzz" + vantok::testing::suffix(k); }

// What the cut must leave: the pieces written in full, the piece whose file
// was created and left empty by the failure (if any), and the line printed.
struct Outcome {
    std::vector<std::string> pieces;
    bool failedPieceCreated = false;
    std::string line;
};

Outcome expectedOutcome(const std::string& input) {
    Outcome outcome;
    const std::size_t size = input.size();
    if (size <= 48) {
        outcome.line = "length too short!\n";
        return outcome;
    }
    std::size_t start = 0;
    for (std::size_t k = 0; k < 24; ++k) {
        const std::size_t end =
            static_cast<unsigned char>(input[2 * k]) |
            (static_cast<std::size_t>(static_cast<unsigned char>(input[2 * k + 1])) << 8U);
        if (start >= size || end < start || end > size) {
            outcome.failedPieceCreated = true;
            outcome.line = "catch ArrayBoundsError vantok(28)\n";
            return outcome;
        }
        outcome.pieces.push_back(input.substr(start, end - start));
        start = end;
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    vantok::MemoryHost host;
    vantok::Console console(host);
    host.putFile("fuzz.bin", input);
    const std::vector<std::string> args = {"vantok", "fuzz.bin"};
    vantok::runArguments(host, console, args);
    console.flushOutput();

    const Outcome expected = expectedOutcome(input);
    require(host.standardOutput() == expected.line, "the line printed");
    require(host.standardError().empty(), "nothing on standard error");
    require(host.openOutputs() == 0, "no piece file left open");

    const auto& files = host.files();
    std::size_t seen = 1;  // fuzz.bin itself
    for (std::size_t k = 0; k < expected.pieces.size(); ++k) {
        const auto found = files.find(pieceName(k));
        require(found != files.end() && found->second == expected.pieces[k], "piece is its slice");
        ++seen;
    }
    if (expected.failedPieceCreated) {
        const auto found = files.find(pieceName(expected.pieces.size()));
        require(found != files.end() && found->second.empty(), "failed piece is empty");
        ++seen;
    }
    require(files.size() == seen, "no other file written");
    require(files.at("fuzz.bin") == input, "input untouched");
    return 0;
}
