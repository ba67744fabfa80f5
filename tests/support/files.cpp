/*
 * Writes and reads whole files as raw bytes, so that no host translates line ends.
 */
#include "support/files.h"

#include <fstream>
#include <stdexcept>

namespace vantok::testing {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Closing flushes what is still buffered, so this one check after close() covers opening,
    // writing and flushing.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // In chunks to its end: a /proc file reports no size.
    std::string bytes;
    char chunk[65536];
    // The last read can fail yet leave bytes in gcount(): 70000 bytes come as 65536, then 4464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

}  // namespace vantok::testing
