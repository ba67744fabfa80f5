// Where vantok-join's OUTPUT goes and how it gets there: links followed,
// standard output, long names, a file system without the usual calls, and
// a join stopped at every one of its calls. The built binary on real files
// in a temporary folder; failures are staged with strace's fault injection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// 24 small pieces under base in dir, and the container they join into.
std::string writePieceSet(const fs::path& dir, const std::string& base) {
    const std::string container = makeContainer(risingEnds(300), 300);
    for (std::size_t k = 0; k < 24; ++k) {
        writeFile(dir / (base + suffix(k)), slice(container, k));
    }
    return container;
}

struct Call {
    std::string name;
    std::string line;
    std::size_t occurrence = 0;  // 1 for the first call of its name, and so on
};

class JoinOutputTest : public ::testing::Test {
protected:
    void SetUp() override { container = writePieceSet(dir.path(), "p"); }

    RunResult join(const std::vector<std::string>& args, RunOptions options = {}) {
        options.directory = dir.path();
        return runCommand(joinBinary(), args, options);
    }

    // The join under strace with these extra options; the calls it made.
    RunResult traced(const std::vector<std::string>& args, const std::vector<std::string>& extra,
                     std::vector<Call>* calls = nullptr) {
        const std::string log = (traceDir / "trace").string();
        RunOptions options;
        options.wrapper = {"strace", "-qq", "-o", log};
        options.wrapper.insert(options.wrapper.end(), extra.begin(), extra.end());
        const RunResult result = join(args, options);
        if (calls != nullptr) {
            *calls = readCalls(log);
        }
        return result;
    }

    static std::vector<Call> readCalls(const std::string& log) {
        std::ifstream in(log);
        std::vector<Call> calls;
        std::map<std::string, std::size_t> seen;
        const std::regex callLine(R"(^([a-z0-9_]+)\()");
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (std::regex_search(line, match, callLine)) {
                calls.push_back({match[1], line, ++seen[match[1]]});
            }
        }
        return calls;
    }

    // The strace option that makes the open of the unnamed file fail, as on
    // a file system that has none.
    std::string withoutUnnamedFiles(const std::vector<std::string>& args) {
        std::vector<Call> calls;
        traced(args, {"-e", "trace=openat"}, &calls);
        fs::remove(dir / "out.bin");
        for (const Call& call : calls) {
            if (call.line.find("O_TMPFILE") != std::string::npos) {
                return "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(call.occurrence);
            }
        }
        ADD_FAILURE() << "no O_TMPFILE open";
        return "trace=all";
    }

    // The folder's names other than the pieces.
    std::vector<std::string> othersThanPieces() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : snapshot(dir.path())) {
            if (!std::regex_match(name, std::regex(R"(p\.0[0-1][0-9a-f])"))) {
                names.push_back(name);
            }
        }
        return names;
    }

    TempDir dir;
    TempDir traceDir;
    std::string container;
};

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

// Without an atomic no-replace rename (FUSE, NFS) the join links the new
// file in; without hard links either (FAT) it looks, then renames.
struct Fallback {
    const char* title;
    std::vector<std::string> faults;
};

void PrintTo(const Fallback& c, std::ostream* os) { *os << c.title; }

class JoinFallback : public JoinOutputTest, public ::testing::WithParamInterface<Fallback> {};

TEST_P(JoinFallback, NewOutputIsWrittenAndNothingIsLeft) {
    std::vector<std::string> extra = {"-e", withoutUnnamedFiles({"p", "out.bin"})};
    for (const std::string& fault : GetParam().faults) {
        extra.insert(extra.end(), {"-e", fault});
    }
    const RunResult result = traced({"p", "out.bin"}, extra);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "out.bin"), container);
    EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"out.bin"});

    // With --force, an existing output is replaced the same way.
    writeFile(dir / "old.bin", "old");
    std::vector<std::string> extraOld = {"-e", withoutUnnamedFiles({"--force", "p", "old.bin"})};
    writeFile(dir / "old.bin", "old");
    for (const std::string& fault : GetParam().faults) {
        extraOld.insert(extraOld.end(), {"-e", fault});
    }
    const RunResult replaced = traced({"--force", "p", "old.bin"}, extraOld);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    EXPECT_EQ(readFile(dir / "old.bin"), container);
}

