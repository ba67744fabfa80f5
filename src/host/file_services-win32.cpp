// File services on Windows: the wide-character calls on the NT family, the
// ANSI calls where GetVersion has bit 31 set. A name is checked as UTF-8 and
// converted at this boundary, just before the call that takes it.
#include <windows.h>

#include <new>

#include "core/fileio/file_services.h"
#include "core/fileio/utf8.h"
#include "host/file_calls-win32.h"
#include "host/system_host.h"

namespace vantok::system {

namespace {

bool wideCalls = true;

// A UTF-16 copy of a checked name.
std::wstring wideName(std::string_view name) {
    const std::u16string utf16 = utf8ToUtf16(name);
    return std::wstring(utf16.begin(), utf16.end());
}

// The system's text for code, from the ANSI code page to UTF-8; depth as
// for raiseConversionError.
std::string errorText(std::uint32_t code, int depth);

[[noreturn]] void raiseConversionError(int depth) {
    vantok::raiseConversionError(GetLastError(), depth, errorText);
}

// A checked name in the ANSI code page.
std::string ansiName(std::string_view name) {
    if (isAscii(name)) {
        return std::string(name);
    }
    const std::wstring wide = wideName(name);
    const int measured =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (measured == 0) {
        raiseConversionError(0);
    }
    std::string ansi(static_cast<std::size_t>(measured), '\0');
    const int filled =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), measured, nullptr, nullptr);
    if (filled != measured) {
        raiseConversionError(0);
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

// Frees the buffer that FormatMessageA allocated, on every path.
class LocalBuffer {
public:
    LocalBuffer() = default;
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;
    ~LocalBuffer() { LocalFree(text); }
    char* text = nullptr;
};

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

}  // namespace

void chooseFileCalls() noexcept { wideCalls = GetVersion() < 0x80000000U; }

bool useWideCalls() noexcept { return wideCalls; }

std::string ansiToUtf8(const std::string& text) { return ansiToUtf8(text, 0); }

std::string SystemHost::systemErrorText(std::uint32_t code) { return errorText(code, 0); }

PlatformName::PlatformName(std::string_view name) {
    requireWellFormedName(name);
    if (wideCalls) {
        wide = wideName(name);
    } else {
        ansi = ansiName(name);
    }
}

HANDLE openFile(const PlatformName& name, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
    if (wideCalls) {
        return CreateFileW(name.wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
    }
    return CreateFileA(name.ansi.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

std::uint64_t SystemHost::querySize(const std::string& name) {
    const PlatformName platformName(name);
    HANDLE search = INVALID_HANDLE_VALUE;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    if (wideCalls) {
        WIN32_FIND_DATAW found{};
        search = FindFirstFileW(platformName.wide.c_str(), &found);
        high = found.nFileSizeHigh;
        low = found.nFileSizeLow;
    } else {
        WIN32_FIND_DATAA found{};
        search = FindFirstFileA(platformName.ansi.c_str(), &found);
        high = found.nFileSizeHigh;
        low = found.nFileSizeLow;
    }
    if (search == INVALID_HANDLE_VALUE) {
        raiseFileError(name, GetLastError());
    }
    FindClose(search);
    return (high << 32U) + low;
}

FileContents SystemHost::readWhole(const std::string& name, std::size_t limit) {
    const PlatformName platformName(name);
    HANDLE file = openFile(platformName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        raiseFileError(name, GetLastError());
    }
    // The full 64-bit size: a file of 4 GiB or more is read up to limit
    // too. INVALID_FILE_SIZE is also a valid low half, so only the error
    // code tells a failure.
    SetLastError(NO_ERROR);
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        const DWORD code = GetLastError();
        CloseHandle(file);
        raiseFileError(name, code);
    }
    const std::uint64_t size = (std::uint64_t{high} << 32U) | low;
    const std::size_t count = size < limit ? static_cast<std::size_t>(size) : limit;
    if constexpr (sizeof(std::size_t) > sizeof(DWORD)) {
        // One ReadFile takes a 32-bit count.
        if (count > MAXDWORD) {
            CloseHandle(file);
            raiseFileError(name, ERROR_INVALID_PARAMETER);
        }
    }
    // Default-initialised: the memory is not touched before the read fills it.
    std::unique_ptr<std::byte[]> bytes(new (std::nothrow) std::byte[count]);
    if (!bytes) {
        CloseHandle(file);
        throw OutOfMemoryException();
    }
    DWORD got = 0;
    const BOOL read = ReadFile(file, bytes.get(), static_cast<DWORD>(count), &got, nullptr);
    if (read != TRUE || got != count) {
        // A read that succeeds short met the end of a file that shrank
        // after its size was taken; it has no error code of its own.
        const DWORD code = read != TRUE ? GetLastError() : ERROR_HANDLE_EOF;
        CloseHandle(file);
        bytes.reset();
        raiseFileError(name, code);
    }
    if (CloseHandle(file) == FALSE) {
        const DWORD code = GetLastError();
        bytes.reset();
        raiseFileError(name, code);
    }
    return FileContents(std::move(bytes), count);
}

FileHandle SystemHost::openOutput(const std::string& name) {
    const PlatformName platformName(name);
    // Open for writing only, created or truncated, shared with no one.
    HANDLE file = openFile(platformName, GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    return file == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<FileHandle>(file);
}

std::uint32_t SystemHost::writeBlock(FileHandle handle, const std::byte* data,
                                     std::uint32_t count) noexcept {
    // A failed WriteFile reports 0 bytes written; its own result adds nothing.
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(handle), data, count, &written, nullptr);
    return written;
}

void SystemHost::closeHandle(FileHandle handle) noexcept {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace vantok::system
