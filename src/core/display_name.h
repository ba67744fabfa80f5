// Names as a person reads them on one line. A pure function.
#pragma once

#include <string>
#include <string_view>

namespace vantok {

// name unchanged when it is well-formed UTF-8 without control characters.
// Otherwise every control character, every backslash and every byte that
// is not part of well-formed UTF-8 is written as a C escape (\n, \t, \\,
// \xHH), so that the name stays on one line and reads back unambiguously.
std::string displayName(std::string_view name);

}  // namespace vantok
