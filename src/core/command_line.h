// Splitting of a Windows command line into arguments. A pure function.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantok {

// The arguments after the program name in line. The program name is skipped
// up to the first space or tab outside double quotes, with the bytes 0x01 to
// 0x20 after it. The rest is split at runs of spaces and tabs outside double
// quotes. A double quote switches quoting and is dropped; 2n backslashes
// before a quote give n backslashes and switch quoting, 2n+1 give n
// backslashes and a literal quote; other backslashes are literal. Wildcards
// are kept as they are.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace vantok
