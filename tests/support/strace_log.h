// The system calls a command makes, as strace logs them: the wrapper that
// traces a run (RunOptions::wrapper) and the calls read back from its log.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vantok::testing {

struct TracedCall {
    std::string name;
    std::string line;            // the whole line of the log
    std::size_t occurrence = 0;  // 1 for the first call of its name, and so on
};

// strace, quiet, logging to log, with its further options (such as
// {"-e", "trace=openat"} or {"-e", "inject=..."}), for RunOptions::wrapper.
std::vector<std::string> straceWrapper(const std::filesystem::path& log,
                                       const std::vector<std::string>& options = {});

// The calls in the log, in order; lines that are no call are passed over.
std::vector<TracedCall> readTrace(const std::filesystem::path& log);

}  // namespace vantok::testing
