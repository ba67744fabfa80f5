// The size query's search on Windows, as the dry run foresees it for files
// that are not there yet: which names a pattern finds, and which it finds
// first.
#pragma once

#include <string>
#include <string_view>

namespace vantok::system {

// Whether the last component of name has a wildcard, * or ?.
bool hasWildcard(std::string_view name) noexcept;

// Whether the search pattern finds a name, both upper-cased as the file
// system compares names: * stands for any characters, ? for one, and a
// final ".*" also for nothing (so "*.*" finds every name). The trailing
// dots and spaces of the pattern are dropped before, as the system drops
// them.
bool patternFinds(std::u16string_view pattern, std::u16string_view name) noexcept;

}  // namespace vantok::system
