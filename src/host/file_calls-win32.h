// The Windows host's choice between wide-character and ANSI file calls, and
// its conversion from the ANSI code page.
#pragma once

#include <string>

namespace vantok {

// Fixes the choice from GetVersion, once, before any file is touched: wide
// calls on the Windows NT family (bit 31 clear), ANSI calls otherwise.
void chooseFileCalls() noexcept;

bool useWideCalls() noexcept;

// UTF-8 of text in the ANSI code page. Raises Exception "Couldn't convert
// string: " and the system text when the conversion fails.
std::string ansiToUtf8(const std::string& text);

}  // namespace vantok
