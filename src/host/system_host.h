// The system's own host: makeSystemHost and TemporaryFileWatch are public
// (vantok/vantok.h); each system's folder declares its class in its own
// system_host.h.
#pragma once

#include "core/host.h"
#include "vantok/vantok.h"
