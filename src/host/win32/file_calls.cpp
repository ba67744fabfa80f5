// The two kinds of file calls, the code-page conversions they need, and
// the Win32 rule for device names.
#include "host/win32/file_calls.h"

#include "core/file_services.h"
#include "core/utf8.h"

namespace vantok::system {

namespace {

[[noreturn]] void raiseConversionError(DWORD code, int depth) {
    vantok::raiseConversionError(depth < kConversionDepth ? errorText(code, depth + 1)
                                                          : std::string());
}

// The conversion error of the code from GetLastError.
[[noreturn]] void raiseConversionError(int depth) { raiseConversionError(GetLastError(), depth); }

// A character that the system would be given in another form: a surrogate
// that UTF-16 cannot pair, or one that the ANSI code page has no byte for.
[[noreturn]] void raiseNoTranslation() { raiseConversionError(ERROR_NO_UNICODE_TRANSLATION, 0); }

// A UTF-16 copy of a checked name.
std::wstring wideName(std::string_view name) {
    const std::u16string utf16 = utf8ToUtf16(name);
    return std::wstring(utf16.begin(), utf16.end());
}

// A checked name in the ANSI code page, every character as itself. A
// character that the code page has no byte for is never replaced, neither
// by a look-alike (best fit: Omega as O, the division slash as /, the
// fullwidth quote as ") nor by the default character (?, a wildcard): it
// raises the conversion error with the text of ERROR_NO_UNICODE_TRANSLATION.
// A UTF-8 code page holds every character and takes neither the flag nor
// the used-default-character flag.
std::string ansiName(std::string_view name) {
    if (isAscii(name)) {
        return std::string(name);
    }
    const std::wstring wide = wideName(name);
    // The process's code page, asked once.
    static const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const used = utf8 ? nullptr : &usedDefault;
    const int measured =
        WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, nullptr, 0, nullptr, used);
    if (measured == 0) {
        raiseConversionError(0);
    }
    if (usedDefault != FALSE) {
        raiseNoTranslation();
    }
    std::string ansi(static_cast<std::size_t>(measured), '\0');
    const int filled =
        WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, ansi.data(), measured, nullptr, used);
    if (filled != measured) {
        raiseConversionError(0);
    }
    if (usedDefault != FALSE) {
        raiseNoTranslation();
    }
    ansi.pop_back();  // std::string keeps its own terminator
    return ansi;
}

// UTF-8 of text in the ANSI code page; depth as for raiseConversionError.
std::string ansiToUtf8(const std::string& text, int depth) {
    if (isAscii(text)) {
        return text;
    }
    const int measured = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (measured == 0) {
        raiseConversionError(depth);
    }
    std::u16string wide(static_cast<std::size_t>(measured), u'\0');
    const int filled = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1,
                                           reinterpret_cast<wchar_t*>(wide.data()), measured);
    if (filled != measured) {
        raiseConversionError(depth);
    }
    wide.pop_back();  // the terminator
    return utf16ToUtf8(wide);
}

// The system's wide command line as UTF-8, an unpaired surrogate kept as
// its own three bytes (utf16ToUtf8KeepingSurrogates): the argument that
// holds it then names no file, where U+FFFD would name another.
std::string wideCommandLine(const wchar_t* line) {
    const std::wstring_view text(line);
    return utf16ToUtf8KeepingSurrogates(std::u16string(text.begin(), text.end()));
}

// Frees the buffer that FormatMessageA allocated, on every path.
class LocalBuffer {
public:
    LocalBuffer() = default;
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;
    ~LocalBuffer() { LocalFree(text); }
    char* text = nullptr;
};

std::uint64_t recordedSize(DWORD high, DWORD low) { return (std::uint64_t{high} << 32U) + low; }

// GetFullPathName's two calls: the first measures, terminator included;
// the second fills.
template <typename Char, typename Call>
std::optional<std::basic_string<Char>> fullPathOf(const Char* name, Call getFullPathName) {
    const DWORD measured = getFullPathName(name, 0, nullptr, nullptr);
    if (measured == 0) {
        return std::nullopt;
    }
    std::basic_string<Char> path(measured, Char{});
    const DWORD filled = getFullPathName(name, measured, path.data(), nullptr);
    if (filled == 0 || filled >= measured) {
        return std::nullopt;
    }
    path.resize(filled);
    return path;
}

