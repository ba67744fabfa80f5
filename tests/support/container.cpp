/*
 * Builds containers as byte strings and reads them back: a table of 24 little-endian 16-bit ends,
 * then the data. A piece starts where the one before it ends.
 */
#include "support/container.h"

namespace vantok::testing {

std::string makeContainer(const std::array<std::uint16_t, 24>& ends, std::size_t length) {
    std::string bytes(length, '\0');
    // 131 is odd, so the pattern repeats only after 256 bytes and neighbouring bytes differ.
    for (std::size_t i = 48; i < length; ++i) {
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFFU);
    }
    // Writes only the entries that fit whole, low byte first: 400 becomes 90 01.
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
        // Pieces 7, 14 and 21 stay empty. The ends run 48, 49, 51, 54 and reach 259 at piece 22;
        // the last piece takes the rest.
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

std::array<std::uint16_t, 24> endsWith(std::size_t length, std::size_t k, std::uint16_t value) {
    std::array<std::uint16_t, 24> ends = risingEnds(length);
    ends[k] = value;
    return ends;
}

std::string nestedContainer() {
    std::array<std::uint16_t, 24> ends{};
    for (std::size_t k = 0; k < 24; ++k) {
        // Piece 3 is 48 to 348, then each piece has one byte up to 368, which leaves two bytes
        // unused.
        ends[k] = static_cast<std::uint16_t>(k < 3 ? 48 : 348 + (k - 3));
    }
    std::string outer = makeContainer(ends, 370);
    outer.replace(48, 300, makeContainer(risingEnds(300), 300));
    return outer;
}

std::size_t entry(const std::string& container, std::size_t k) {
    return static_cast<unsigned char>(container[2 * k]) +
           256U * static_cast<std::size_t>(static_cast<unsigned char>(container[2 * k + 1]));
}

std::string slice(const std::string& container, std::size_t k) {
    // Needs ends that do not fall, or the length below would wrap around.
    const std::size_t start = k == 0 ? 0 : entry(container, k - 1);
    return container.substr(start, entry(container, k) - start);
}

std::string suffix(std::size_t k) {
    static const char* const kDigits = "0123456789abcdef";
    return {'.', '0', kDigits[k / 16], kDigits[k % 16]};
}

}  // namespace vantok::testing
