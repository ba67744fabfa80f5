// The in-memory host: MemoryHost is public (vantok/vantok.h), and
// memory_host.cpp keeps its files.
#pragma once

#include "vantok/vantok.h"
