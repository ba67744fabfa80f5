// The WebAssembly module's entry points, for the page's script
// (web/vantok.js), on the library's runs in memory: each is one command's
// own run over one file, and what it made is kept here until the next
// call. Names and messages are UTF-8, ended by a zero byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/vantok.h"

namespace {

// What the last call made: a text, if any, and the files it wrote, until
// the next call. The page's own state: the library keeps none.
std::optional<std::string> text;
std::vector<std::pair<std::string, std::string>> outputs;

void startCall() {
    text.reset();
    outputs.clear();
}

std::string_view asText(const std::byte* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

extern "C" {

// vantok-list --json NAME for a file NAME of size bytes that begins with
// the count bytes given, at least as many as vantok reads of it: its JSON
// object, afterwards in vantok_text().
void vantok_list(const char* name, const std::byte* bytes, std::size_t count, double size) {
    startCall();
    try {
        text = vantok::listInMemory(name, asText(bytes, count), static_cast<std::uint64_t>(size));
    } catch (const std::exception& error) {
        text = error.what();
    }
}

// vantok NAME for a file as vantok_list has it: the line it prints in
// vantok_text() (none when vantok_has_text() is 0), and the files it
// writes, in the order it opens them, in vantok_output_*.
void vantok_cut(const char* name, const std::byte* bytes, std::size_t count, double size) {
    startCall();
    try {
        vantok::CutInMemory cut =
            vantok::cutInMemory(name, asText(bytes, count), static_cast<std::uint64_t>(size));
        text = std::move(cut.line);
        outputs = std::move(cut.files);
    } catch (const std::exception& error) {
        text = error.what();
    }
}

// vantok-join BASE OUTPUT over the 24 pieces that lie one after another in
// bytes, sizes[k] bytes for piece k: 1 and the container as the one output
// file, or 0 and vantok-join's message in vantok_text().
int vantok_join(const char* base, const std::byte* bytes, const std::uint32_t* sizes) {
    startCall();
    const std::string baseName = base;
    std::array<std::string_view, vantok::kPieceCount> pieces;
    std::size_t at = 0;
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        pieces[k] = asText(bytes + at, sizes[k]);
        at += sizes[k];
    }
    try {
        outputs.emplace_back(baseName + ".joined", vantok::joinInMemory(baseName, pieces));
    } catch (const vantok::Exception& error) {
        text = error.displayText();
        return 0;
    } catch (const std::exception& error) {
        text = error.what();
        return 0;
    }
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
const char* vantok_output_name(std::size_t index) { return outputs.at(index).first.c_str(); }
const char* vantok_output_bytes(std::size_t index) { return outputs.at(index).second.data(); }
std::size_t vantok_output_size(std::size_t index) { return outputs.at(index).second.size(); }

}  // extern "C"
