// The system's own host, with real files in a temporary folder.
#include "core/file_services.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "host/system_host.h"
#include "support/in_process.h"
#include "support/privileges.h"
#include "support/temp_dir.h"

namespace vantok {
namespace {

using testing::readFile;
using testing::runsAsRoot;
using testing::systemHost;
using testing::TempDir;
using testing::writeFile;

// Runs action and returns a copy of the Kind it threw, so that a test can look at several of its
// properties afterwards. An exception of another type passes through and fails the test. When
// nothing is thrown there is no Kind to return, so the failure is recorded and a logic_error
// leaves the test.
template <typename Kind, typename Action>
Kind raised(Action action) {
    try {
        action();
    } catch (const Kind& error) {
        return error;
    }
    ADD_FAILURE() << "nothing raised";
    throw std::logic_error("nothing raised");
}

std::string text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

TEST(SystemHostTest, QuerySizeGivesTheRecordedSize) {
    const TempDir dir;
    writeFile(dir / "f", std::string(1234, 'a'));
    EXPECT_EQ(systemHost().querySize(dir / "f"), 1234U);
    struct stat status {};
    ASSERT_EQ(::stat(dir.path().c_str(), &status), 0);
    // A folder has a size too, and querySize passes on what stat records for it instead of
    // refusing.
    EXPECT_EQ(systemHost().querySize(dir.path()), static_cast<std::uint64_t>(status.st_size));
}

TEST(SystemHostTest, FailuresNameTheFileAndTheSystemText) {
    const TempDir dir;
    const std::string missing = dir / "missing";
    const auto sizeError = raised<FileException>([&] { systemHost().querySize(missing); });
    EXPECT_EQ(sizeError.msg(), missing + ": No such file or directory");
    EXPECT_EQ(sizeError.errorCode(), static_cast<std::uint32_t>(ENOENT));
    // With an empty name the message keeps its form, so it starts at the colon.
    EXPECT_EQ(raised<FileException>([&] { systemHost().querySize(""); }).msg(),
              ": No such file or directory");
    EXPECT_EQ(raised<FileException>([&] { systemHost().readWhole(missing, 100); }).msg(),
              sizeError.msg());
    // The folder exists, so the refusal is about its kind: the code is EISDIR and not ENOENT.
    const auto dirError = raised<FileException>([&] { systemHost().readWhole(dir.path(), 100); });
    EXPECT_EQ(dirError.msg(), dir.path().string() + ": Is a directory");
    EXPECT_EQ(dirError.errorCode(), static_cast<std::uint32_t>(EISDIR));
}

TEST(SystemHostTest, ReadWholeGivesEveryByteUpToTheLimit) {
    const TempDir dir;
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The values repeat after 256 bytes, as 7 and 256 have no common factor. Index 37 gives
        // 259, which is stored as 3.
        bytes[i] = static_cast<char>(i * 7);
    }
    writeFile(dir / "f", bytes);
    EXPECT_EQ(text(systemHost().readWhole(dir / "f", bytes.size()).bytes()), bytes);
    // A limit below the file's size shortens the result and is no error: of 200000 bytes the first
    // 65536 come back.
    EXPECT_EQ(text(systemHost().readWhole(dir / "f", 65536).bytes()), bytes.substr(0, 65536));
    writeFile(dir / "empty", "");
    EXPECT_EQ(systemHost().readWhole(dir / "empty", 65536).bytes().size(), 0U);
}

TEST(SystemHostTest, BadNamesAreRefusedBeforeTheFileSystemIsTouched) {
    const TempDir dir;
    // The two bad bytes end the name, so the reported index is the whole path's length less 2,
    // counted from the start of the path and not of its last part.
    const std::string bad = (dir / "x").string() + "\xC0\xAF";
    EXPECT_EQ(raised<UtfException>([&] { systemHost().querySize(bad); }).msg(),
              "4invalid UTF-8 sequence");
    EXPECT_EQ(raised<UtfException>([&] { systemHost().readWhole(bad, 100); }).index(),
              bad.size() - 2);
    EXPECT_EQ(raised<UtfException>([&] { createOutput(systemHost(), bad); }).index(),
              bad.size() - 2);
    // createOutput must check the name before it opens anything; a later check would leave a new
    // file here.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SystemHostTest, CreateOutputTruncatesAndWritesEverything) {
    const TempDir dir;
    writeFile(dir / "out", std::string(10000, 'x'));
    {
        // The inner block ends the File's life before the last read, so its bytes are looked at
        // after it has been closed.
        File file = createOutput(systemHost(), dir / "out");
        // Read while the File is open and unwritten: the 10000 old bytes go when the file is
        // opened, not at the first write.
        EXPECT_EQ(readFile(dir / "out"), "");
        const std::string bytes = "piece bytes";
        file.writeAll(reinterpret_cast<const std::byte*>(bytes.data()),
                      static_cast<std::uint32_t>(bytes.size()));
        // A null pointer is accepted with length 0 and adds nothing to the file.
        file.writeAll(nullptr, 0);
    }
    EXPECT_EQ(readFile(dir / "out"), "piece bytes");
}

// The text names the file; the error code says why, when asked: a FIFO
// without a reader is the system's refusal, a device (made here, in the
// test's folder) the host's own, with code 0.
TEST(SystemHostTest, CreateOutputFailureNamesTheFileAndKeepsWhy) {
    if (!runsAsRoot()) {
        GTEST_SKIP() << "needs root: mknod of a character device";
    }
    const TempDir dir;
    std::filesystem::create_directory(dir / "d");
    // Opening a FIFO for writing fails with ENXIO when nobody reads it, provided the open is
    // non-blocking; a blocking one would wait here for a reader.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    const std::pair<std::string, std::uint32_t> cases[] = {{dir / "d", EISDIR},
                                                           {dir / "missing" / "f", ENOENT},
                                                           {"", ENOENT},
                                                           {dir / "fifo", ENXIO},
                                                           {dir / "null", 0}};
    for (const auto& [name, code] : cases) {
        const std::string& file = name;
        const OpenException error =
            raised<OpenException>([&] { createOutput(systemHost(), file); });
        // The message is the same whatever the reason, so the code is what tells the five cases
        // apart.
        EXPECT_EQ(error.msg(), "Cannot open or create file '" + file + "'");
        EXPECT_EQ(error.errorCode(), code) << file;
    }
}

