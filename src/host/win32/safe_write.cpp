// A file written whole or not at all on Windows: a new file under a
// temporary name in the same folder, flushed, then given the target's
// name: by a hard link where no file is to be replaced, which refuses a
// name that is taken, and by ReplaceFile where one is, so that the new file
// keeps the old one's attributes and security.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/device_name.h"
#include "core/exception.h"
#include "core/file_services.h"
#include "core/utf8.h"
#include "host/system_host.h"
#include "host/win32/file_calls.h"
#include "host/win32/file_facts.h"
#include "host/win32/handle.h"
#include "host/win32/paths.h"

namespace vantok::system {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The attributes that SetFileAttributes sets.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What a replaced file passes on of them: all but the archive bit, which
// the new contents get as any written file does, so that a backup takes
// them, and the offline bit, which tells where the old contents were.
constexpr DWORD kKeptAttributes =
    kSettableAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE);

// The rights to a file's data, the ones Wine keeps in a Unix mode.
constexpr ACCESS_MASK kDataRights =
    FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_EXECUTE;

// Returned in place of an error code when the name that looked free is a
// symbolic link to nothing (bit 29: a code of the application's own).
constexpr DWORD kDanglingLink = 0x20000001U;

bool isMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

std::string base36(unsigned long value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[value % 36]);
        value /= 36;
    } while (value != 0);
    return digits;
}

// Whether the calls take name: its full path, which is never shorter than
// the name (Windows 95 to Me measure the one, Wine's ANSI calls the other),
// is no longer than they allow.
bool callsTake(const std::string& name) {
    const std::size_t longest = fileCalls().longestName;
    if (longest == 0) {
        return true;
    }
    const std::optional<std::string> full = fileCalls().fullPath(PlatformName(name));
    return full && utf8ToUtf16(*full).size() <= longest;
}

// A temporary name in path's folder, so that the move stays on one volume:
// temporaryFileName's, short whatever path's last component is, where the
// calls take it. Where they do not (the ANSI calls stop at MAX_PATH), a
// name no longer than path's last component and not that component,
// "~PID.N" or "~N" in base 36 (or "~" at first), fits wherever path does;
// only a last component too short for any gets temporaryFileName's all
// the same.
std::string temporaryName(std::string_view path, unsigned attempt) {
    const std::string folder(folderPart(path));
    const unsigned long process = GetCurrentProcessId();
    std::string name = folder + temporaryFileName(process, attempt);
    if (callsTake(name)) {
        return name;
    }
    const std::string_view own = path.substr(folder.size());
    const std::size_t room = utf8ToUtf16(own).size();
    const std::string leaves[] = {"~" + base36(process) + "." + base36(attempt),
                                  "~" + base36(attempt), attempt == 0 ? "~" : ""};
    const auto fitting =
        std::find_if(std::begin(leaves), std::end(leaves), [own, room](const std::string& leaf) {
            // Never path's own name, in any case: the leaves are ASCII.
            return !leaf.empty() && leaf.size() <= room &&
                   !std::equal(leaf.begin(), leaf.end(), own.begin(), own.end(),
                               [](char a, char b) {
                                   return std::tolower(static_cast<unsigned char>(a)) ==
                                          std::tolower(static_cast<unsigned char>(b));
                               });
        });
    return fitting != std::end(leaves) ? folder + *fitting : name;
}

// Creates a new file under the first free temporary name for path, open
// with access; the name goes to name, attempt on from attempt. Returns the
// handle, or INVALID_HANDLE_VALUE with the error code in code.
HANDLE createTemporary(std::string_view path, unsigned& attempt, DWORD access,
                       std::optional<PlatformName>& name, DWORD& code) {
    for (;; ++attempt) {
        name.emplace(temporaryName(path, attempt));
        HANDLE file = openFile(*name, access, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE) {
            ++attempt;
            return file;
        }
        code = GetLastError();
        if (code != ERROR_FILE_EXISTS || attempt + 1 >= kTemporaryNameAttempts) {
            return INVALID_HANDLE_VALUE;
        }
    }
}

