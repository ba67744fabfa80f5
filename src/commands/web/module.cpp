// The WebAssembly module's entry points, for the page's script
// (web/vantok.js), on the library's runs in memory: each is one command's
// own run, over one file or over several files as one run, and what it
// made is kept here until the next call. Names and messages are UTF-8,
// ended by a zero byte.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vantok/vantok.h"

namespace {

// The page cannot see the file system the pieces would go to: its runs are
// those on a file system that holds names of up to 255 bytes, as most do.
constexpr std::size_t kLongestName = 255;

// What the last call made: a text, if any, and the files it wrote, until
// the next call. The page's own state: the library keeps none.
std::optional<std::string> text;
std::vector<std::pair<std::string, std::string>> outputs;
// A cut over several files: each file's line and files, and where it is
// read from (readSources): an earlier file's output, or when output is -1
// a file of the run as it was handed over.
std::vector<vantok::CutInMemory> cuts;
struct ReadSource {
    int file = -1;
    int output = -1;
};
std::vector<ReadSource> sources;

void startCall() {
    text.reset();
    outputs.clear();
    cuts.clear();
    sources.clear();
}

std::string_view asText(const std::byte* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// count files handed over as the page packs them: their names one after
// another, each ended by a zero byte; their first bytes one after another,
// counts[k] of them for file k; and their sizes.
std::vector<vantok::MemoryFile> unpackFiles(std::size_t count, const char* names,
                                            const std::byte* bytes, const std::uint32_t* counts,
                                            const double* sizes) {
    std::vector<vantok::MemoryFile> files;
    files.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::string name = names;
        names += name.size() + 1;
        files.push_back({name, asText(bytes, counts[k]), static_cast<std::uint64_t>(sizes[k])});
        bytes += counts[k];
    }
    return files;
}

// On the memory host a name is one file: a file of the run is read as the
// file of its name that the latest earlier file wrote, if any, and
// otherwise as the first file of its name was handed over.
std::vector<ReadSource> readSources(std::span<const vantok::MemoryFile> files,
                                    const std::vector<vantok::CutInMemory>& cut) {
    std::vector<ReadSource> found(cut.size());
    for (std::size_t k = 0; k < cut.size(); ++k) {
        for (std::size_t j = k; j-- > 0 && found[k].output < 0;) {
            const auto& written = cut[j].files;
            for (std::size_t i = written.size(); i-- > 0 && found[k].output < 0;) {
                if (written[i].first == files[k].name) {
                    found[k] = {static_cast<int>(j), static_cast<int>(i)};
                }
            }
        }
        for (std::size_t j = 0; found[k].file < 0; ++j) {
            if (files[j].name == files[k].name) {
                found[k].file = static_cast<int>(j);
            }
        }
    }
    return found;
}

}  // namespace

extern "C" {

// vantok-list --json NAME for a file NAME of size bytes that begins with
// the count bytes given, at least as many as vantok reads of it: its JSON
// object, afterwards in vantok_text().
void vantok_list(const char* name, const std::byte* bytes, std::size_t count, double size) {
    startCall();
    try {
        text = vantok::listInMemory(name, asText(bytes, count), static_cast<std::uint64_t>(size),
                                    kLongestName);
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
        vantok::CutInMemory cut = vantok::cutInMemory(
            name, asText(bytes, count), static_cast<std::uint64_t>(size), kLongestName);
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

// vantok-list over count files packed as unpackFiles reads them, as one
// run: 1 and a JSON array in vantok_text() of each file's record as
// listingDetailJson gives it, or 0 and the failure's text there.
int vantok_list_run(std::size_t count, const char* names, const std::byte* bytes,
                    const std::uint32_t* counts, const double* sizes) {
    startCall();
    try {
        const std::vector<vantok::MemoryFile> files =
            unpackFiles(count, names, bytes, counts, sizes);
        std::vector<std::string> arguments(files.size());
        std::transform(files.begin(), files.end(), arguments.begin(),
                       [](const vantok::MemoryFile& file) { return file.name; });
        std::string records = "[";
        for (const vantok::Listing& listing : vantok::listInMemory(files, kLongestName)) {
            records +=
                (records.size() > 1 ? "," : "") + vantok::listingDetailJson(listing, arguments);
        }
        text = records + "]";
    } catch (const std::exception& error) {
        text = error.what();
        return 0;
    }
    return 1;
}

// vantok over count files packed as unpackFiles reads them, as one run:
// 1 and each file's line and files in vantok_run_*, or 0 and the
// failure's text in vantok_text().
int vantok_cut_run(std::size_t count, const char* names, const std::byte* bytes,
                   const std::uint32_t* counts, const double* sizes) {
    startCall();
    try {
        const std::vector<vantok::MemoryFile> files =
            unpackFiles(count, names, bytes, counts, sizes);
        cuts = vantok::cutInMemory(files, kLongestName);
        sources = readSources(files, cuts);
    } catch (const std::exception& error) {
        cuts.clear();
        text = error.what();
        return 0;
    }
    return 1;
}

// The size bytes of text as vantok-list and vantok-join show them on a
// terminal (terminalText), in vantok_text(): the page shows names and
// vantok's lines by the companions' own rule.
void vantok_terminal_text(const char* bytes, std::size_t size) {
    startCall();
    text = vantok::terminalText(std::string_view(bytes, size));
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

// The cut run's files: file's line (none when vantok_run_has_line is 0),
// the files it writes, and the file of the run and its output that it is
// read from (output -1: that file as it was handed over).
std::size_t vantok_run_count() { return cuts.size(); }
int vantok_run_has_line(std::size_t file) { return cuts.at(file).line ? 1 : 0; }
const char* vantok_run_line(std::size_t file) {
    return cuts.at(file).line ? cuts.at(file).line->c_str() : "";
}
std::size_t vantok_run_line_size(std::size_t file) {
    return cuts.at(file).line ? cuts.at(file).line->size() : 0;
}
std::size_t vantok_run_output_count(std::size_t file) { return cuts.at(file).files.size(); }
const char* vantok_run_output_name(std::size_t file, std::size_t index) {
    return cuts.at(file).files.at(index).first.c_str();
}
const char* vantok_run_output_bytes(std::size_t file, std::size_t index) {
    return cuts.at(file).files.at(index).second.data();
}
std::size_t vantok_run_output_size(std::size_t file, std::size_t index) {
    return cuts.at(file).files.at(index).second.size();
}
int vantok_run_source_file(std::size_t file) { return sources.at(file).file; }
int vantok_run_source_output(std::size_t file) { return sources.at(file).output; }

}  // extern "C"
