// The host, as the core uses it: the interface is public (vantok/vantok.h),
// and every operation of the core that touches the system goes to the Host
// it was handed: the system's own in the commands, one in memory in the
// browser, the fuzz targets and the in-process tests.
#pragma once

#include <string>

#include "core/fileio/file_services.h"
#include "vantok/vantok.h"

namespace vantok {

// Creates the named file on host, or truncates it to length zero, open for
// writing. Raises OpenException "Cannot open or create file 'NAME'".
File createOutput(Host& host, const std::string& name);

}  // namespace vantok