// Writes bytes to file and puts them on the disk. Returns 0 or the error
// code.
DWORD fill(HANDLE file, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const auto count =
            static_cast<DWORD>(bytes.size() < kLargestTransfer ? bytes.size() : kLargestTransfer);
        DWORD written = 0;
        if (WriteFile(file, bytes.data(), count, &written, nullptr) == FALSE) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_DISK_FULL;
        }
        bytes = bytes.subspan(written);
    }
    return FlushFileBuffers(file) == FALSE ? GetLastError() : 0;
}

// The access list of the open object, self-relative; empty where the
// system keeps none (Windows 95 to Me, FAT) or it may not be read.
std::vector<BYTE> accessList(HANDLE object) {
    DWORD needed = 0;
    GetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<BYTE> descriptor(needed);
    if (needed == 0 || GetKernelObjectSecurity(object, DACL_SECURITY_INFORMATION, descriptor.data(),
                                               needed, &needed) == FALSE) {
        descriptor.clear();
    }
    return descriptor;
}

// The rights to the data that an access list grants everyone.
ACCESS_MASK everyonesRights(std::vector<BYTE>& descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    if (GetSecurityDescriptorDacl(descriptor.data(), &present, &list, &defaulted) == FALSE) {
        return 0;
    }
    if (present == FALSE || list == nullptr) {
        return kDataRights;  // no list: everyone may do anything
    }
    SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
    PSID world = nullptr;
    if (AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                 &world) == FALSE) {
        return 0;
    }
    ACCESS_MASK rights = 0;
    for (DWORD k = 0; k < list->AceCount; ++k) {
        void* entry = nullptr;
        if (GetAce(list, k, &entry) == FALSE) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            (allowed->Header.AceFlags & INHERIT_ONLY_ACE) == 0 &&
            EqualSid(const_cast<DWORD*>(&allowed->SidStart), world) != FALSE) {
            rights |= allowed->Mask;
        }
    }
    FreeSid(world);
    return rights & kDataRights;
}

// What the file to be replaced has that the new one is to keep.
struct OldFile {
    BY_HANDLE_FILE_INFORMATION info{};
    std::vector<BYTE> security;
};

// Reads what the file at target has. Returns 0 or the error code: one for
// which isMissing holds when there is no file to replace.
DWORD readOldFile(const PlatformName& target, OldFile& old) {
    constexpr DWORD kLook = FILE_READ_ATTRIBUTES | READ_CONTROL;
    HANDLE opened = openFile(target, kLook, kShareAll, OPEN_EXISTING, 0);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        // The security may not be read: ReplaceFile still keeps it.
        opened = openFile(target, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0);
    }
    if (opened == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    const Handle file(opened);
    if (GetFileInformationByHandle(file.get(), &old.info) == FALSE) {
        return GetLastError();
    }
    old.security = accessList(file.get());
    return 0;
}

// Whether the file at name is the one that info describes.
bool isFile(const PlatformName& name, const BY_HANDLE_FILE_INFORMATION& info) {
    const Handle file(openFile(name, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, 0));
    BY_HANDLE_FILE_INFORMATION found{};
    return file.get() != INVALID_HANDLE_VALUE &&
           GetFileInformationByHandle(file.get(), &found) != FALSE &&
           found.dwVolumeSerialNumber == info.dwVolumeSerialNumber &&
           found.nFileIndexHigh == info.nFileIndexHigh && found.nFileIndexLow == info.nFileIndexLow;
}

// SetFileAttributes with attributes of kSettableAttributes, none being
// FILE_ATTRIBUTE_NORMAL, which is only valid alone.
BOOL setAttributes(const PlatformName& name, DWORD attributes) {
    return fileCalls().setAttributes(name, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes);
}

