// A list of file names separated by NUL bytes, as find -print0 writes it
// and --files0-from reads it. A pure function.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantok {

struct NameList {
    std::vector<std::string> names;
    // The places (1 for the first name) of the zero-length names, which
    // name no file and are left out of names.
    std::vector<std::size_t> emptyAt;
};

// The names in bytes, in order. Each ends at a NUL byte; the last one may
// also end where the bytes do.
NameList splitNameList(std::string_view bytes);

}  // namespace vantok
