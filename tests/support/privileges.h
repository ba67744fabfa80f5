// Whether the tests run as root, which alone may make device nodes, give a
// file to another user and run a command as another user. A test that needs
// it is skipped without it, saying what it needs: GTEST_SKIP() << "needs
// root: ...".
#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace vantok::testing {

inline bool runsAsRoot() { return ::geteuid() == 0; }

// Thrown by the makers of special files (support/file_kinds.h) when they are
// refused for want of root; its text is "needs root: " and what was refused.
class NeedsRoot : public std::runtime_error {
public:
    explicit NeedsRoot(const std::string& what) : std::runtime_error("needs root: " + what) {}
};

}  // namespace vantok::testing
