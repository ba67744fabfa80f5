// The console lines of a run: Console is public (vantok/vantok.h), and
// console.cpp writes its lines.
#pragma once

#include "vantok/vantok.h"
