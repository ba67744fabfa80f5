// The Windows rule for names that are devices, whatever folder they are in.
// A pure function, so that it is tested on every host without a name ever
// reaching a system.
#pragma once

#include <string_view>

namespace vantok {

// Whether the last component of name is a device that Win32 finds in every
// folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to
// LPT9 (also with the digits 1, 2 and 3 as superscripts), in any case, and
// with anything after a dot or a colon and spaces before it ("nul .txt").
bool isReservedDeviceName(std::string_view name) noexcept;

}  // namespace vantok
