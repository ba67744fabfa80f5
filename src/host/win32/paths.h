// What the Windows host's files share: how a path is taken apart, what a
// name finds, and how much one call moves.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "host/win32/file_calls.h"

namespace vantok::system {

// The most a single ReadFile or WriteFile is asked to move.
inline constexpr std::size_t kLargestTransfer = std::size_t{1} << 30U;

inline std::size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

// The folder part of path, separator included: "" for a bare name, "C:" for
// a name relative to a drive's current folder.
inline std::string_view folderPart(std::string_view path) {
    const std::size_t separator = lastSeparator(path);
    if (separator != std::string_view::npos) {
        return path.substr(0, separator + 1);
    }
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string_view();
}

inline DWORD fileAttributes(const PlatformName& name) { return fileCalls().attributes(name); }

inline bool isDirectory(const PlatformName& name) {
    const DWORD attributes = fileAttributes(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace vantok::system
