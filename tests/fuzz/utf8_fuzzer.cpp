// The UTF-8 check and conversions of names, against a strict decoder of the
// test's own that follows RFC 3629 by computing each code point.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "support/require.h"

using vantok::testing::require;

namespace {

// The index of the first ill-formed sequence (or npos), and the code points
// before it.
std::size_t referenceDecode(const std::string& bytes, std::vector<std::uint32_t>& codePoints) {
    // Index i stays on a lead byte between rounds, so each return of i below names the start of
    // the bad sequence and never a byte in its middle.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1FU;
            // The least code point that needs two bytes. C0 80 would decode to 0, which is below
            // 0x80, and the range check further down refuses it as overlong; the longer forms set
            // their own minimum in the same way.
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0FU;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07U;
            smallest = 0x10000;
        } else {
            return i;
        }
        // A sequence cut off by the end of the bytes is ill-formed at its lead, and this test also
        // keeps the loop below from reading past the end. As i is below the size, the subtraction
        // cannot wrap.
        if (bytes.size() - i < length) {
            return i;
        }
        for (std::size_t j = 1; j < length; ++j) {
            const auto next = static_cast<unsigned char>(bytes[i + j]);
            if ((next & 0xC0) != 0x80) {
                return i;
            }
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82
            // to 0x20AC.
            codePoint = (codePoint << 6U) | (next & 0x3FU);
        }
        // The bit patterns alone would let these through: ED A0 80 decodes to the surrogate
        // 0xD800, and F4 90 80 80 to 0x110000, one past the last code point.
        if (codePoint < smallest || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return i;
        }
        codePoints.push_back(codePoint);
        i += length;
    }
    return std::string::npos;
}

std::vector<std::uint32_t> decodeUtf16(const std::u16string& utf16) {
    std::vector<std::uint32_t> codePoints;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        std::uint32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            require(i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF,
                    "high surrogate followed by a low one");
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is 0x1F600. The low unit is
            // used up here, hence the extra step of i.
            unit = 0x10000 + ((unit - 0xD800) << 10U) + (utf16[i + 1] - 0xDC00U);
            ++i;
        } else {
            require(unit < 0xDC00 || unit > 0xDFFF, "no lone low surrogate");
        }
        codePoints.push_back(unit);
    }
    return codePoints;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint32_t> codePoints;
    const std::size_t expected = referenceDecode(bytes, codePoints);
    require(vantok::findInvalidUtf8(bytes) == expected, "the same first bad index");
    if (expected == std::string::npos) {
        const std::u16string utf16 = vantok::utf8ToUtf16(bytes);
        require(decodeUtf16(utf16) == codePoints, "UTF-16 holds the same code points");
        require(vantok::utf16ToUtf8(utf16) == bytes, "UTF-16 converts back to the same bytes");
    }
    // Any UTF-16, paired or not, becomes well-formed UTF-8.
    std::u16string units(size / 2, u'\0');
    // Two bytes make one unit, the low byte first, so 41 00 is U+0041. An odd last byte is left
    // out.
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8U));
    }
    const std::string replaced = vantok::utf16ToUtf8(units);
    require(vantok::findInvalidUtf8(replaced) == vantok::kWellFormed,
            "UTF-8 from any UTF-16 is well-formed");
    // Kept, each unpaired surrogate is the only kind of ill-formed sequence,
    // and where U+FFFD is in its place the two conversions agree.
    std::string kept = vantok::utf16ToUtf8KeepingSurrogates(units);
    for (std::size_t bad = vantok::findInvalidUtf8(kept); bad != vantok::kWellFormed;
         bad = vantok::findInvalidUtf8(kept)) {
        require(vantok::startsWithSurrogate(std::string_view(kept).substr(bad)),
                "only surrogates are ill-formed");
        // A surrogate takes three bytes in this form, and so does U+FFFD. The length stays the
        // same, the first bad index moves forward, and the loop ends.
        kept.replace(bad, 3, "\xEF\xBF\xBD");
    }
    require(kept == replaced, "kept surrogates, U+FFFD aside, are the same text");
    return 0;
}