// Gives the file at name attributes (of kSettableAttributes) and checks
// that it has them: a file system may drop one without a word. Returns 0,
// the error code, or ERROR_NOT_SUPPORTED for an attribute that did not hold.
DWORD giveAttributes(const PlatformName& name, DWORD attributes) {
    if (setAttributes(name, attributes) == FALSE) {
        return GetLastError();
    }
    const DWORD found = fileAttributes(name);
    if (found == INVALID_FILE_ATTRIBUTES) {
        return GetLastError();
    }
    const DWORD wanted = attributes & kKeptAttributes;
    return (found & wanted) == wanted ? 0 : ERROR_NOT_SUPPORTED;
}

// Removes the temporary file at name, read-only or not.
void discard(const PlatformName& name) {
    setAttributes(name, 0);
    fileCalls().remove(name);
}

// The new file at temporary takes the name target, where no file is: a
// hard link refuses a name that is taken, even by a symbolic link to
// nothing, which Wine shows as no file. Where the system or the file
// system has no hard links, a rename, which replaces a file that appears
// meanwhile only when mayReplace. Returns 0, the error code, or
// kDanglingLink.
DWORD placeNewFile(const PlatformName& temporary, const PlatformName& target, bool mayReplace) {
    if (fileCalls().hardLink(target, temporary) != FALSE) {
        fileCalls().remove(temporary);
        return 0;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        if (fileAttributes(target) == INVALID_FILE_ATTRIBUTES && isMissing(GetLastError())) {
            return kDanglingLink;
        }
        if (!mayReplace) {
            return ERROR_FILE_EXISTS;
        }
        // A file that appeared meanwhile: --force replaces it, as a file
        // that was there from the start would have been.
    }
    const DWORD replace = mayReplace ? MOVEFILE_REPLACE_EXISTING : 0;
    return fileCalls().move(temporary, target, replace | MOVEFILE_WRITE_THROUGH) != FALSE
               ? 0
               : GetLastError();
}

