/*
 * Checks UTF-8 strictly and converts names between UTF-8 and UTF-16. decodeOne holds the rules for
 * one sequence, and both the check and the conversion to UTF-16 step through their input with it,
 * so they agree on what is well-formed. In the other direction fromUtf16 joins surrogate pairs and
 * appendUtf8 writes the bytes; the two public forms differ only in what becomes of an unpaired
 * surrogate.
 */
#include "core/utf8.h"

#include <algorithm>
#include <cstdint>

namespace vantok {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The lead bytes of well-formed sequences, with their length and the range
// of the second byte, which rules out overlong forms, surrogates and code
// points above U+10FFFF (RFC 3629, section 4). Later bytes are 0x80..0xBF.
struct LeadBytes {
    std::uint32_t first;
    std::uint32_t last;
    std::size_t length;
    std::uint32_t secondLow;
    std::uint32_t secondHigh;
};

// The ranges of lead bytes do not overlap, so at most one row fits. 0x80 to 0xC1 and 0xF5 to 0xFF
// are in no row and can begin nothing.
constexpr LeadBytes kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The well-formed sequence at the start of bytes: its length (0 when it is
// ill-formed) and its code point.
struct Decoded {
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
};

Decoded decodeOne(std::string_view bytes) noexcept {
    const auto byteAt = [&](std::size_t i) {
        // Through unsigned char first: where char is signed, a byte from 0x80 up would otherwise
        // widen to a huge value.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
    };
    // Reads a byte without a size check, so bytes must not be empty; both callers loop only while
    // input is left.
    const std::uint32_t lead = byteAt(0);
    if (lead < 0x80U) {
        return {1, lead};
    }
    for (const LeadBytes& kind : kLeadBytes) {
        if (lead < kind.first || lead > kind.last) {
            continue;
        }
        const std::size_t length = kind.length;
        // The size is tested first, so that byteAt(1) stays inside a sequence that is cut short.
        // 0xE0 0x80 fails here as an overlong form, 0xED 0xA0 as a surrogate.
        if (bytes.size() < length || byteAt(1) < kind.secondLow || byteAt(1) > kind.secondHigh) {
            return {};
        }
        // Drops the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for
        // three and 0x07 for four.
        std::uint32_t codePoint = lead & (0x7FU >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if (!isContinuation(static_cast<unsigned char>(bytes[i]))) {
                return {};
            }
            // Each later byte adds six bits: 0xE2 0x82 0xAC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6U) | (byteAt(i) & 0x3FU);
        }
        return {length, codePoint};
    }
    return {};
}

// Surrogates are not refused but get the three-byte pattern, which fromUtf16 relies on when it
// keeps them. U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& utf8, std::uint32_t codePoint) {
    if (codePoint < 0x80U) {
        utf8 += static_cast<char>(codePoint);
    } else if (codePoint < 0x800U) {
        utf8 += static_cast<char>(0xC0U | (codePoint >> 6U));
        utf8 += static_cast<char>(0x80U | (codePoint & 0x3FU));
    } else if (codePoint < 0x10000U) {
        utf8 += static_cast<char>(0xE0U | (codePoint >> 12U));
        utf8 += static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU));
        utf8 += static_cast<char>(0x80U | (codePoint & 0x3FU));
    } else {
        utf8 += static_cast<char>(0xF0U | (codePoint >> 18U));
        utf8 += static_cast<char>(0x80U | ((codePoint >> 12U) & 0x3FU));
        utf8 += static_cast<char>(0x80U | ((codePoint >> 6U) & 0x3FU));
        utf8 += static_cast<char>(0x80U | (codePoint & 0x3FU));
    }
}

// UTF-8 of UTF-16: an unpaired surrogate as U+FFFD, or as its own code
// point when it is kept.
std::string fromUtf16(std::u16string_view utf16, bool keepSurrogates) {
    std::string utf8;
    // Exact for ASCII only; a unit can need up to three bytes, and the string then grows.
    utf8.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        std::uint32_t codePoint = utf16[i];
        const bool high = codePoint >= 0xD800U && codePoint <= 0xDBFFU;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00U && utf16[i + 1] <= 0xDFFFU) {
            // Each half carries ten bits above 0x10000: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
            // 0x200, which is U+1F600.
            codePoint = 0x10000U + ((codePoint - 0xD800U) << 10U) + (utf16[i + 1] - 0xDC00U);
            // Steps over the low half, which the next round would otherwise take for an unpaired
            // surrogate.
            ++i;
        } else if (codePoint >= 0xD800U && codePoint <= 0xDFFFU) {
            // Reached by a low half with no high one before it, and by a high half at the end or
            // before anything but a low one.
            codePoint = keepSurrogates ? codePoint : 0xFFFDU;
        }
        appendUtf8(utf8, codePoint);
    }
    return utf8;
}

}  // namespace

std::size_t findInvalidUtf8(std::string_view bytes) noexcept {
    std::size_t index = 0;
    while (index < bytes.size()) {
        const std::size_t length = decodeOne(bytes.substr(index)).length;
        if (length == 0) {
            // This is where the sequence begins, not the byte that breaks it: "a" followed by a
            // lone 0xC3 gives 1.
            return index;
        }
        index += length;
    }
    return kWellFormed;
}

bool isAscii(std::string_view bytes) noexcept {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80U; });
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string utf16;
    // Enough for any input: no byte yields more than one unit, and four bytes yield two.
    utf16.reserve(utf8.size());
    std::size_t index = 0;
    while (index < utf8.size()) {
        const Decoded decoded = decodeOne(utf8.substr(index));
        // Unchecked input: keep going rather than loop forever.
        std::uint32_t codePoint = decoded.length == 0 ? 0xFFFDU : decoded.codePoint;
        // Only one byte is skipped after an ill-formed start, so 0xE2 0x82 at the end of the input
        // becomes two U+FFFD.
        index += decoded.length == 0 ? 1 : decoded.length;
        if (codePoint >= 0x10000U) {
            // What remains fits in 20 bits, ten for each half: U+1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            codePoint -= 0x10000U;
            utf16 += static_cast<char16_t>(0xD800U + (codePoint >> 10U));
            utf16 += static_cast<char16_t>(0xDC00U + (codePoint & 0x3FFU));
        } else {
            utf16 += static_cast<char16_t>(codePoint);
        }
    }
    return utf16;
}

std::string utf16ToUtf8(std::u16string_view utf16) { return fromUtf16(utf16, false); }

std::string utf16ToUtf8KeepingSurrogates(std::u16string_view utf16) {
    return fromUtf16(utf16, true);
}

bool startsWithSurrogate(std::string_view bytes) noexcept {
    // U+D800 to U+DFFF: 0xED, then 0xA0 to 0xBF, then a continuation byte.
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEDU &&
           static_cast<unsigned char>(bytes[1]) >= 0xA0U &&
           static_cast<unsigned char>(bytes[1]) <= 0xBFU &&
           isContinuation(static_cast<unsigned char>(bytes[2]));
}

}  // namespace vantok
