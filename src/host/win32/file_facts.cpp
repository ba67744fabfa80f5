/*
 * Opens a name once and collects from that one handle the facts a lookup needs: type, attributes,
 * write permission, case rule and, on request, the final path. queryFile drives the helpers, which
 * borrow its handle and never close it. A failed open, or a disk file whose information cannot be
 * read, is reported through the error field, while a failing helper falls back to a default and
 * leaves that field at 0.
 */
#include "host/win32/file_facts.h"

#include <aclapi.h>

#include "core/utf8.h"
#include "host/win32/handle.h"

namespace vantok::system {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The class of GetFileInformationByHandleEx that tells a folder's case
// sensitivity, and the flag it sets (Windows 10 and later).
constexpr int kCaseSensitiveInfo = 23;
constexpr ULONG kCaseSensitiveDir = 1;

// Whether the process's token is granted access by the open object's
// security descriptor; true where it cannot be read.
bool accessGranted(HANDLE object, DWORD access) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // AccessCheck fails on a descriptor without owner and group, so the DACL alone would not do.
    constexpr SECURITY_INFORMATION kParts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, kParts, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return true;
    }
    // Stays true if any step below fails: only a completed check can deny access.
    bool granted = true;
    HANDLE process = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process) != FALSE) {
        const Handle processToken(process);
        HANDLE token = nullptr;
        // AccessCheck takes an impersonation token, and a process's own token is a primary one.
        if (DuplicateToken(process, SecurityImpersonation, &token) != FALSE) {
            const Handle impersonation(token);
            GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                                       FILE_ALL_ACCESS};
            PRIVILEGE_SET privileges{};
            DWORD privilegesSize = sizeof privileges;
            DWORD grantedAccess = 0;
            BOOL status = TRUE;
            if (AccessCheck(descriptor, token, access, &mapping, &privileges, &privilegesSize,
                            &grantedAccess, &status) != FALSE) {
                // The return value tells that the check ran; status holds its answer.
                granted = status != FALSE;
            }
        }
    }
    LocalFree(descriptor);
    return granted;
}

// False also where the system lacks the call or refuses this class, so names then count as
// compared without case.
bool caseSensitive(HANDLE folder) {
    using Query = BOOL WINAPI(HANDLE, int, LPVOID, DWORD);
    static Query* const query = kernelFunction<Query>("GetFileInformationByHandleEx");
    ULONG flags = 0;
    return query != nullptr && query(folder, kCaseSensitiveInfo, &flags, sizeof flags) != FALSE &&
           (flags & kCaseSensitiveDir) != 0;
}

std::optional<std::string> finalPathOf(HANDLE file) {
    using Query = DWORD WINAPI(HANDLE, LPWSTR, DWORD, DWORD);
    static Query* const query = kernelFunction<Query>("GetFinalPathNameByHandleW");
    if (query == nullptr) {
        return std::nullopt;
    }
    // This size counts the terminator, the one after the fill does not: for \\?\C:\a, measured is
    // 9 and filled 8.
    const DWORD measured = query(file, nullptr, 0, VOLUME_NAME_DOS);
    if (measured == 0) {
        return std::nullopt;
    }
    std::u16string path(measured, u'\0');
    const DWORD filled =
        query(file, reinterpret_cast<LPWSTR>(path.data()), measured, VOLUME_NAME_DOS);
    // A result of measured or more is a size still needed, as when the path grew between the
    // calls; the buffer then holds no path.
    if (filled == 0 || filled >= measured) {
        return std::nullopt;
    }
    path.resize(filled);
    return utf16ToUtf8(path);
}

}  // namespace

FileFacts queryFile(const PlatformName& name, bool finalPath) {
    FileFacts facts;
    // CreateFile opens a folder only with this flag.
    constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS;
    HANDLE opened =
        openFile(name, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, OPEN_EXISTING, kFlags);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // The security descriptor may not be read: the attributes still may.
        opened = openFile(name, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, kFlags);
    }
    if (opened == INVALID_HANDLE_VALUE) {
        facts.error = GetLastError();
        return facts;
    }
    // Owns the handle from here on, so each return below closes it.
    const Handle file(opened);
    facts.type = GetFileType(file.get());
    // Error stays 0 here: the name does open something, but isDisk() is false and info stays
    // zeroed.
    if (facts.type != FILE_TYPE_DISK) {
        return facts;
    }
    if (GetFileInformationByHandle(file.get(), &facts.info) == FALSE) {
        facts.error = GetLastError();
        return facts;
    }
    const bool folder = (facts.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // FILE_WRITE_DATA is FILE_ADD_FILE for a folder.
    facts.mayWrite = accessGranted(file.get(), FILE_WRITE_DATA);
    facts.caseSensitive = folder && caseSensitive(file.get());
    if (finalPath) {
        facts.finalPath = finalPathOf(file.get());
    }
    return facts;
}

bool underWine() noexcept {
    static const bool wine =
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

}  // namespace vantok::system
