#include "core/device_name.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vantok {

namespace {

// The devices Win32 finds by their name alone, and the two whose name is
// followed by a digit.
constexpr std::array<std::string_view, 6> kDeviceNames = {"CON", "PRN",    "AUX",
                                                          "NUL", "CONIN$", "CONOUT$"};
constexpr std::array<std::string_view, 2> kNumberedDeviceNames = {"COM", "LPT"};

// Whether text is one of names, upper-case ASCII words, in any case.
template <std::size_t count>
bool isOneOf(std::string_view text, const std::array<std::string_view, count>& names) noexcept {
    const auto upper = [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
        return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                          [&](char c, char u) { return upper(c) == u; });
    });
}

// 1 to 9, or the superscript 1, 2 or 3 (U+00B9, U+00B2, U+00B3) in UTF-8,
// which Win32 takes as digits too.
bool isDeviceNumber(std::string_view text) noexcept {
    return (text.size() == 1 && text[0] >= '1' && text[0] <= '9') || text == "\xC2\xB9" ||
           text == "\xC2\xB2" || text == "\xC2\xB3";
}

}  // namespace

bool isReservedDeviceName(std::string_view name) noexcept {
    const std::size_t separator = name.find_last_of("\\/");
    std::string_view leaf = name.substr(separator == std::string_view::npos ? 0 : separator + 1);
    if (separator == std::string_view::npos && leaf.size() >= 2 && leaf[1] == ':') {
        leaf.remove_prefix(2);  // "C:nul": a drive's current folder
    }
    // What follows the first dot (an extension) or colon (a stream) does
    // not count, nor do the spaces before it.
    leaf = leaf.substr(0, leaf.find_first_of(".:"));
    while (!leaf.empty() && leaf.back() == ' ') {
        leaf.remove_suffix(1);
    }
    return isOneOf(leaf, kDeviceNames) ||
           (leaf.size() > 3 && isOneOf(leaf.substr(0, 3), kNumberedDeviceNames) &&
            isDeviceNumber(leaf.substr(3)));
}

}  // namespace vantok
