// vantok-join.exe replacing, following and writing where Windows makes it
// hard: what a replaced file keeps, a symbolic link as OUTPUT, standard
// output that is NUL or a console, and a folder near MAX_PATH on the ANSI
// calls. Each row has a folder of its own. Symbolic links, Unix modes and
// a console are made with Unix commands, so those rows run under Wine only.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "support/container.h"
#include "support/files.h"
#include "support/pieces.h"
#include "win32/command_fixture.h"
#include "win32/launch.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

bool underWine() {
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

// What a Unix command prints, run in folder at, without its last line end.
std::string unixOutput(const std::string& command, const fs::path& at) {
    runUnix("{ " + command + "; } >unix-out", at);
    std::string out = readFile(at / "unix-out").value_or("");
    fs::remove(at / "unix-out");
    if (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// The Unix mode of the file at name in at, in octal.
std::string unixMode(const fs::path& at, const std::string& name) {
    return unixOutput("stat -L -c %a '" + name + "'", at);
}

// Every name under at, links not followed, as Unix lists them.
std::string unixListing(const fs::path& at) { return unixOutput("find . | sort", at); }

// Removes a row's folder with Unix calls, which remove what Windows calls
// cannot: a link to nothing, which Wine shows as no file, and read-only
// files.
void removeRow(const fs::path& at) {
    runUnix(
        "chmod -R u+w '" + at.filename().string() + "' && rm -rf '" + at.filename().string() + "'",
        at.parent_path());
}

Launched join(const std::string& operands, const fs::path& at) {
    return launchVantok("vantok-join " + operands, at, "vantok-join.exe");
}

// What a row makes before the run, in its folder.
using Preparation = std::function<void(const fs::path&)>;

void setAttributes(const fs::path& file, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), attributes)) << GetLastError();
}

constexpr DWORD kShownAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// --force over out.bin: the new file keeps the old one's attributes and
// permissions, or out.bin is left as it was with one line. Under Wine the
// new file has the mode Wine gives it (644 under umask 022, read-only 444),
// so a replace that would let others do more than before is refused.
TEST_F(Win32CommandTest, JoinForceKeepsWhatTheReplacedFileHad) {
    ASSERT_TRUE(underWine()) << "the rows set and read Unix modes";
    struct Case {
        const char* what;
        Preparation setup;  // on out.bin, which holds "old"
        bool replaced;      // or refused, and out.bin as it was
        DWORD attributes;   // out.bin's afterwards, of kShownAttributes
        const char* mode;   // out.bin's afterwards
    };
    const auto chmod = [](const char* mode) {
        return
            [mode](const fs::path& at) { runUnix(std::string("chmod ") + mode + " out.bin", at); };
    };
    const auto attributes = [](DWORD set) {
        return [set](const fs::path& at) { setAttributes(at / "out.bin", set); };
    };
    const Case cases[] = {
        {"a plain file", [](const fs::path&) {}, true, 0, "644"},
        {"a read-only file", attributes(FILE_ATTRIBUTE_READONLY), true, FILE_ATTRIBUTE_READONLY,
         "444"},
        {"a hidden file", attributes(FILE_ATTRIBUTE_HIDDEN), true, FILE_ATTRIBUTE_HIDDEN, "644"},
        {"a hidden, system, read-only file", attributes(kShownAttributes), true, kShownAttributes,
         "444"},
        {"a private file, mode 600", chmod("600"), false, 0, "600"},
        {"a file only the group may read, mode 640", chmod("640"), false, 0, "640"},
        {"a private read-only file, mode 400", chmod("400"), false, FILE_ATTRIBUTE_READONLY, "400"},
        {"a file everyone may write, mode 666", chmod("666"), true, 0, "644"},
    };
    const std::string container = makeContainer(risingEnds(400), 400);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directory(at);
        writeCutPieces(at, "p", container);
        writeFile(at / "out.bin", "old");
        ASSERT_EQ(unixMode(at, "out.bin"), "644") << "the rows assume umask 022";
        c.setup(at);
        const std::string listing = unixListing(at);
        const Launched result = join("--force p out.bin", at);
        EXPECT_EQ(result.out, "");
        if (c.replaced) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.exitCode, 0U);
            EXPECT_EQ(readFile(at / "out.bin"), container);
        } else {
            EXPECT_EQ(result.err,
                      "vantok-join: out.bin: " + systemText(ERROR_NOT_SUPPORTED) + "\r\n");
            EXPECT_EQ(result.exitCode, 1U);
            EXPECT_EQ(readFile(at / "out.bin"), "old");
        }
        EXPECT_EQ(GetFileAttributesW((at / "out.bin").c_str()) & kShownAttributes, c.attributes);
        EXPECT_EQ(unixMode(at, "out.bin"), c.mode);
        EXPECT_EQ(unixListing(at), listing) << "no temporary file is left";
        removeRow(at);
    }
}

