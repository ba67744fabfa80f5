/*
 * Builds and recognises piece names: a base, a dot and three hexadecimal digits. pieceIndexIn
 * undoes the suffix that pieceName adds, but also takes upper-case digits and refuses an index no
 * piece has.
 */
#include "core/piece_name.h"

namespace vantok {

std::string_view baseName(std::string_view argument) noexcept {
    // Without a dot, find gives npos and substr keeps the whole argument; "a.b.c" gives "a".
    return argument.substr(0, argument.find('.'));
}

std::string pieceName(std::string_view base, std::size_t index) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string name;
    name.reserve(base.size() + kPieceSuffixLength);
    name += base;
    name += '.';
    // One digit for each four bits, highest first: index 23 is 0x017 and gives ".017".
    name += kHexDigits[(index >> 8U) & 0xFU];
    name += kHexDigits[(index >> 4U) & 0xFU];
    name += kHexDigits[index & 0xFU];
    return name;
}

std::optional<std::size_t> pieceIndexIn(std::string_view name) noexcept {
    if (name.size() < kPieceSuffixLength) {
        return std::nullopt;
    }
    const std::string_view suffix = name.substr(name.size() - kPieceSuffixLength);
    if (suffix[0] != '.') {
        return std::nullopt;
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::size_t index = 0;
    for (const char digit : suffix.substr(1)) {
        const char lower =
            digit >= 'A' && digit <= 'F' ? static_cast<char>(digit - 'A' + 'a') : digit;
        const std::size_t value = kDigits.find(lower);
        if (value == std::string_view::npos) {
            return std::nullopt;
        }
        // Three digits reach at most 4095, so this cannot overflow.
        index = index * 16 + value;
    }
    // ".017" gives 23, while ".018" is well-formed but gives 24, one past the last piece.
    return index < kPieceCount ? std::optional(index) : std::nullopt;
}

}  // namespace vantok
