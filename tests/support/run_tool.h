// Runs the built commands as a user would, in a directory of the test's
// choosing, and collects what they wrote and how they ended.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantok::testing {

enum class StandardOutput {
    kCaptured,    // a file the test reads afterwards
    kClosedPipe,  // a pipe whose reading end is already closed
    kDevFull,     // /dev/full: every write fails with ENOSPC
    kTerminal,    // a pseudo-terminal the test reads
};

struct RunOptions {
    std::filesystem::path directory;
    StandardOutput output = StandardOutput::kCaptured;
    std::optional<rlim_t> addressSpaceLimit;
    // RLIMIT_FSIZE: a write beyond it fails with EFBIG (SIGXFSZ is ignored).
    std::optional<rlim_t> fileSizeLimit;
    // The environment: by default only the C locale, so that system texts
    // are the C library's English ones.
    std::vector<std::string> environment = {"LC_ALL=C"};
    // Programs run before the binary, e.g. {"strace", "-o", "log"}.
    std::vector<std::string> wrapper;
};

struct RunResult {
    std::string out;
    std::string err;
    int exitStatus = -1;  // -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if one did
    long peakKiB = 0;     // its peak resident memory
};

// Whether the commands under test were built with the sanitizers.
bool sanitizedBuild();

// The paths of the built commands.
std::string vantokBinary();
std::string listBinary();
std::string joinBinary();

RunResult runCommand(const std::string& binary, const std::vector<std::string>& args,
                     const RunOptions& options);

inline RunResult runVantok(const std::vector<std::string>& args, const RunOptions& options) {
    return runCommand(vantokBinary(), args, options);
}

}  // namespace vantok::testing
