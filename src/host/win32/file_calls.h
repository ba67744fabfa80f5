// The Windows host's file calls, of the one kind chosen at start-up: the
// wide-character calls on the Windows NT family, the ANSI calls where
// GetVersion has bit 31 set. The choice is made once, by the first call of
// fileCalls(), which makeSystemHost makes; the host's files call
// fileCalls() and never ask which kind it is.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantok::system {

// A name as the chosen kind of call takes it: in wide for the wide calls,
// in ansi (the ANSI code page) for the ANSI calls. Raises UtfException when
// the name is not well-formed UTF-8, and Exception "Couldn't convert
// string: " and the system text of ERROR_NO_UNICODE_TRANSLATION when it
// holds an unpaired surrogate (as utf16ToUtf8KeepingSurrogates writes one)
// or a character that the code page has no byte for: no character reaches
// the system as another.
struct PlatformName {
    explicit PlatformName(std::string_view name);
    std::wstring wide;
    std::string ansi;
};

struct FileCalls {
    // The longest name, in UTF-16 units, that the calls take; 0 for no limit.
    std::size_t longestName;
    void (*convert)(std::string_view name, PlatformName& into);
    // CreateFile with no security attributes and no template.
    HANDLE (*createFile)(const PlatformName& name, DWORD access, DWORD share, DWORD disposition,
                         DWORD flags);
    // FindFirstFile, then FindClose: the size that the entry found records.
    // False when the search finds nothing; GetLastError says why.
    bool (*findSize)(const PlatformName& name, std::uint64_t& size);
    DWORD (*attributes)(const PlatformName& name);
    BOOL (*move)(const PlatformName& from, const PlatformName& to, DWORD flags);
    // ReplaceFile with REPLACEFILE_WRITE_THROUGH and no flag that ignores
    // what cannot be merged: the old file under backup's name, the new one
    // under replaced's, with the old one's attributes and security. FALSE
    // with ERROR_CALL_NOT_IMPLEMENTED where the system has no ReplaceFile
    // (Windows 95 to Me, NT 4).
    BOOL (*replace)(const PlatformName& replaced, const PlatformName& replacement,
                    const PlatformName& backup);
    // CreateHardLink: link as a second name of existing, never replacing a
    // file. FALSE with ERROR_CALL_NOT_IMPLEMENTED where the system has no
    // CreateHardLink (Windows 95 to Me, NT 4).
    BOOL (*hardLink)(const PlatformName& link, const PlatformName& existing);
    BOOL (*setAttributes)(const PlatformName& name, DWORD attributes);
    BOOL (*remove)(const PlatformName& name);
    // The full path (GetFullPathName, which also drops the trailing dots
    // and spaces of the last component) as UTF-8; nothing where the system
    // cannot make one.
    std::optional<std::string> (*fullPath)(const PlatformName& name);
    // The name in upper case, as the file system compares names, as UTF-8.
    // Nothing when the case mapping fails.
    std::optional<std::string> (*upperCase)(const PlatformName& name);
    // FindFirstFile, then FindClose: the name, as UTF-8, and the size of
    // the entry that the search finds first. False when it finds nothing.
    bool (*findFirst)(const PlatformName& name, std::string& found, std::uint64_t& size);
    // The command line as UTF-8: GetCommandLineW, an unpaired surrogate
    // kept as its own three bytes; on the ANSI calls GetCommandLineA,
    // converted, where the system keeps no wide line.
    std::string (*commandLine)();
};

const FileCalls& fileCalls() noexcept;

// fileCalls().createFile.
HANDLE openFile(const PlatformName& name, DWORD access, DWORD share, DWORD disposition,
                DWORD flags);

// A function of kernel32 that older systems lack, looked up where it runs:
// nullptr where there is none.
template <typename Function>
Function* kernelFunction(const char* name) noexcept {
    const FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(found));
}

// The system's text for code, from the ANSI code page to UTF-8, without its
// final line break; depth as for raiseConversionError.
std::string errorText(std::uint32_t code, int depth);

}  // namespace vantok::system
