// The fuzz targets' check: a failed one names itself on standard error and
// aborts, which libFuzzer reports with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vantok::testing {

inline void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace vantok::testing
