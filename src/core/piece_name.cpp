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

}  // namespace vantok
