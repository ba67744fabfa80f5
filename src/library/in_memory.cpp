// The runs in memory: each command's own run over one file, on a host of
// its own that holds the file and keeps what the run writes.
#include <array>

#include "core/piece_name.h"
#include "vantok/vantok.h"

namespace vantok {

namespace {

// The host's standard output, less the line end of its one line.
std::string theLine(const MemoryHost& host) {
    const std::string& out = host.standardOutput();
    return out.ends_with('\n') ? out.substr(0, out.size() - 1) : out;
}

}  // namespace

std::string listInMemory(const std::string& name, std::string_view data, std::uint64_t size) {
    MemoryHost host;
    host.putFile(name, std::string(data), size);
    Console console(host);
    const std::array<std::string, 1> files = {name};
    printListings(host, console, files, true);
    console.flushOutput();
    return theLine(host);
}

CutInMemory cutInMemory(const std::string& name, std::string_view data, std::uint64_t size) {
    MemoryHost host;
    host.putFile(name, std::string(data), size);
    Console console(host);
    const std::array<std::string, 2> args = {"vantok", name};
    runArguments(host, console, args);
    console.flushOutput();
    CutInMemory cut;
    if (!host.standardOutput().empty()) {
        cut.line = theLine(host);
    }
    for (const std::string& output : host.openedOutputs()) {
        cut.files.emplace_back(output, host.files().at(output));
    }
    return cut;
}

std::string joinInMemory(const std::string& base,
                         std::span<const std::string_view, kPieceCount> pieces) {
    MemoryHost host;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        host.putFile(pieceName(base, k), std::string(pieces[k]));
    }
    Console console(host);
    // No piece name ends like this one, so the output is a new file.
    const std::string output = base + ".joined";
    joinFiles(host, console, base, output, false);
    return host.files().at(output);
}

}  // namespace vantok
