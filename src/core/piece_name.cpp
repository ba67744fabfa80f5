#include "core/piece_name.h"

namespace vantok {

std::string_view baseName(std::string_view argument) noexcept {
    return argument.substr(0, argument.find('.'));
}

std::string pieceName(std::string_view base, std::size_t index) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string name;
    name.reserve(base.size() + kPieceSuffixLength);
    name += base;
    name += '.';
    name += kHexDigits[(index >> 8U) & 0xFU];
    name += kHexDigits[(index >> 4U) & 0xFU];
    name += kHexDigits[index & 0xFU];
    return name;
}

bool endsLikeAPiece(std::string_view name) noexcept {
    if (name.size() < kPieceSuffixLength) {
        return false;
    }
    const std::string_view suffix = name.substr(name.size() - kPieceSuffixLength);
    const char last = suffix[3];
    const bool digit = last >= '0' && last <= '9';
    const bool letter = (last >= 'a' && last <= 'f') || (last >= 'A' && last <= 'F');
    if (suffix[0] != '.' || suffix[1] != '0') {
        return false;
    }
    if (suffix[2] == '0') {
        return digit || letter;
    }
    return suffix[2] == '1' && last >= '0' && last <= '7';
}

}  // namespace vantok
