#include "temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vantok::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/vantok-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category(), "write " + path.string());
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::string makeContainer(const std::array<std::uint16_t, 24>& ends, std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 48; i < length; ++i) {
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFFU);
    }
    for (std::size_t k = 0; k < ends.size() && 2 * k + 1 < length; ++k) {
        bytes[2 * k] = static_cast<char>(ends[k] & 0xFFU);
        bytes[2 * k + 1] = static_cast<char>(ends[k] >> 8U);
    }
    return bytes;
}

std::array<std::uint16_t, 24> risingEnds(std::size_t length) {
    // Piece 0 is the table itself; then pieces of sizes 1, 2, 3, ... with
    // the remainder going to the last one. A few pieces are empty.
    std::array<std::uint16_t, 24> ends{};
    std::size_t end = 48;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        if (k > 0 && k % 7 != 0) {
            end += k;
        }
        if (end > length) {
            end = length;
        }
        ends[k] = static_cast<std::uint16_t>(end);
    }
    ends[23] = static_cast<std::uint16_t>(length);
    return ends;
}

}  // namespace vantok::testing
