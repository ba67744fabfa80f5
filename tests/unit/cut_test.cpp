// The run, the cut and the last-resort report, in-process with the real file
// layer, for the paths the command line cannot reach.
#include "commands/vantok/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/offset_table.h"
#include "core/piece_files.h"
#include "commands/tool.h"
#include "host/system_host.h"
#include "support/captured_stream.h"
#include "support/temp_dir.h"

namespace vantok {
namespace {

using testing::CapturedStream;
using testing::CurrentDirectory;
using testing::TempDir;

// The system's own host, one for the whole test program.
Host& systemHost() {
    static const std::unique_ptr<Host> host = makeSystemHost();
    return *host;
}

// vantok's run, as its main hands it to runTool.
int cut(Host& host, Console& console, std::span<const std::string> args) {
    return runArguments(host, console, args);
}

std::uint32_t boundsTag(const std::function<void()>& action) {
    try {
        action();
    } catch (const ArrayBoundsError& error) {
        return error.tag();
    }
    return 0;
}

TEST(RunTest, EmptyArgumentListIsABoundsErrorOutsideTheContainment) {
    Console console(systemHost());
    EXPECT_EQ(boundsTag([&] { runArguments(systemHost(), console, {}); }), 7U);
}

TEST(RunTest, OnlyTheProgramNameIsNoWork) {
    const CapturedStream out(STDOUT_FILENO);
    const std::vector<std::string> args = {"vantok"};
    Console console(systemHost());
    EXPECT_EQ(runArguments(systemHost(), console, args), 0);
    console.flushOutput();
    EXPECT_EQ(out.text(), "");
}

TEST(RunTest, EscapedErrorEndsInTheLastResortReport) {
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(runTool(systemHost(), [] { return std::vector<std::string>(); }, cut), 1);
    EXPECT_EQ(err.text(), "Error: ArrayBoundsError vantok(7)\n");
}

TEST(RunTest, MemoryExhaustedOutsideAFileReadsOutOfMemory) {
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(
        runTool(systemHost(), []() -> std::vector<std::string> { throw OutOfMemoryException(); }, cut),
        1);
    EXPECT_EQ(err.text(), "Error: Out of memory\n");
}

TEST(RunTest, ForeignExceptionsEndInTheLastResortReportToo) {
    // Whatever the standard library or a dependency raises becomes a line
    // and status 1, never std::terminate.
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(runTool(systemHost(), []() -> std::vector<std::string> { throw std::length_error("too long"); },
                      cut),
              1);
    EXPECT_EQ(runTool(systemHost(), []() -> std::vector<std::string> { throw 42; }, cut), 1);
    EXPECT_EQ(err.text(), "Error: too long\nError: unknown error\n");
}

TEST(RunTest, ErrorValuesAreStandardExceptions) {
    const std::exception& bounds = ArrayBoundsError("vantok", 28);
    EXPECT_STREQ(bounds.what(), "ArrayBoundsError vantok(28)");
    // Raised from inside operator new, memory exhaustion is also a bad_alloc.
    try {
        throw OutOfMemoryException();
    } catch (const std::bad_alloc& error) {
        EXPECT_STREQ(error.what(), "Out of memory");
    }
}

TEST(RunTest, LastResortTextStopsAtAZeroByte) {
    const CapturedStream err(STDERR_FILENO);
    EXPECT_EQ(
        runTool(
            systemHost(), []() -> std::vector<std::string> { throw Exception(std::string("before\0after", 12)); },
            cut),
        1);
    EXPECT_EQ(err.text(), "Error: before\n");
}

TEST(RunTest, NormalRunEndsWithStatusZeroAndWritesOutStandardOutput) {
    const TempDir dir;
    const CurrentDirectory inDir(dir.path());
    const CapturedStream out(STDOUT_FILENO);
    EXPECT_EQ(runTool(
                  systemHost(), [] {
                      return std::vector<std::string>{"vantok", "absent"};
                  },
                  cut),
              0);
    EXPECT_EQ(out.text(), "catch absent: No such file or directory\n");
}

TEST(ExtractTest, TableCutShortByTheDataIsTag23) {
    const TempDir dir;
    const CurrentDirectory inDir(dir.path());
    // Data that ends inside entry 3: pieces 0 to 2 are cut (all empty here),
    // then entry 3 cannot be read.
    const std::vector<std::byte> data(7, std::byte{0});
    EXPECT_EQ(boundsTag([&] {
                  PieceFiles files(systemHost());
                  extractPieces("short.bin", data, files);
              }),
              23U);
    EXPECT_EQ(testing::readFile(dir / "short.002"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "short.003"));
    const std::vector<std::byte> none;
    EXPECT_EQ(boundsTag([&] {
                  PieceFiles files(systemHost());
                  extractPieces("none.bin", none, files);
              }),
              23U);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.000"));
}

TEST(ExtractTest, EmptyArgumentIsTag20) {
    const std::vector<std::byte> data(100, std::byte{0});
    EXPECT_EQ(boundsTag([&] {
                  PieceFiles files(systemHost());
                  extractPieces("", data, files);
              }),
              20U);
}

TEST(OffsetTableTest, EntriesAreLittleEndian) {
    const std::vector<std::byte> data = {std::byte{0x34}, std::byte{0x12}, std::byte{0xFF},
                                         std::byte{0xFF}, std::byte{0x01}};
    const OffsetTable table(data);
    EXPECT_EQ(table.entry(0), 0x1234);
    EXPECT_EQ(table.entry(1), 0xFFFF);
    // Entry 2 has its low byte inside the data but not its high byte.
    EXPECT_EQ(boundsTag([&] { table.entry(2); }), 23U);
}

}  // namespace
}  // namespace vantok