INSTANTIATE_TEST_SUITE_P(
    Join, JoinFallback,
    ::testing::Values(Fallback{"NoUnnamedFiles", {}},
                      Fallback{"NoAtomicNoReplaceRename", {"inject=renameat2:error=EINVAL"}},
                      Fallback{"NoRenameat2AtAll", {"inject=renameat2:error=ENOSYS"}},
                      Fallback{"NoHardLinksEither",
                               {"inject=renameat2:error=EINVAL", "inject=linkat:error=EPERM"}}),
    [](const ::testing::TestParamInfo<Fallback>& row) { return std::string(row.param.title); });

TEST_F(JoinOutputTest, NoReplaceStillRefusesAFileThatAppearedAfterTheCheck) {
    // The file appears between the check and the link: the link refuses it.
    std::vector<Call> calls;
    traced({"p", "out.bin"}, {}, &calls);
    fs::remove(dir / "out.bin");
    std::size_t linkat = 0;
    for (const Call& call : calls) {
        if (call.name == "linkat") {
            linkat = call.occurrence;
        }
    }
    ASSERT_EQ(linkat, 1U);
    const RunResult result = traced({"p", "out.bin"}, {"-e", "inject=linkat:error=EEXIST:when=1"});
    EXPECT_EQ(result.err, "vantok-join: out.bin: File exists\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(othersThanPieces().empty());
}

// A FUSE mount (bindfs) has neither unnamed files nor the no-replace
// rename: the join falls back to a named file and a hard link, for real.
class JoinOnFuse : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/dev/fuse")) {
            GTEST_SKIP() << "no /dev/fuse here";
        }
        fs::create_directory(dir / "src");
        fs::create_directory(dir / "mnt");
        RunOptions options;
        options.directory = dir.path();
        const RunResult mounted = runCommand("bindfs", {"--no-allow-other", "src", "mnt"}, options);
        if (mounted.exitStatus != 0) {
            // /dev/fuse is there, but this machine does not let it be mounted.
            GTEST_SKIP() << "bindfs could not mount: " << mounted.err;
        }
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) {
            RunOptions options;
            options.directory = dir.path();
            EXPECT_EQ(runCommand("fusermount3", {"-u", "mnt"}, options).exitStatus, 0);
        }
    }

    TempDir dir;
    bool mounted_ = false;
};

TEST_F(JoinOnFuse, WritesWholeRefusesAnExistingOutputAndLeavesNothing) {
    const fs::path mnt = dir / "mnt";
    const std::string container = writePieceSet(mnt, "p");
    RunOptions options;
    options.directory = mnt;
    const RunResult created = runCommand(joinBinary(), {"p", "out.bin"}, options);
    EXPECT_EQ(created.err, "");
    EXPECT_EQ(created.exitStatus, 0);
    const RunResult refused = runCommand(joinBinary(), {"p", "out.bin"}, options);
    EXPECT_EQ(refused.err, "vantok-join: out.bin already exists (--force replaces it)\n");
    writeFile(mnt / "old.bin", "old");
    const RunResult replaced = runCommand(joinBinary(), {"--force", "p", "old.bin"}, options);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    // Read beneath the mount, past FUSE's caches.
    EXPECT_EQ(readFile(dir / "src" / "out.bin"), container);
    EXPECT_EQ(readFile(dir / "src" / "old.bin"), container);
    EXPECT_EQ(snapshot(dir / "src").size(), 26U) << "the pieces, out.bin and old.bin";
}

// A signal during the fsync of a named temporary file: the file is
// removed, the signal ends the process, and OUTPUT is as it was.
class JoinInterrupted : public JoinOutputTest, public ::testing::WithParamInterface<int> {};

