// Where vantok-join's OUTPUT goes and how it gets there: links followed,
// the folder flushed, the owner kept, long names, standard output, and
// pieces read to their end. The built binary on real files in a temporary
// folder; failures are staged with strace's fault injection.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/join_fixture.h"
#include "support/privileges.h"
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
    if (!runsAsRoot()) {
        GTEST_SKIP() << "needs root: chown of the old output to another user";
    }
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

// The access control list of path as getfacl prints it, numeric and
// without its header.
std::string accessList(const fs::path& path) {
    const std::string command = "getfacl -cnp '" + path.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    std::array<char, 256> buffer{};
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        text += buffer.data();
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return text;
}

// Another owner and group, an access control list that denies one user
// and grants another, and an attribute of the user's, come with the
// replaced file: nobody is let in who was kept out, and the list's mask
// stays the mask.
TEST_F(JoinOutputTest, ReplacedOutputKeepsItsAccessListAndAttributes) {
    if (!runsAsRoot()) {
        GTEST_SKIP() << "needs root: chown of the old output to another user";
    }
    const std::vector<std::string> args = {"--force", "p", "out.bin"};
    const fs::path out = dir / "out.bin";
    for (const bool unnamed : {true, false}) {
        // Found by a join of its own, which it then removes.
        std::vector<std::string> extra;
        if (!unnamed) {
            extra = {"-e", withoutUnnamedFiles(args)};
        }
        writeFile(out, "old");
        ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
        // Another user's file in another group, which root may give away.
        ASSERT_EQ(::chown(out.c_str(), 1, 2), 0);
        const std::string label = "private";
        if (::setxattr(out.c_str(), "user.label", label.data(), label.size(), 0) != 0 ||
            std::system(("setfacl -m u:65534:---,u:1:r-- '" + out.string() + "'").c_str()) != 0) {
            GTEST_SKIP() << "this file system keeps no access lists or user attributes";
        }
        const std::string before = accessList(out);
        ASSERT_NE(before.find("user:65534:---"), std::string::npos) << before;
        const RunResult result = traced(args, extra);
        EXPECT_EQ(result.err, "") << unnamed;
        EXPECT_EQ(readFile(out), container) << unnamed;
        EXPECT_EQ(accessList(out), before) << unnamed;
        struct stat status {};
        ASSERT_EQ(::stat(out.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 1U) << unnamed;
        EXPECT_EQ(status.st_gid, 2U) << unnamed;
        std::string kept(64, '\0');
        const ssize_t size = ::getxattr(out.c_str(), "user.label", kept.data(), kept.size());
        ASSERT_GE(size, 0) << unnamed;
        kept.resize(static_cast<std::size_t>(size));
        EXPECT_EQ(kept, label) << unnamed;
        EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"out.bin"}) << unnamed;
    }
}

// A user who owns OUTPUT but is not in its group cannot keep the group: the
// new file has the user's group, and neither it nor others get the old
// group's rights.
TEST_F(JoinOutputTest, GroupThatCannotBeKeptGivesItsRightsToNobody) {
    if (!runsAsRoot()) {
        GTEST_SKIP() << "needs root: chown of the old output, and the join run as another user";
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const fs::path out = dir / "out.bin";
    writeFile(out, "old");
    ASSERT_EQ(::chown(out.c_str(), 65534, 0), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0664), 0);
    RunOptions asNobody;
    asNobody.user = 65534;
    const RunResult result = join({"--force", "p", "out.bin"}, asNobody);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(out), container);
    struct stat status {};
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534U);
    EXPECT_EQ(status.st_gid, 65534U);
    EXPECT_EQ(status.st_mode & 07777U, 0600U);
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
