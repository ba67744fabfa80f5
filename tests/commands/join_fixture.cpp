/*
 * Runs the built tools in a test's folder and turns strace's record of one join into faults for
 * the next. Each output test starts from freshly cut pieces. A traced trial join shows which
 * openat to fail, and the resulting option goes back into traced after "-e".
 */
#include "commands/join_fixture.h"

#include <filesystem>
#include <regex>

#include "support/pieces.h"

namespace vantok::testing {

namespace fs = std::filesystem;

RunResult JoinTest::join(const std::vector<std::string>& args, RunOptions options) {
    options.directory = dir.path();
    return runCommand(joinBinary(), args, options);
}

RunResult JoinTest::cut(const std::vector<std::string>& args) {
    RunOptions options;
    options.directory = dir.path();
    return runVantok(args, options);
}

void JoinOutputTest::SetUp() {
    container = writeCutPieces(dir.path(), "p", makeContainer(risingEnds(300), 300));
}

RunResult JoinOutputTest::traced(const std::vector<std::string>& args,
                                 const std::vector<std::string>& extra,
                                 std::vector<TracedCall>* calls) {
    // Kept outside dir, so the log does not turn up in othersThanPieces.
    const fs::path log = traceDir / "trace";
    RunOptions options;
    options.wrapper = straceWrapper(log, extra);
    const RunResult result = join(args, options);
    if (calls != nullptr) {
        *calls = readTrace(log);
    }
    return result;
}

std::string JoinOutputTest::withoutUnnamedFiles(const std::vector<std::string>& args) {
    std::vector<TracedCall> calls;
    traced(args, {"-e", "trace=openat"}, &calls);
    // The trial join really wrote its output; a caller that names another file, or needs old
    // contents, must write it again.
    fs::remove(dir / "out.bin");
    for (const TracedCall& call : calls) {
        if (call.line.find("O_TMPFILE") != std::string::npos) {
            // With when=30, only the 30th openat fails, so the opens of the pieces still succeed.
            return "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(call.occurrence);
        }
    }
    ADD_FAILURE() << "no O_TMPFILE open";
    return "trace=all";
}

std::vector<std::string> JoinOutputTest::othersThanPieces() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : snapshot(dir.path())) {
        // Takes p.000 to p.01f; the 24 pieces end at p.017.
        if (!std::regex_match(name, std::regex(R"(p\.0[0-1][0-9a-f])"))) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace vantok::testing
