// Where vantok-join's OUTPUT goes and how it gets there: links followed,
// the folder flushed, the owner kept, long names, standard output, and
// pieces read to their end. The built binary on real files in a temporary
// folder; failures are staged with strace's fault injection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/join_fixture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(JoinOutputTest, LinkIsFollowedAndStays) {
    fs::create_directory(dir / "sub");
    writeFile(dir / "sub" / "target.bin", "old contents");
    fs::create_symlink("sub/target.bin", dir / "link.bin");
    const RunResult refused = join({"p", "link.bin"});
    EXPECT_EQ(refused.err, "vantok-join: link.bin already exists (--force replaces it)\n");
    EXPECT_EQ(refused.exitStatus, 1);

    const RunResult result = join({"--force", "p", "link.bin"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(fs::read_symlink(dir / "link.bin"), "sub/target.bin");
    EXPECT_EQ(readFile(dir / "sub" / "target.bin"), container);
    EXPECT_EQ(othersThanPieces(), (std::vector<std::string>{"link.bin", "sub", "sub/target.bin"}));
}

// The second fsync is the folder's, once OUTPUT has its new name: the
// status says the join failed, and the line says what is true.
TEST_F(JoinOutputTest, FolderFlushThatFailsIsToldApartFromAFailedWrite) {
    const RunResult result =
        traced({"p", "out.bin"}, {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"});
    EXPECT_EQ(result.err,
              "vantok-join: out.bin: rebuilt, but its folder could not be flushed to disk: "
              "Input/output error\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(readFile(dir / "out.bin"), container);
    EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"out.bin"});
}

// --force gives the new file the old one's owner and permissions, on the
// unnamed path and on the named one: a private container stays private.
TEST_F(JoinOutputTest, ReplacedOutputKeepsItsOwnerAndPermissions) {
    const std::vector<std::string> args = {"--force", "p", "out.bin"};
    const auto writeOldOutput = [&] {
        writeFile(dir / "out.bin", "old");
        ASSERT_EQ(::chown((dir / "out.bin").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod((dir / "out.bin").c_str(), 0640), 0);
    };
    for (const bool unnamed : {true, false}) {
        std::vector<std::string> extra;
        if (!unnamed) {
            extra = {"-e", withoutUnnamedFiles(args)};
        }
        writeOldOutput();
        const RunResult result = traced(args, extra);
        EXPECT_EQ(result.err, "") << unnamed;
        EXPECT_EQ(readFile(dir / "out.bin"), container) << unnamed;
        struct stat status {};
        ASSERT_EQ(::stat((dir / "out.bin").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777U, 0640U) << unnamed;
        EXPECT_EQ(status.st_uid, 65534U) << unnamed;
        EXPECT_EQ(status.st_gid, 65534U) << unnamed;
        EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"out.bin"}) << unnamed;
    }
}

TEST_F(JoinOutputTest, NamesUpToTheFileSystemsLimitWork) {
    // The longest name ext4, tmpfs and most others take: the temporary
    // file's name does not grow with it.
    const std::string longest(255, 'n');
    const RunResult created = join({"p", longest});
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.exitStatus, 0);
    writeFile(dir / longest, "old");
    const RunResult replaced = join({"--force", "p", longest});
    EXPECT_EQ(replaced.err, "");
    EXPECT_EQ(replaced.exitStatus, 0);
    EXPECT_EQ(readFile(dir / longest), container);
    EXPECT_EQ(othersThanPieces(), std::vector<std::string>{longest});
}

TEST_F(JoinOutputTest, DashWritesTheContainerToStandardOutput) {
    const RunResult result = join({"p", "-"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, container);
    EXPECT_TRUE(othersThanPieces().empty());

    RunOptions full;
    full.output = StandardOutput::kDevFull;
    const RunResult failed = join({"p", "-"}, full);
    EXPECT_EQ(failed.err, "vantok-join: cannot write to standard output\n");
    EXPECT_EQ(failed.exitStatus, 1);
}

TEST_F(JoinOutputTest, PieceIsReadToItsEndWhateverSizeItReports) {
    // A /proc file reports size 0 and holds the process's name.
    fs::remove(dir / "p.003");
    fs::create_symlink("/proc/self/comm", dir / "p.003");
    ASSERT_EQ(join({"p", "out.bin"}).exitStatus, 0);
    const std::string joined = readFile(dir / "out.bin").value();
    const std::string name = "vantok-join\n";
    EXPECT_EQ(joined.size(), container.size() + name.size() - slice(container, 3).size());
    const std::size_t start =
        slice(container, 0).size() + slice(container, 1).size() + slice(container, 2).size();
    EXPECT_EQ(joined.substr(start, name.size()), name);
}

}  // namespace
}  // namespace vantok::testing
