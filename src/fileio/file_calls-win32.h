// The Windows host's choice between wide-character and ANSI file calls.
#pragma once

namespace vantok {

// Fixes the choice from GetVersion, once, before any file is touched: wide
// calls on the Windows NT family (bit 31 clear), ANSI calls otherwise.
void chooseFileCalls() noexcept;

bool useWideCalls() noexcept;

}  // namespace vantok
