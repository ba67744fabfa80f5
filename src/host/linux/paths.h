// How the Linux host's files take a path apart.
#pragma once

#include <string_view>

namespace vantok::system {

// The name's last component: all of it after its last slash.
inline std::string_view lastComponent(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The folder that holds name, as a path that can be opened: "." for a name
// without a slash, "/" for one right under the root.
inline std::string_view folderPath(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? std::string_view("/") : name.substr(0, slash);
}

}  // namespace vantok::system