// Where the system has no ReplaceFile: the new file at temporary takes the
// old one's access list and attributes, read-only last, and is renamed over
// it. Returns 0 or the error code.
DWORD moveOver(const PlatformName& temporary, const PlatformName& target, OldFile& old,
               DWORD kept) {
    if (!old.security.empty()) {
        const Handle file(openFile(temporary, WRITE_DAC, 0, OPEN_EXISTING, 0));
        if (file.get() == INVALID_HANDLE_VALUE) {
            return GetLastError();
        }
        if (SetKernelObjectSecurity(file.get(), DACL_SECURITY_INFORMATION, old.security.data()) ==
            FALSE) {
            return GetLastError();
        }
    }
    if ((kept & FILE_ATTRIBUTE_READONLY) != 0) {
        const DWORD code = giveAttributes(temporary, kept | FILE_ATTRIBUTE_ARCHIVE);
        if (code != 0) {
            return code;
        }
    }
    return fileCalls().move(temporary, target,
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE
               ? 0
               : GetLastError();
}

// ReplaceFile puts the new file at temporary in the old one's place, and
// the old one under a second temporary name of its own, reserved by an
// empty file: every way it fails then leaves the old file where it can be
// given its name back. The new file takes read-only last; once it holds,
// the old file goes. Returns 0 or the error code.
DWORD replaceThroughBackup(std::string_view path, const PlatformName& temporary,
                           const PlatformName& target, OldFile& old, DWORD kept,
                           unsigned& attempt) {
    std::optional<PlatformName> backup;
    DWORD code = 0;
    HANDLE reserved = createTemporary(path, attempt, GENERIC_WRITE, backup, code);
    if (reserved == INVALID_HANDLE_VALUE) {
        return code;
    }
    CloseHandle(reserved);
    if (fileCalls().replace(target, temporary, *backup) == FALSE) {
        code = GetLastError();
        if (isFile(*backup, old.info)) {
            // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2: the old file was moved away.
            fileCalls().move(*backup, target, MOVEFILE_WRITE_THROUGH);
        } else {
            fileCalls().remove(*backup);
        }
        if (code == ERROR_CALL_NOT_IMPLEMENTED) {
            return moveOver(temporary, target, old, kept);
        }
        return code;
    }
    if ((kept & FILE_ATTRIBUTE_READONLY) != 0) {
        code = giveAttributes(target, kept | FILE_ATTRIBUTE_ARCHIVE);
        if (code != 0) {
            // The old file takes its name back, over the new one.
            setAttributes(target, 0);
            fileCalls().move(*backup, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            return code;
        }
    }
    fileCalls().remove(*backup);
    return 0;
}

// Puts the new file at temporary in place of the old file at target, with
// the old one's attributes. Where a kept attribute cannot be set, the old
// file is left as it was. Returns 0 or the error code.
DWORD replaceOldFile(std::string_view path, const PlatformName& temporary,
                     const PlatformName& target, OldFile& old, unsigned& attempt) {
    const DWORD attributes = old.info.dwFileAttributes & kSettableAttributes;
    const DWORD kept = attributes & kKeptAttributes;
    const DWORD readOnly = kept & FILE_ATTRIBUTE_READONLY;
    // Read-only comes last: ReplaceFile writes to the new file, and neither
    // it nor a rename replaces a read-only file.
    DWORD code = kept == readOnly
                     ? 0
                     : giveAttributes(temporary, (kept & ~readOnly) | FILE_ATTRIBUTE_ARCHIVE);
    if (code == 0 && readOnly != 0 && setAttributes(target, attributes & ~readOnly) == FALSE) {
        return GetLastError();
    }
    if (code == 0) {
        code = replaceThroughBackup(path, temporary, target, old, kept, attempt);
        if (code != 0 && readOnly != 0 && isFile(target, old.info)) {
            setAttributes(target, attributes);
        }
    }
    return code;
}

// Under Wine a file's security is its Unix mode, which Windows calls can
// neither read nor set whole: the access list Wine shows gives the owner's
// rights and everyone's, one set from Windows gives the group the owner's,
// and ReplaceFile keeps none. The new file keeps the mode Wine gave it,
// then: a replace that would let everyone do more than the old file did
// cannot keep its security. Returns 0 or ERROR_NOT_SUPPORTED.
DWORD checkWineKeepsSecurity(HANDLE file, OldFile& old) {
    if (!underWine() || old.security.empty()) {
        return 0;
    }
    std::vector<BYTE> security = accessList(file);
    if (security.empty()) {
        return 0;
    }
    const ACCESS_MASK added = everyonesRights(security) & ~everyonesRights(old.security);
    return added == 0 ? 0 : ERROR_NOT_SUPPORTED;
}

// A path that the system gives with "\\?\" in front, without it.
std::string withoutLiteralPrefix(const std::string& path) {
    if (path.starts_with("\\\\?\\UNC\\")) {
        return "\\" + path.substr(7);
    }
    return path.starts_with("\\\\?\\") ? path.substr(4) : path;
}

// Whether two paths from the system are one name, compared as the file
// system compares names, in wide characters whichever calls are in use.
bool sameName(const std::string& one, const std::string& other) {
    const auto upper = [](const std::string& name) {
        const std::u16string utf16 = utf8ToUtf16(name);
        std::wstring wide(utf16.begin(), utf16.end());
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
        return wide;
    };
    return upper(one) == upper(other);
}

// The path of the file that name leads to when its last component is a
// symbolic link, which Wine shows as the file it leads to: where the file
// is, by its final path, is not in its folder, by the folder's. Nothing
// otherwise, and where the system cannot tell.
std::optional<std::string> linkTarget(const std::string& name, const FileFacts& facts) {
    if (!facts.finalPath) {
        return std::nullopt;
    }
    const std::string folder(folderPart(name));
    const FileFacts folderFacts = queryFile(PlatformName(folder.empty() ? "." : folder), true);
    if (folderFacts.error != 0 || !folderFacts.finalPath) {
        return std::nullopt;
    }
    std::string expected = *folderFacts.finalPath;
    if (!expected.ends_with('\\')) {
        expected += '\\';
    }
    expected += name.substr(folder.size());
    if (sameName(expected, *facts.finalPath)) {
        return std::nullopt;
    }
    return withoutLiteralPrefix(*facts.finalPath);
}

FileKind kindOfType(DWORD type) {
    switch (type) {
        case FILE_TYPE_CHAR:
            return FileKind::kCharacterDevice;
        case FILE_TYPE_PIPE:
            return FileKind::kFifo;
        default:
            return FileKind::kOther;
    }
}

}  // namespace

OutputTarget SystemHost::checkOutput(const std::string& name, bool mayReplace) {
    const PlatformName platformName(name);
    // A device name is the device in every folder, and reports the
    // attributes of a file.
    if (isReservedDeviceName(name)) {
        raiseNotRegular(name, FileKind::kCharacterDevice, 0);
    }
    // The name's own attributes: a symbolic link's own on Windows; under
    // Wine those of the file it leads to, and none for a link to nothing,
    // which placeNewFile finds.
    const DWORD attributes = fileAttributes(platformName);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (isMissing(code)) {
            return {name};
        }
        raiseFileError(*this, name, code);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        raiseNotRegular(name, FileKind::kDirectory, 0);
    }
    // The file the name opens, links followed.
    const FileFacts facts = queryFile(platformName, true);
    if (facts.error != 0) {
        if (isMissing(facts.error)) {
            raiseNotRegular(name, FileKind::kDanglingLink, 0);
        }
        raiseFileError(*this, name, facts.error);
    }
    if (!facts.isDisk()) {
        raiseNotRegular(name, kindOfType(facts.type), 0);
    }
    if (facts.isFolder()) {
        raiseNotRegular(name, FileKind::kDirectory, 0);
    }
    if (!mayReplace) {
        raiseOutputExists(name, ERROR_ALREADY_EXISTS);
    }
    // The target of a link is rebuilt where it lives, and the link stays.
    if (std::optional<std::string> target = linkTarget(name, facts)) {
        return {std::move(*target)};
    }
    return {name};
}

