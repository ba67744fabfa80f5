// Strict UTF-8 (RFC 3629) checking and UTF-16 conversion of names.
// Pure functions: no state, no platform calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantok {

inline constexpr std::size_t kWellFormed = std::string_view::npos;

// The index of the first byte of the first ill-formed sequence in bytes, or
// kWellFormed. Accepted: lead bytes 0xC2 to 0xF4 with all their continuation
// bytes inside the input, no overlong form, no surrogate (U+D800 to U+DFFF),
// nothing above U+10FFFF; a continuation byte never begins a sequence.
std::size_t findInvalidUtf8(std::string_view bytes) noexcept;

// Whether every byte is below 0x80: such text is the same in UTF-8 and in
// every ANSI code page.
bool isAscii(std::string_view bytes) noexcept;

// UTF-16 of well-formed UTF-8 (the caller has checked it), with surrogate
// pairs above U+FFFF and no terminator.
std::u16string utf8ToUtf16(std::string_view utf8);

// UTF-8 of UTF-16. An unpaired surrogate becomes U+FFFD, the same as the
// host's own conversion does.
std::string utf16ToUtf8(std::u16string_view utf16);

// UTF-8 of UTF-16 where a name must stay itself, as the Windows command
// line: an unpaired surrogate becomes the three bytes that UTF-8's pattern
// gives its code point (0xED 0xA0 0x80 for U+D800), which well-formed UTF-8
// never holds, so that it cannot stand for another name as U+FFFD would.
std::string utf16ToUtf8KeepingSurrogates(std::u16string_view utf16);

// Whether bytes start with the three bytes of a surrogate code point, as
// utf16ToUtf8KeepingSurrogates writes an unpaired one.
bool startsWithSurrogate(std::string_view bytes) noexcept;

}  // namespace vantok
