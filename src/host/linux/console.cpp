// Console streams on Linux: LF line ends, writes straight to write(2),
// which wait out a full pipe that another holder made non-blocking
// (writeFully).
#include <unistd.h>

#include <span>

#include "host/linux/linux_io.h"
#include "host/system_host.h"

namespace vantok::system {

std::string_view SystemHost::lineEnd() const noexcept { return "\n"; }

bool SystemHost::standardOutputIsTerminal() noexcept { return ::isatty(STDOUT_FILENO) == 1; }

bool SystemHost::writeStandardOutput(std::string_view bytes) noexcept {
    return writeFully(STDOUT_FILENO, std::as_bytes(std::span(bytes))) == 0;
}

bool SystemHost::writeStandardError(std::string_view bytes) noexcept {
    return writeFully(STDERR_FILENO, std::as_bytes(std::span(bytes))) == 0;
}

}  // namespace vantok::system