// Text in upper case by the invariant locale's table, as NTFS compares
// names: the same whatever the user's locale.
std::optional<std::wstring> upperCase(const std::wstring& text) {
    if (text.empty()) {
        return text;
    }
    std::wstring upper(text.size(), L'\0');
    const int size = static_cast<int>(text.size());
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.c_str(), size, upper.data(), size) !=
        size) {
        return std::nullopt;
    }
    return upper;
}

// What a call of kernelFunction's that the system lacks returns.
BOOL notImplemented() {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

template <typename Char>
using ReplaceFileCall = BOOL WINAPI(const Char*, const Char*, const Char*, DWORD, LPVOID, LPVOID);

template <typename Char>
using HardLinkCall = BOOL WINAPI(const Char*, const Char*, LPSECURITY_ATTRIBUTES);

constexpr FileCalls kWideCalls = {
    0,
    [](std::string_view name, PlatformName& into) { into.wide = wideName(name); },
    [](const PlatformName& name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
        return CreateFileW(name.wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    },
    [](const PlatformName& name, std::uint64_t& size) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(name.wide.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return false;
        }
        FindClose(search);
        size = recordedSize(found.nFileSizeHigh, found.nFileSizeLow);
        return true;
    },
    [](const PlatformName& name) { return GetFileAttributesW(name.wide.c_str()); },
    [](const PlatformName& from, const PlatformName& to, DWORD flags) {
        return MoveFileExW(from.wide.c_str(), to.wide.c_str(), flags);
    },
    [](const PlatformName& replaced, const PlatformName& replacement, const PlatformName& backup) {
        static ReplaceFileCall<WCHAR>* const call =
            kernelFunction<ReplaceFileCall<WCHAR>>("ReplaceFileW");
        return call != nullptr
                   ? call(replaced.wide.c_str(), replacement.wide.c_str(), backup.wide.c_str(),
                          REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                   : notImplemented();
    },
    [](const PlatformName& link, const PlatformName& existing) {
        static HardLinkCall<WCHAR>* const call =
            kernelFunction<HardLinkCall<WCHAR>>("CreateHardLinkW");
        return call != nullptr ? call(link.wide.c_str(), existing.wide.c_str(), nullptr)
                               : notImplemented();
    },
    [](const PlatformName& name, DWORD attributes) {
        return SetFileAttributesW(name.wide.c_str(), attributes);
    },
    [](const PlatformName& name) { return DeleteFileW(name.wide.c_str()); },
    [](const PlatformName& name) -> std::optional<std::string> {
        const auto path = fullPathOf(name.wide.c_str(), GetFullPathNameW);
        return path ? std::optional(utf16ToUtf8(std::u16string(path->begin(), path->end())))
                    : std::nullopt;
    },
    [](const PlatformName& name) -> std::optional<std::string> {
        const auto upper = upperCase(name.wide);
        return upper ? std::optional(utf16ToUtf8(std::u16string(upper->begin(), upper->end())))
                     : std::nullopt;
    },
    [](const PlatformName& name, std::string& foundName, std::uint64_t& size) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(name.wide.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return false;
        }
        FindClose(search);
        const std::wstring_view leaf(found.cFileName);
        foundName = utf16ToUtf8(std::u16string(leaf.begin(), leaf.end()));
        size = recordedSize(found.nFileSizeHigh, found.nFileSizeLow);
        return true;
    },
    [] { return wideCommandLine(GetCommandLineW()); },
};

constexpr FileCalls kAnsiCalls = {
    // The system converts an ANSI name into a buffer of MAX_PATH units.
    MAX_PATH - 1,
    [](std::string_view name, PlatformName& into) { into.ansi = ansiName(name); },
    [](const PlatformName& name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
        return CreateFileA(name.ansi.c_str(), access, share, nullptr, disposition, flags, nullptr);
    },
    [](const PlatformName& name, std::uint64_t& size) {
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA(name.ansi.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return false;
        }
        FindClose(search);
        size = recordedSize(found.nFileSizeHigh, found.nFileSizeLow);
        return true;
    },
    [](const PlatformName& name) { return GetFileAttributesA(name.ansi.c_str()); },
    [](const PlatformName& from, const PlatformName& to, DWORD flags) {
        return MoveFileExA(from.ansi.c_str(), to.ansi.c_str(), flags);
    },
    [](const PlatformName& replaced, const PlatformName& replacement, const PlatformName& backup) {
        static ReplaceFileCall<char>* const call =
            kernelFunction<ReplaceFileCall<char>>("ReplaceFileA");
        return call != nullptr
                   ? call(replaced.ansi.c_str(), replacement.ansi.c_str(), backup.ansi.c_str(),
                          REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                   : notImplemented();
    },
    [](const PlatformName& link, const PlatformName& existing) {
        static HardLinkCall<char>* const call =
            kernelFunction<HardLinkCall<char>>("CreateHardLinkA");
        return call != nullptr ? call(link.ansi.c_str(), existing.ansi.c_str(), nullptr)
                               : notImplemented();
    },
    [](const PlatformName& name, DWORD attributes) {
        return SetFileAttributesA(name.ansi.c_str(), attributes);
    },
    [](const PlatformName& name) { return DeleteFileA(name.ansi.c_str()); },
    [](const PlatformName& name) -> std::optional<std::string> {
        const auto path = fullPathOf(name.ansi.c_str(), GetFullPathNameA);
        return path ? std::optional(ansiToUtf8(*path, 0)) : std::nullopt;
    },
    [](const PlatformName& name) -> std::optional<std::string> {
        // The ANSI code page's own case mapping, which cannot fail.
        std::string upper = name.ansi;
        CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
        return ansiToUtf8(upper, 0);
    },
    [](const PlatformName& name, std::string& foundName, std::uint64_t& size) {
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA(name.ansi.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return false;
        }
        FindClose(search);
        foundName = ansiToUtf8(found.cFileName, 0);
        size = recordedSize(found.nFileSizeHigh, found.nFileSizeLow);
        return true;
    },
    [] {
        // The parent's own wide command line, where the system keeps one
        // (Windows NT in a Windows 9x compatibility mode, Wine): its ANSI
        // copy has every character that the code page lacks replaced
        // already, by a look-alike, which may be another file's name or a
        // quote, backslash, space or slash that changes the split, or by
        // "?". From the wide line each argument keeps its characters, and
        // a name that the code page cannot hold is refused when it is
        // converted. Windows 9x keeps only the ANSI line; there
        // GetCommandLineW gives nothing or that line's own characters.
        const wchar_t* wide = GetCommandLineW();
        if (wide != nullptr && *wide != L'\0') {
            return wideCommandLine(wide);
        }
        return ansiToUtf8(GetCommandLineA(), 0);
    },
};

}  // namespace

const FileCalls& fileCalls() noexcept {
    // A fact of the system, the same for the whole process: asked once,
    // and never changed.
    static const FileCalls& chosen = GetVersion() < 0x80000000U ? kWideCalls : kAnsiCalls;
    return chosen;
}

PlatformName::PlatformName(std::string_view name) {
    // A surrogate's three bytes, as the wide command line keeps an unpaired
    // one (or as a --files0-from list may hold them), are no character: the
    // conversion error, as the system's own conversion to UTF-8 raises it
    // (ERROR_NO_UNICODE_TRANSLATION), rather than UtfException.
    const std::size_t bad = findInvalidUtf8(name);
    if (bad != kWellFormed && startsWithSurrogate(name.substr(bad))) {
        raiseNoTranslation();
    }
    requireWellFormedName(name);
    fileCalls().convert(name, *this);
}

std::string errorText(std::uint32_t code, int depth) {
    LocalBuffer buffer;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&buffer.text), 0, nullptr);
    // System texts end in CR LF; drop the last two characters, whatever they are.
    const DWORD kept = length >= 2 ? length - 2 : length;
    const std::string text = kept > 0 ? std::string(buffer.text, kept) : std::string();
    return ansiToUtf8(text, depth);
}

}  // namespace vantok::system
