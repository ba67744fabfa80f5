// What each host provides for the console lines (console-posix.cpp,
// console-win32.cpp). Writes never raise; each says whether every byte went
// out.
#pragma once

#include <string_view>

namespace vantok::host {

// The bytes a line feed becomes on this host's text streams.
std::string_view lineEnd() noexcept;

// Whether standard output is a terminal, which gets each line at once.
bool standardOutputIsTerminal() noexcept;

bool writeStandardOutput(std::string_view bytes) noexcept;
bool writeStandardError(std::string_view bytes) noexcept;

}  // namespace vantok::host
