// The WebAssembly module's entry points, for the page's script
// (web/vantok.js). Each runs one command's own logic over the in-memory
// host, as the command would over one file, and keeps what it made here
// until the next call. Names and messages are UTF-8, ended by a zero byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/join/join.h"
#include "commands/list/listing.h"
#include "commands/vantok/run.h"
#include "core/exception.h"
#include "core/offset_table.h"
#include "core/piece_name.h"
#include "commands/tool.h"
#include "host/memory_host.h"

namespace {

// What the last call made: a text, if any, and the files it wrote, which
// the in-memory host holds until the next call. The page's own state: the
// library keeps none.
vantok::MemoryHost memory;
std::optional<std::string> text;
std::vector<std::string> outputs;

void startCall() {
    memory.reset();
    text.reset();
    outputs.clear();
}

std::string asString(const std::byte* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// Starts a call on the container file name, of size bytes, that begins
// with the count bytes given; returns its name.
std::string startWithContainer(const char* name, const std::byte* bytes, std::size_t count,
                               double size) {
    startCall();
    std::string file = name;
    memory.putFile(file, asString(bytes, count), static_cast<std::uint64_t>(size));
    return file;
}

// What went to standard output, less the line end of its one line; none
// when nothing did.
void takeLine() {
    const std::string& line = memory.standardOutput();
    if (!line.empty()) {
        text = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
    }
}

}  // namespace

extern "C" {

// vantok-list --json NAME for a file NAME of size bytes that begins with
// the count bytes given, at least as many as vantok reads of it: its JSON
// object, afterwards in vantok_text().
void vantok_list(const char* name, const std::byte* bytes, std::size_t count, double size) {
    const std::string file = startWithContainer(name, bytes, count, size);
    vantok::runTool(memory, [&] { return std::vector<std::string>{file}; },
                    [](vantok::Host& host, vantok::Console& console,
                       std::span<const std::string> arguments) {
                        return vantok::printListings(host, console, arguments, true);
                    });
    takeLine();
}

// vantok NAME for a file as vantok_list has it: the line it prints in
// vantok_text() (none when vantok_has_text() is 0), and the files it
// writes, in the order it opens them, in vantok_output_*.
void vantok_cut(const char* name, const std::byte* bytes, std::size_t count, double size) {
    const std::string file = startWithContainer(name, bytes, count, size);
    vantok::runTool(memory, [&] { return std::vector<std::string>{"vantok", file}; },
                    [](vantok::Host& host, vantok::Console& console,
                       std::span<const std::string> arguments) {
                        return vantok::runArguments(host, console, arguments);
                    });
    takeLine();
    outputs = memory.openedOutputs();
}

// vantok-join BASE OUTPUT over the 24 pieces that lie one after another in
// bytes, sizes[k] bytes for piece k: 1 and the container as the one output
// file, or 0 and vantok-join's message in vantok_text().
int vantok_join(const char* base, const std::byte* bytes, const std::uint32_t* sizes) {
    startCall();
    const std::string baseName = base;
    std::size_t at = 0;
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        memory.putFile(vantok::pieceName(baseName, k), asString(bytes + at, sizes[k]));
        at += sizes[k];
    }
    // No piece name ends like this one, so the output is a new file.
    const std::string output = baseName + ".joined";
    const int status = vantok::runTool(
        memory, [&] { return std::vector<std::string>{"vantok-join", baseName, output}; },
        [](vantok::Host& host, vantok::Console& console, std::span<const std::string> arguments) {
            try {
                vantok::joinFiles(host, console, arguments[1], arguments[2], false);
            } catch (const vantok::Exception& error) {
                text = error.displayText();
                return 1;
            }
            return 0;
        });
    if (status != 0) {
        // Past every containment, the command's last-resort report.
        if (!text) {
            text = memory.standardError();
        }
        return 0;
    }
    outputs.push_back(output);
    return 1;
}

// The base name of vantok's piece files for argument, in vantok_text().
void vantok_base(const char* argument) {
    startCall();
    text = vantok::baseName(argument);
}

// How many bytes of a container vantok reads at most.
std::size_t vantok_read_limit() { return vantok::kContainerReadLimit; }

const char* vantok_text() { return text ? text->c_str() : ""; }
int vantok_has_text() { return text ? 1 : 0; }
std::size_t vantok_text_size() { return text ? text->size() : 0; }

std::size_t vantok_output_count() { return outputs.size(); }
const char* vantok_output_name(std::size_t index) { return outputs.at(index).c_str(); }
const char* vantok_output_bytes(std::size_t index) {
    return memory.files().at(outputs.at(index)).data();
}
std::size_t vantok_output_size(std::size_t index) {
    return memory.files().at(outputs.at(index)).size();
}

}  // extern "C"
