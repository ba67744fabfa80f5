/*
 * Builds the command prefix that runs a binary under strace, then turns the log it leaves into
 * calls numbered per name.
 */
#include "support/strace_log.h"

#include <fstream>
#include <map>
#include <regex>

namespace vantok::testing {

std::vector<std::string> straceWrapper(const std::filesystem::path& log,
                                       const std::vector<std::string>& options) {
    std::vector<std::string> wrapper = {"strace", "-qq", "-o", log.string()};
    wrapper.insert(wrapper.end(), options.begin(), options.end());
    return wrapper;
}

std::vector<TracedCall> readTrace(const std::filesystem::path& log) {
    // A log that cannot be opened gives an empty list, not an error.
    std::ifstream in(log);
    std::vector<TracedCall> calls;
    std::map<std::string, std::size_t> seen;
    // The anchor passes over signal and exit lines, and also lines led by a process id, as strace
    // -f writes them.
    const std::regex callLine(R"(^([a-z0-9_]+)\()");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, callLine)) {
            // A new name starts at zero in the map, so a second openat gets 2 whatever calls lie
            // between.
            calls.push_back({match[1], line, ++seen[match[1]]});
        }
    }
    return calls;
}

}  // namespace vantok::testing