// A replace that fails leaves the old file as it was: held open without
// FILE_SHARE_DELETE, it cannot be moved aside, and a read-only one, whose
// attribute the join clears first, is read-only again.
TEST_F(Win32CommandTest, JoinForceLeavesAFileHeldOpenAsItWas) {
    const std::string container = makeContainer(risingEnds(400), 400);
    for (const DWORD attributes :
         {DWORD{0}, DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}}) {
        SCOPED_TRACE(attributes);
        const fs::path at = dir / std::to_string(attributes);
        fs::create_directory(at);
        writeCutPieces(at, "p", container);
        writeFile(at / "out.bin", "old");
        if (attributes != 0) {
            setAttributes(at / "out.bin", attributes);
        }
        const std::set<std::wstring> before = entryNames(at);
        HANDLE holder =
            CreateFileW((at / "out.bin").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        const Launched result = join("--force p out.bin", at);
        CloseHandle(holder);
        EXPECT_EQ(result.err,
                  "vantok-join: out.bin: " + systemText(ERROR_SHARING_VIOLATION) + "\r\n");
        EXPECT_EQ(result.exitCode, 1U);
        EXPECT_EQ(readFile(at / "out.bin"), "old");
        EXPECT_EQ(GetFileAttributesW((at / "out.bin").c_str()) & kShownAttributes, attributes);
        EXPECT_EQ(entryNames(at), before) << "no temporary file is left";
        SetFileAttributesW((at / "out.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// The new file is a file of its own: another name of the old one, a hard
// link, keeps the old bytes.
TEST_F(Win32CommandTest, JoinForceSplitsAHardLink) {
    const std::string container = writeCutPieces(dir, "p", makeContainer(risingEnds(400), 400));
    writeFile(dir / "out.bin", "old");
    ASSERT_TRUE(CreateHardLinkW((dir / "other.bin").c_str(), (dir / "out.bin").c_str(), nullptr));
    const Launched result = join("--force p out.bin", dir);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0U);
    EXPECT_EQ(readFile(dir / "out.bin"), container);
    EXPECT_EQ(readFile(dir / "other.bin"), "old");
}

// A symbolic link as OUTPUT is followed as on Linux: its target is rebuilt
// where it lives and the link stays; a link to nothing is refused, with
// --force too, and never replaced. Wine shows a link to a file as that
// file and a link to nothing as no file at all.
TEST_F(Win32CommandTest, JoinFollowsASymbolicLinkOutput) {
    ASSERT_TRUE(underWine()) << "the rows make symbolic links with ln -s";
    struct Case {
        const char* what;
        const char* setup;  // a Unix command
        const char* operands;
        const char* err;      // empty when the join succeeds; {t} stands for t.bin's path
        const char* rebuilt;  // the file that holds the container, if any
        const char* link;     // what out.bin still links to, if it is a link
    };
    const Case cases[] = {
        {"a link to a file, --force", "echo old >t.bin && ln -s t.bin out.bin", "--force p out.bin",
         "", "t.bin", "t.bin"},
        {"a link to a file", "echo old >t.bin && ln -s t.bin out.bin", "p out.bin",
         "vantok-join: out.bin already exists (--force replaces it)\r\n", nullptr, "t.bin"},
        {"a chain of links", "echo old >t.bin && ln -s t.bin l.bin && ln -s l.bin out.bin",
         "--force p out.bin", "", "t.bin", "l.bin"},
        {"a link into another folder",
         "mkdir sub && echo old >sub/t.bin && ln -s sub/t.bin out.bin", "--force p out.bin", "",
         "sub/t.bin", "sub/t.bin"},
        {"a file in a linked folder", "mkdir sub && echo old >sub/out.bin && ln -s sub dl",
         "--force p dl/out.bin", "", "sub/out.bin", nullptr},
        {"a link to nothing", "ln -s t.bin out.bin", "p out.bin",
         "vantok-join: out.bin: not a regular file (a symbolic link to nothing)\r\n", nullptr,
         "t.bin"},
        {"a link to nothing, --force", "ln -s t.bin out.bin", "--force p out.bin",
         "vantok-join: out.bin: not a regular file (a symbolic link to nothing)\r\n", nullptr,
         "t.bin"},
        {"a link into a missing folder, --force", "ln -s gone/t.bin out.bin", "--force p out.bin",
         "vantok-join: out.bin: not a regular file (a symbolic link to nothing)\r\n", nullptr,
         "gone/t.bin"},
        {"a link to a folder, --force", "mkdir sub && ln -s sub out.bin", "--force p out.bin",
         "vantok-join: out.bin: not a regular file (a directory)\r\n", nullptr, "sub"},
        {"a link to a private file, --force",
         "echo old >t.bin && chmod 600 t.bin && ln -s t.bin out.bin", "--force p out.bin",
         "vantok-join: {t}: Request not supported.\r\n", nullptr, "t.bin"},
    };
    const std::string container = makeContainer(risingEnds(400), 400);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directory(at);
        writeCutPieces(at, "p", container);
        runUnix(c.setup, at);
        const std::string listing = unixListing(at);
        const Launched result = join(c.operands, at);
        EXPECT_EQ(result.out, "");
        std::string err = c.err;
        if (const std::size_t mark = err.find("{t}"); mark != std::string::npos) {
            // The line names the target by its full path, each backslash
            // doubled as the join shows a name.
            std::string shown;
            for (const char ch : fs::absolute(at / "t.bin").make_preferred().string()) {
                shown += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            }
            err.replace(mark, 3, shown);
        }
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.exitCode, err.empty() ? 0U : 1U);
        if (c.rebuilt != nullptr) {
            EXPECT_EQ(readFile(at / c.rebuilt), container);
        } else if (fs::exists(at / "t.bin")) {
            EXPECT_EQ(readFile(at / "t.bin"), "old\n");
        }
        if (c.link != nullptr) {
            EXPECT_EQ(unixOutput("readlink out.bin || :", at), c.link);
        }
        EXPECT_EQ(unixListing(at), listing) << "the join makes no file and leaves none";
        removeRow(at);
    }
}

// Standard output that is a character device but no console (NUL) takes
// the container; only a console is refused.
TEST_F(Win32CommandTest, JoinWritesToNul) {
    writeCutPieces(dir, "p", makeContainer(risingEnds(400), 400));
    for (const wchar_t* output : {L"NUL", L"nul", L"\\\\.\\NUL"}) {
        SCOPED_TRACE(fs::path(output).string());
        const Launched result = launchVantokTo("vantok-join p -", dir, output, "vantok-join.exe");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0U);
    }
}

