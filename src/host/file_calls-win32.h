// The Windows host's choice between wide-character and ANSI file calls, and
// what its files share to make those calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vantok::system {

// Fixes the choice from GetVersion, once, before any file is touched: wide
// calls on the Windows NT family (bit 31 clear), ANSI calls otherwise.
void chooseFileCalls() noexcept;

bool useWideCalls() noexcept;

// UTF-8 of text in the ANSI code page. Raises Exception "Couldn't convert
// string: " and the system text when the conversion fails.
std::string ansiToUtf8(const std::string& text);

// A name as the chosen kind of call takes it: in wide on the wide calls, in
// ansi (the ANSI code page) otherwise. Raises UtfException when the name is
// not well-formed UTF-8.
struct PlatformName {
    explicit PlatformName(std::string_view name);
    std::wstring wide;
    std::string ansi;
};

// CreateFileW or CreateFileA, as chosen; no security attributes, no template.
HANDLE openFile(const PlatformName& name, DWORD access, DWORD share, DWORD disposition,
                DWORD flags);

}  // namespace vantok::system