// The system refuses the rest of the write (here the file-size limit; a
// full file system is staged end to end): what was written stays.
TEST(SystemHostTest, RefusedWriteStopsTheWriteAndKeepsWhatWasWritten) {
    const TempDir dir;
    File file = createOutput(systemHost(), dir / "out");
    // By default this signal ends the process when a write passes the size limit. Once it is
    // ignored, the write fails with an error that the host can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Just the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again without privileges.
    const rlimit twoBytes{2, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &twoBytes), 0);
    const std::byte bytes[3] = {std::byte{1}, std::byte{2}, std::byte{3}};
    // Three bytes meet a limit of two: the first two fit, and the third is refused. The message is
    // copied out so that the limit and the signal are back before anything is checked.
    const std::string msg = raised<WriteException>([&] { file.writeAll(bytes, 3); }).msg();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(msg, "unable to write to stream");
    file.closeOutput();
    EXPECT_EQ(readFile(dir / "out"), std::string("\x01\x02", 2));
}

TEST(SystemHostTest, ClosedFileMayNotBeWrittenAndClosesOnce) {
    const TempDir dir;
    File file = createOutput(systemHost(), dir / "out");
    file.closeOutput();
    // The second close must do nothing and raise nothing.
    file.closeOutput();
    const std::byte byte{1};
    EXPECT_EQ(raised<WriteException>([&] { file.writeAll(&byte, 1); }).msg(),
              "Stream is not writeable");
    // A moved-from File is closed too.
    File other = createOutput(systemHost(), dir / "other");
    File moved(std::move(other));
    // The refused write must also leave no trace: the file ends up with the one byte written
    // through moved.
    EXPECT_EQ(raised<WriteException>([&] { other.writeAll(&byte, 1); }).msg(),
              "Stream is not writeable");
    moved.writeAll(&byte, 1);
    moved.closeOutput();
    EXPECT_EQ(readFile(dir / "other"), std::string(1, '\x01'));
}

TEST(SystemHostTest, SystemTextHasNoLineBreak) {
    // The whole text is compared, so a line break at its end would fail the test.
    EXPECT_EQ(systemHost().systemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemHost().systemErrorText(EISDIR), "Is a directory");
}

}  // namespace
}  // namespace vantok
