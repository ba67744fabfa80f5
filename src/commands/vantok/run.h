// vantok's run over its command-line arguments, with per-file containment:
// runArguments is public (vantok/vantok.h), and run.cpp carries it out.
#pragma once

#include "vantok/vantok.h"
