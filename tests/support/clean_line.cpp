/*
 * Walks the text one UTF-8 character at a time and stops at the first byte or sequence that breaks
 * a rule.
 */
#include "support/clean_line.h"

#include <cstddef>

namespace vantok::testing {

bool isCleanLine(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if ((byte < 0x20 && !(byte == '\n' && i + 1 == line.size())) || byte == 0x7F) {
            return false;
        }
        if (byte < 0x80) {
            continue;
        }
        // Bytes 0x80 to 0xC1 cannot start a character and get length 0. The length is checked
        // against the end of the line before the following bytes are read.
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || byte > 0xF4 || i + length > line.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0U) != 0x80U) {
                return false;
            }
        }
        const auto second = static_cast<unsigned char>(line[i + 1]);
        if ((byte == 0xC2 && second < 0xA0) || (byte == 0xE0 && second < 0xA0) ||
            (byte == 0xED && second >= 0xA0) || (byte == 0xF0 && second < 0x90) ||
            (byte == 0xF4 && second >= 0x90)) {
            return false;  // C1, overlong, surrogate or past U+10FFFF
        }
        if (length == 3) {
            const auto third = static_cast<unsigned char>(line[i + 2]);
            // Joins the payload bits: E2 80 8B gives 0x2000, 0 and 0x0B, which is U+200B.
            const unsigned code = (byte & 0x0FU) << 12U | (second & 0x3FU) << 6U | (third & 0x3FU);
            if ((code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
                (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF) {
                return false;  // hides or reorders the text
            }
        }
        // The loop adds the last step itself, so i lands on the next lead byte.
        i += length - 1;
    }
    return true;
}

}  // namespace vantok::testing
