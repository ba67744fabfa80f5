/*
 * Takes names off the front of the bytes until none are left, counting empty ones too.
 */
#include "library/name_list.h"

namespace vantok {

NameList splitNameList(std::string_view bytes) {
    NameList list;
    std::size_t place = 0;
    while (!bytes.empty()) {
        ++place;
        const std::size_t end = bytes.find('\0');
        const std::string_view name = bytes.substr(0, end);
        if (name.empty()) {
            list.emptyAt.push_back(place);
        } else {
            list.names.emplace_back(name);
        }
        // Without the npos case, end + 1 would wrap to 0 and the loop never end.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return list;
}

}  // namespace vantok