// A console is staged with a Unix pseudo-terminal (script), which Wine
// gives a program as its console; standard error goes to a file, and
// script's own input, output and record are files of the test's folder.
TEST_F(Win32CommandTest, JoinRefusesAConsoleAsStandardOutput) {
    ASSERT_TRUE(underWine()) << "the console is a Unix pseudo-terminal";
    using UnixName = char* CDECL(const WCHAR*);
    auto* const unixName = reinterpret_cast<UnixName*>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    ASSERT_NE(unixName, nullptr);
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    char* exe = unixName((fs::path(self).parent_path() / "vantok-join.exe").c_str());
    ASSERT_NE(exe, nullptr);
    const std::string program = exe;
    HeapFree(GetProcessHeap(), 0, exe);
    const std::string container = writeCutPieces(dir, "p", makeContainer(risingEnds(400), 400));
    struct Case {
        const char* what;
        const char* redirection;  // of the join's standard output, in the terminal
        const char* err;
        const char* status;
    };
    const Case cases[] = {
        {"the terminal", "",
         "vantok-join: standard output is a terminal; a container is not written to it\r\n", "1"},
        {"a file", ">out.bin", "", "0"},
        {"a character device made in the folder", ">null", "", "0"},
    };
    runUnix("mknod null c 1 3 && : >empty", dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runUnix("script -qec 'wine " + program + " p - " + c.redirection +
                    " 2>err.txt; echo $? >status.txt' record <empty >shown",
                dir);
        EXPECT_EQ(readFile(dir / "err.txt"), c.err);
        EXPECT_EQ(readFile(dir / "status.txt"), std::string(c.status) + "\n");
    }
    EXPECT_EQ(readFile(dir / "out.bin"), container);
    runUnix("rm null", dir);  // which Windows calls cannot remove
}

// OUTPUT in a folder about 240 characters deep, named by a relative path
// that the ANSI calls (MAX_PATH, 260 with the terminator) just take:
// the temporary files beside it have names no longer than its own.
TEST_F(Win32CommandTest, JoinWritesIntoAFolderNearMaxPath) {
    std::string deep;
    for (int level = 0; level < 5; ++level) {
        deep += (level == 0 ? "" : "\\") + std::string(49, static_cast<char>('a' + level));
    }
    const std::string output = deep + "\\o.bin";
    ASSERT_LE(output.size(), std::size_t{MAX_PATH - 1});
    ASSERT_GT(deep.size() + 1 + std::string(".vantok-1-0.tmp").size(), output.size() + 4);
    struct Case {
        const char* what;
        const char* options;
        Preparation setup;
    };
    const Case cases[] = {
        {"a new file", "", [](const fs::path&) {}},
        {"replacing a file", "--force ", [](const fs::path& file) { writeFile(file, "old"); }},
        {"replacing a read-only file", "--force ",
         [](const fs::path& file) {
             writeFile(file, "old");
             setAttributes(file, FILE_ATTRIBUTE_READONLY);
         }},
    };
    const std::string container = makeContainer(risingEnds(400), 400);
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directories(at / deep);
        writeCutPieces(at, "p", container);
        c.setup(at / output);
        const Launched result = join(std::string(c.options) + "p " + output, at);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0U);
        EXPECT_EQ(readFile(at / output), container);
        std::string unixDeep = deep;
        std::replace(unixDeep.begin(), unixDeep.end(), '\\', '/');
        EXPECT_EQ(unixOutput("ls -A " + unixDeep, at), "o.bin") << "no temporary file is left";
        const DWORD attributes = GetFileAttributesW((at / output).c_str());
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY,
                  row == 2 ? DWORD{FILE_ATTRIBUTE_READONLY} : 0);
        removeRow(at);  // std::filesystem cannot remove a path so long
    }
}

}  // namespace
}  // namespace vantok::testing