TEST_P(JoinInterrupted, RemovesItsTemporaryFileAndDiesOfTheSignal) {
    writeFile(dir / "old.bin", "old");
    const std::string noUnnamed = withoutUnnamedFiles({"--force", "p", "old.bin"});
    writeFile(dir / "old.bin", "old");
    const std::string signal = "inject=fsync:signal=" + std::to_string(GetParam()) + ":when=1";
    const RunResult result = traced({"--force", "p", "old.bin"}, {"-e", noUnnamed, "-e", signal});
    EXPECT_EQ(result.signal, GetParam());
    EXPECT_EQ(readFile(dir / "old.bin"), "old");
    EXPECT_EQ(othersThanPieces(), std::vector<std::string>{"old.bin"});
}

INSTANTIATE_TEST_SUITE_P(Join, JoinInterrupted, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return std::string(sigabbrev_np(row.param));
                         });

// SIGKILL at each call from the open of OUTPUT's folder on: OUTPUT is the
// old file or the new one, never anything else.
struct Kill {
    const char* title;
    bool replace;
    bool unnamed;
};

void PrintTo(const Kill& c, std::ostream* os) { *os << c.title; }

class JoinKilled : public JoinOutputTest, public ::testing::WithParamInterface<Kill> {};

TEST_P(JoinKilled, AtEveryCallLeavesTheOldFileOrTheNew) {
    if (sanitizedBuild()) {
        GTEST_SKIP() << "the sanitizers' runtime adds calls of its own";
    }
    const Kill& c = GetParam();
    const std::vector<std::string> args = c.replace
                                              ? std::vector<std::string>{"--force", "p", "out.bin"}
                                              : std::vector<std::string>{"p", "out.bin"};
    const auto reset = [&] {
        for (const std::string& name : othersThanPieces()) {
            fs::remove_all(dir / name);
        }
        if (c.replace) {
            writeFile(dir / "out.bin", "old");
        }
    };
    reset();
    std::vector<std::string> base;
    if (!c.unnamed) {
        base = {"-e", withoutUnnamedFiles(args)};
        reset();
    }
    std::vector<Call> calls;
    traced(args, base, &calls);
    std::size_t first = 0;
    while (first < calls.size() && calls[first].line.find("O_DIRECTORY") == std::string::npos) {
        ++first;
    }
    ASSERT_LT(first, calls.size());
    std::size_t kills = 0;
    for (std::size_t i = first; i < calls.size(); ++i) {
        const Call& call = calls[i];
        if (call.name == "exit_group") {
            continue;
        }
        reset();
        std::vector<std::string> extra = base;
        extra.insert(extra.end(), {"-e", "inject=" + call.name + ":signal=SIGKILL:when=" +
                                             std::to_string(call.occurrence)});
        const RunResult result = traced(args, extra);
        ++kills;
        const std::optional<std::string> output = readFile(dir / "out.bin");
        if (result.signal != SIGKILL) {
            EXPECT_EQ(output, container) << call.line;
            continue;
        }
        if (c.replace) {
            EXPECT_TRUE(output == "old" || output == container) << call.line;
        } else {
            EXPECT_TRUE(!output || output == container) << call.line;
        }
        std::vector<std::string> left = othersThanPieces();
        std::erase(left, "out.bin");
        // A named temporary file is left only by SIGKILL, which no handler
        // sees; an unnamed one has a name only between the link that gives
        // it one and the rename that replaces OUTPUT with it.
        if (c.unnamed && !(c.replace && call.name == "renameat")) {
            EXPECT_TRUE(left.empty()) << call.line;
        }
        for (const std::string& name : left) {
            EXPECT_TRUE(name.starts_with(".vantok-")) << name << " after " << call.line;
        }
    }
    EXPECT_GE(kills, 5U);
}

INSTANTIATE_TEST_SUITE_P(Join, JoinKilled,
                         ::testing::Values(Kill{"NewOutputUnnamedFile", false, true},
                                           Kill{"ReplacedOutputUnnamedFile", true, true},
                                           Kill{"NewOutputNamedFile", false, false},
                                           Kill{"ReplacedOutputNamedFile", true, false}),
                         [](const ::testing::TestParamInfo<Kill>& row) {
                             return std::string(row.param.title);
                         });

}  // namespace
}  // namespace vantok::testing