void SystemHost::writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                                 bool mayReplace) {
    const PlatformName target(path);
    // What the old file has is read before anything is made.
    OldFile old;
    bool replacing = false;
    if (mayReplace) {
        const DWORD code = readOldFile(target, old);
        if (code != 0 && !isMissing(code)) {
            raiseFileError(*this, path, code);
        }
        replacing = code == 0;
    }
    unsigned attempt = 0;
    std::optional<PlatformName> temporary;
    DWORD code = 0;
    HANDLE file = createTemporary(path, attempt, GENERIC_WRITE | READ_CONTROL, temporary, code);
    if (file == INVALID_HANDLE_VALUE) {
        raiseFileError(*this, path, code);
    }
    code = replacing ? checkWineKeepsSecurity(file, old) : 0;
    if (code == 0) {
        code = fill(file, bytes);
    }
    if (CloseHandle(file) == FALSE && code == 0) {
        code = GetLastError();
    }
    if (code == 0) {
        code = replacing ? replaceOldFile(path, *temporary, target, old, attempt)
                         : placeNewFile(*temporary, target, mayReplace);
    }
    if (code != 0) {
        discard(*temporary);
        if (code == kDanglingLink) {
            raiseNotRegular(path, FileKind::kDanglingLink, 0);
        }
        // A name that appeared since checkOutput, where nothing may be
        // replaced: the same refusal as a name that was there.
        if (!mayReplace && code == ERROR_FILE_EXISTS) {
            raiseOutputExists(path, ERROR_ALREADY_EXISTS);
        }
        raiseFileError(*this, path, code);
    }
}

}  // namespace vantok::system
