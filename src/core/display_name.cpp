#include "core/display_name.h"

#include <algorithm>

#include "core/fileio/utf8.h"

namespace vantok {

namespace {

bool isControl(unsigned char byte) { return byte < 0x20U || byte == 0x7FU; }

void appendHex(std::string& text, unsigned char byte) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    text += "\\x";
    text += kHexDigits[byte >> 4U];
    text += kHexDigits[byte & 0xFU];
}

// Appends well-formed UTF-8 with its control characters and backslashes escaped.
void appendEscaped(std::string& text, std::string_view utf8) {
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\r':
                text += "\\r";
                break;
            default:
                if (isControl(byte)) {
                    appendHex(text, byte);
                } else {
                    text += c;
                }
                break;
        }
    }
}

}  // namespace

std::string displayName(std::string_view name) {
    const auto noControl = [](std::string_view text) {
        return std::none_of(text.begin(), text.end(),
                            [](char c) { return isControl(static_cast<unsigned char>(c)); });
    };
    const bool plain = noControl(name) && (isAscii(name) || findInvalidUtf8(name) == kWellFormed);
    if (plain) {
        return std::string(name);
    }
    std::string text;
    while (!name.empty()) {
        const std::size_t bad = findInvalidUtf8(name);
        appendEscaped(text, name.substr(0, bad));
        if (bad == kWellFormed) {
            break;
        }
        appendHex(text, static_cast<unsigned char>(name[bad]));
        name.remove_prefix(bad + 1);
    }
    return text;
}

}  // namespace vantok
