// The platform calls the binary makes, as strace sees them.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_tool.h"
#include "support/strace_log.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// The calls traced while vantok ran, from the first one that names `from`
// (from its start when `from` is empty).
std::vector<TracedCall> tracedCalls(const std::vector<std::string>& args, const std::string& from,
                                    StandardOutput output = StandardOutput::kCaptured,
                                    std::vector<std::string> environment = {"LC_ALL=C"}) {
    const TempDir dir;
    const fs::path log = dir / "trace";
    RunOptions options;
    options.directory = dir.path();
    options.output = output;
    options.environment = std::move(environment);
    options.wrapper = straceWrapper(log);
    writeFile(dir / "sample.bin", makeContainer(risingEnds(400), 400));
    const RunResult result = runVantok(args, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::vector<TracedCall> calls;
    bool started = false;
    for (const TracedCall& call : readTrace(log)) {
        started =
            started || (call.name != "execve" &&
                        (from.empty() || call.line.find('"' + from + '"') != std::string::npos));
        if (started) {
            calls.push_back(call);
        }
    }
    return calls;
}

std::vector<std::string> names(const std::vector<TracedCall>& calls) {
    std::vector<std::string> result;
    for (const TracedCall& call : calls) {
        result.push_back(call.name);
    }
    return result;
}

class SyscallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sanitizers' runtime makes calls of its own (its allocator maps
        // memory, its leak check runs at exit): only the plain build shows
        // the tool's own calls.
        if (sanitizedBuild()) {
            GTEST_SKIP() << "the calls of a sanitized build are not the tool's own";
        }
    }
};

TEST_F(SyscallTest, OneContainerTakesExactlyTheFileCallsItNeeds) {
    const std::vector<TracedCall> calls = tracedCalls({"sample.bin"}, "sample.bin");
    // Size query, read, then create, a look at what was opened, write and
    // close for each piece; an empty piece takes no write.
    const std::string container = makeContainer(risingEnds(400), 400);
    std::vector<std::string> expected = {"newfstatat", "openat", "newfstatat", "read", "close"};
    for (std::size_t k = 0; k < 24; ++k) {
        expected.emplace_back("openat");
        expected.emplace_back("newfstatat");
        if (!slice(container, k).empty()) {
            expected.emplace_back("write");
        }
        expected.emplace_back("close");
    }
    expected.emplace_back("exit_group");
    EXPECT_EQ(names(calls), expected);
    ASSERT_GE(calls.size(), 4U);
    // Opened without waiting: a FIFO put in its place is refused, not waited on.
    EXPECT_NE(calls[1].line.find("O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC)"), std::string::npos)
        << calls[1].line;
    EXPECT_NE(calls[3].line.find(", 400) = 400"), std::string::npos) << calls[3].line;
    EXPECT_NE(calls[5].line.find("O_WRONLY|O_CREAT|O_NOCTTY|O_TRUNC|O_NONBLOCK|O_CLOEXEC, 0666"),
              std::string::npos)
        << calls[5].line;
}

TEST_F(SyscallTest, LargeContainerIsReadOnlyAsFarAsItsTableReaches) {
    const TempDir dir;
    const fs::path log = dir / "trace";
    writeFile(dir / "huge.bin", makeContainer(risingEnds(400), 400));
    fs::resize_file(dir / "huge.bin", std::uintmax_t{1} << 30U);  // sparse
    RunOptions options;
    options.directory = dir.path();
    options.wrapper = straceWrapper(log, {"-e", "trace=openat,read"});
    ASSERT_EQ(runVantok({"huge.bin"}, options).exitStatus, 0);
    std::vector<std::string> reads;
    std::string descriptor;
    for (const TracedCall& call : readTrace(log)) {
        const std::string& line = call.line;
        if (line.find("\"huge.bin\"") != std::string::npos) {
            descriptor = "read(" + line.substr(line.rfind(' ') + 1) + ", ";
        } else if (!descriptor.empty() && line.starts_with(descriptor)) {
            reads.push_back(line.substr(line.rfind(", ")));
        }
    }
    EXPECT_EQ(reads, std::vector<std::string>{", 65536) = 65536"});
}

// Peak memory of a command on a container of 32 KiB and on one of 1 GiB
// whose pieces lie in its first 400 bytes.
struct PeakMemory {
    long small = 0;
    long huge = 0;
};

PeakMemory peakMemory(const std::string& binary, const std::vector<std::string>& options) {
    const TempDir dir;
    writeFile(dir / "small.bin", makeContainer(risingEnds(400), 32768));
    writeFile(dir / "huge.bin", makeContainer(risingEnds(400), 400));
    fs::resize_file(dir / "huge.bin", std::uintmax_t{1} << 30U);
    RunOptions run;
    run.directory = dir.path();
    PeakMemory peak;
    std::vector<std::string> args = options;
    args.emplace_back("small.bin");
    peak.small = runCommand(binary, args, run).peakKiB;
    args.back() = "huge.bin";
    peak.huge = runCommand(binary, args, run).peakKiB;
    return peak;
}

TEST_F(SyscallTest, MemoryStaysFlatWhateverTheContainersSize) {
    for (const auto& [binary, options] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{
             {vantokBinary(), {}}, {listBinary(), {"--json"}}}) {
        const PeakMemory peak = peakMemory(binary, options);
        EXPECT_GT(peak.small, 0) << binary;
        EXPECT_LT(peak.huge, peak.small + 512) << binary << ": KiB at 1 GiB against 32 KiB";
    }
}

TEST_F(SyscallTest, StandardOutputIsWrittenOnceAtExitWhenNotATerminal) {
    std::vector<std::string> args;
    for (int i = 0; i < 100; ++i) {
        args.push_back("missing-" + std::to_string(i));
    }
    const std::vector<TracedCall> calls = tracedCalls(args, "missing-0");
    std::vector<std::string> writes;
    for (const TracedCall& call : calls) {
        if (call.name == "write") {
            writes.push_back(call.line);
        }
    }
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].rfind("write(1, \"catch missing-0: No such", 0), 0U) << writes[0];
}

TEST_F(SyscallTest, TerminalGetsEachLineAtOnce) {
    const std::vector<TracedCall> calls = tracedCalls({"missing-a", "missing-b", "missing-c"},
                                                      "missing-a", StandardOutput::kTerminal);
    std::vector<std::string> expected;
    for (const TracedCall& call : calls) {
        if (call.name == "write" || call.name == "newfstatat") {
            expected.push_back(call.name);
        }
    }
    EXPECT_EQ(expected, (std::vector<std::string>{"newfstatat", "write", "newfstatat", "write",
                                                  "newfstatat", "write"}));
}

TEST_F(SyscallTest, SoundCutOpensNoLocaleFile) {
    // The locale is loaded only for a system text, which a sound cut never
    // prints.
    const std::vector<TracedCall> calls =
        tracedCalls({"sample.bin"}, "", StandardOutput::kCaptured, {"LANG=C.UTF-8"});
    std::size_t opens = 0;
    for (const TracedCall& call : calls) {
        if (call.name == "openat" || call.name == "open") {
            ++opens;
            EXPECT_EQ(call.line.find("locale"), std::string::npos) << call.line;
        }
    }
    EXPECT_GT(opens, 24U);
}

}  // namespace
}  // namespace vantok::testing
