// vantok's run and the last-resort report around it, in-process on the
// system's host, for the paths the command line cannot reach.
#include <gtest/gtest.h>
#include <unistd.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/tool.h"
#include "support/captured_stream.h"
#include "support/in_process.h"
#include "support/temp_dir.h"
#include "vantok/vantok.h"

namespace vantok {
namespace {

using testing::boundsTag;
using testing::CapturedStream;
using testing::CurrentDirectory;
using testing::systemHost;
using testing::TempDir;

// vantok's run, as its main hands it to runTool.
int cut(Host& host, Console& console, std::span<const std::string> args) {
    // A failure that runArguments lets out passes through here as an exception, so 0 is returned
    // just for a run that came back normally.
    runArguments(host, console, args);
    return 0;
}

TEST(RunTest, EmptyArgumentListIsABoundsErrorOutsideTheContainment) {
    Console console(systemHost());
    // An empty span lacks even the program's name, and the error comes before any file is handled,
    // so nothing turns it into a line for one file.
    EXPECT_EQ(boundsTag([&] { runArguments(systemHost(), console, {}); }), 7U);
}

TEST(RunTest, OnlyTheProgramNameIsNoWork) {
    const CapturedStream out(STDOUT_FILENO);
    const std::vector<std::string> args = {"vantok"};
    Console console(systemHost());
    runArguments(systemHost(), console, args);
    // Text still held by the console would not be in the capture, and the empty result below would
    // then prove nothing.
    console.flushOutput();
    EXPECT_EQ(out.text(), "");
}

TEST(RunTest, EscapedErrorEndsInTheLastResortReport) {
    const CapturedStream err(STDERR_FILENO);
    // The first callable supplies the arguments and cut receives them. Here the list is empty, so
    // the bounds error with tag 7 leaves cut and is reported by runTool.
    EXPECT_EQ(runTool(
                  systemHost(), [] { return std::vector<std::string>(); }, cut),
              1);
    EXPECT_EQ(err.text(), "Error: ArrayBoundsError vantok(7)\n");
}

TEST(RunTest, MemoryExhaustedOutsideAFileReadsOutOfMemory) {
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(
        runTool(
            systemHost(), []() -> std::vector<std::string> { throw OutOfMemoryException(); }, cut),
        1);
    EXPECT_EQ(err.text(), "Error: Out of memory\n");
}

TEST(RunTest, ForeignExceptionsEndInTheLastResortReportToo) {
    // Whatever the standard library or a dependency raises becomes a line
    // and status 1, never std::terminate.
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(runTool(
                  systemHost(),
                  []() -> std::vector<std::string> { throw std::length_error("too long"); }, cut),
              1);
    EXPECT_EQ(runTool(
                  systemHost(), []() -> std::vector<std::string> { throw 42; }, cut),
              1);
    // Both runs write to the same capture, so their lines appear in the order of the calls.
    EXPECT_EQ(err.text(), "Error: too long\nError: unknown error\n");
}

TEST(RunTest, LastResortTextStopsAtAZeroByte) {
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(
        runTool(
            systemHost(),
            []() -> std::vector<std::string> { throw Exception(std::string("before\0after", 12)); },
            cut),
        1);
    EXPECT_EQ(err.text(), "Error: before\n");
}

TEST(RunTest, NormalRunEndsWithStatusZeroAndWritesOutStandardOutput) {
    const TempDir dir;
    const CurrentDirectory inDir(dir.path());
    const CapturedStream out(STDOUT_FILENO);
    // A file that cannot be opened gets its line on standard output and leaves the status at 0.
    // The test does not flush, so runTool itself has to write the text out.
    EXPECT_EQ(runTool(
                  systemHost(),
                  [] {
                      return std::vector<std::string>{"vantok", "absent"};
                  },
                  cut),
              0);
    EXPECT_EQ(out.text(), "catch absent: No such file or directory\n");
}

}  // namespace
}  // namespace vantok
