// What the dry run asks of one name on Windows: the file it opens, if any,
// looked at through a handle that may neither read nor write it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "host/win32/file_calls.h"

namespace vantok::system {

struct FileFacts {
    // Why the name opens nothing; 0 when it opens something.
    DWORD error = 0;
    DWORD type = FILE_TYPE_UNKNOWN;
    // For a disk file or folder, what GetFileInformationByHandle tells.
    BY_HANDLE_FILE_INFORMATION info{};
    // Whether this process's token may write the file, or add a file to the
    // folder, by its security descriptor (true where the system keeps none).
    bool mayWrite = true;
    // A folder whose names are compared case by case.
    bool caseSensitive = false;
    // Where its chain of symbolic links ends, when finalPath was asked for.
    std::optional<std::string> finalPath;

    bool isDisk() const noexcept { return error == 0 && type == FILE_TYPE_DISK; }
    bool isFolder() const noexcept {
        return isDisk() && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
};

// Opens name with no right to its data, folders too, symbolic links
// followed, shared with everyone, and asks the handle.
FileFacts queryFile(const PlatformName& name, bool finalPath);

// Whether the process runs under Wine, which leaves write access to the
// Unix user's permissions and names to the Unix file system's limits.
bool underWine() noexcept;

}  // namespace vantok::system
