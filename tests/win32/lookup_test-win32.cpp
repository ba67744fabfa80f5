// vantok-list.exe foresees what vantok.exe does where a name finds a file
// by another way than its spelling: links, full and "\\?\" paths, searches
// with wildcards; and pieces that the system refuses to create. Each row
// runs the dry run, then vantok, in a folder of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "support/container.h"
#include "support/files.h"
#include "win32/command_fixture.h"
#include "win32/launch.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// What a row makes before the run, in its folder.
using Preparation = std::function<void(const fs::path&)>;

void hardLink(const fs::path& at, const wchar_t* name, const wchar_t* target) {
    ASSERT_TRUE(CreateHardLinkW((at / name).c_str(), (at / target).c_str(), nullptr));
}

std::wstring windowsPath(const fs::path& at) { return fs::absolute(at).make_preferred().wstring(); }

std::string narrow(const std::wstring& text) { return fs::path(text).string(); }

// Empties a row's folder with Unix calls, which remove whatever the row
// made: a link that loops, a FIFO, a folder of mode 555, a path longer
// than MAX_PATH.
void emptyFolder(const fs::path& at) { runUnix("chmod -R u+w . && rm -rf ./*", at); }

// The second argument is x.bin's piece 3, 14 bytes once x.bin is cut: too
// short, however it is named. The dry run must read it as that piece.
TEST_F(Win32CommandTest, ListReadsAPieceByWhateverNameFindsIt) {
    struct Case {
        const char* what;
        Preparation setup;
        std::function<std::string(const fs::path&)> second;
    };
    const auto existing = [](const fs::path& at) {
        writeFile(at / "x.003", makeContainer(risingEnds(300), 300));
    };
    const Case cases[] = {
        {"a \\\\?\\ path", [](const fs::path&) {},
         [](const fs::path& at) { return narrow(L"\\\\?\\" + windowsPath(at) + L"\\x.003"); }},
        {"a \\\\?\\ path to a file there before", existing,
         [](const fs::path& at) { return narrow(L"\\\\?\\" + windowsPath(at) + L"\\X.003"); }},
        {"a hard link",
         [&](const fs::path& at) {
             existing(at);
             hardLink(at, L"h.003", L"x.003");
         },
         [](const fs::path&) { return std::string("h.003"); }},
        {"a symbolic link",
         [&](const fs::path& at) {
             existing(at);
             runUnix("ln -s x.003 s.003", at);
         },
         [](const fs::path&) { return std::string("s.003"); }},
        {"a folder reached through a link", [](const fs::path& at) { runUnix("ln -s . dl", at); },
         [](const fs::path&) { return std::string("dl\\x.003"); }},
        {"a folder link to a file there before",
         [&](const fs::path& at) {
             existing(at);
             runUnix("ln -s . dl", at);
         },
         [](const fs::path&) { return std::string("dl/X.003"); }},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directory(at);
        writeContainer(at.filename() / "x.bin");
        c.setup(at);
        const PredictedRun run = expectPredicted("x.bin \"" + c.second(at) + "\"", at);
        EXPECT_EQ(run.cut.out, "length too short!\r\n");
        ASSERT_EQ(run.files.size(), 2U);
        EXPECT_EQ(run.files[0].written.size(), 24U);
        emptyFolder(at);
    }
}

// The size query searches: it takes the size of the first entry that the
// name finds, a piece written moments before included. The read then
// opens the name as it is, which fails: only a size of 48 or less, too
// short to cut, gets past it.
TEST_F(Win32CommandTest, ListFindsWhatASearchFindsAtThatPointOfTheRun) {
    struct Case {
        const char* what;
        Preparation setup;
        std::string arguments;
        std::string out;
    };
    const std::string invalid = "catch a.00?: " + systemText(ERROR_INVALID_NAME) + "\r\n";
    const auto make = [](const char* name, std::size_t size) {
        return [=](const fs::path& at) { writeFile(at / name, std::string(size, 'z')); };
    };
    const Case cases[] = {
        {"a piece the run wrote", [](const fs::path&) {}, "a.bin a.00?", "length too short!\r\n"},
        {"a piece the run wrote before a later file", make("a.00z", 400), "a.bin a.00?",
         "length too short!\r\n"},
        {"a file that sorts first", make("a.00!", 400), "a.bin a.00?", invalid},
        {"nothing the run wrote", make("a.00z", 400), "a.00?", invalid},
        {"a piece overwritten", make("a.000", 400), "a.bin a.00?", "length too short!\r\n"},
        {"nothing found", [](const fs::path&) {}, "b.00?",
         "catch b.00?: " + systemText(ERROR_FILE_NOT_FOUND) + "\r\n"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directory(at);
        // Piece 0 is 48 bytes.
        writeFile(at / "a.bin", makeContainer(endsWith(400, 0, 48), 400));
        c.setup(at);
        EXPECT_EQ(expectPredicted(c.arguments, at).cut.out, c.out);
    }
}

// x.bin's piece k cannot be created: vantok stops there and goes on with
// next.bin. A row that the dry run cannot foresee says why, and the listing
// marks the piece uncertain.
TEST_F(Win32CommandTest, ListForeseesAPieceThatCannotBeWritten) {
    struct Case {
        const char* what;
        Preparation setup;
        std::string input;
        std::string out;  // vantok's line for the input, when sure
        // Why the dry run cannot tell, if it cannot: the piece it marks.
        std::string uncertain;
    };
    const auto cannot = [](const std::string& piece) {
        return "catch Cannot open or create file '" + piece + "'\r\n";
    };
    const auto unix = [](const char* command) {
        return [=](const fs::path& at) { runUnix(command, at); };
    };
    const std::string longFolder(200, 'f');
    const std::string longBase = longFolder + "/" + std::string(56, 'n');
    // 126 and 125 e-acute: 252 and 250 bytes of UTF-8, one byte each in
    // code page 1252, in which the command line is typed.
    std::string accents;
    for (int i = 0; i < 126; ++i) {
        accents += "\xC3\xA9";
    }
    const Case cases[] = {
        {"a FIFO", unix("mkfifo x.005"), "x.bin", cannot("x.005"), ""},
        {"a loop of links", unix("ln -s x.006 x.006"), "x.bin", cannot("x.006"), ""},
        // Wine shows no dangling link: the piece is created where it
        // leads, as the dry run, which sees nothing there, predicts.
        {"a dangling link", unix("ln -s gone.003 x.003"), "x.bin", "", ""},
        {"a \\\\.\\ name, whose base is \\\\", [](const fs::path&) {}, "\\\\.\\%DIR%\\x.bin",
         cannot("\\\\.000"), ""},
        // The ANSI calls take no name of MAX_PATH units or more; the wide
        // calls do.
        {"a name past MAX_PATH",
         [&](const fs::path& at) {
             fs::create_directory(at / longFolder);
             fs::copy_file(at / "x.bin", at / longBase);
         },
         longBase, ansiHost() ? cannot(longBase + ".000") : "", ""},
        // Wine keeps names as UTF-8, 255 bytes at most: the container's
        // name, without a dot, fits, its piece's does not.
        {"a piece name of 256 bytes in UTF-8",
         [&](const fs::path& at) { fs::copy_file(at / "x.bin", at / fs::u8path(accents)); },
         std::string(126, '\xE9'), cannot(accents + ".000"), ""},
        {"a piece name of 254 bytes in UTF-8",
         [&](const fs::path& at) {
             fs::copy_file(at / "x.bin", at / fs::u8path(accents.substr(0, 250)));
         },
         std::string(125, '\xE9'), "", ""},
        // Under Wine, root writes a read-only file and into a folder of
        // mode 555; any other Unix user may not. Windows does not show
        // which.
        {"a read-only piece",
         [](const fs::path& at) {
             writeFile(at / "x.004", "old");
             ASSERT_TRUE(SetFileAttributesW((at / "x.004").c_str(), FILE_ATTRIBUTE_READONLY));
         },
         "x.bin", "", "x.004"},
        {"a folder the user may not write",
         [](const fs::path& at) {
             fs::create_directory(at / "d");
             fs::copy_file(at / "x.bin", at / "d" / "x.bin");
             runUnix("chmod 555 d", at);
         },
         "d/x.bin", "", "d/x.000"},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directory(at);
        const std::string container = writeContainer(at.filename() / "x.bin");
        const std::string next = writeContainer(at.filename() / "next.bin", 300);
        c.setup(at);
        std::string input = c.input;
        if (const std::size_t mark = input.find("%DIR%"); mark != std::string::npos) {
            input.replace(mark, 5, narrow(windowsPath(at)));
        }
        const PredictedRun run = expectPredicted("\"" + input + "\" next.bin", at);
        ASSERT_EQ(run.files.size(), 2U);
        EXPECT_EQ(run.files[1].written.size(), 24U);
        if (c.uncertain.empty()) {
            EXPECT_EQ(run.cut.out, c.out);
            EXPECT_TRUE(run.files[0].uncertain.empty());
        } else {
            ASSERT_FALSE(run.files[0].uncertain.empty());
            EXPECT_EQ(run.files[0].uncertain.front().first, c.uncertain);
            EXPECT_NE(run.files[0].uncertain.front().second, "");
            // Written, or refused at that piece.
            EXPECT_TRUE(run.cut.out.empty() || run.cut.out == cannot(c.uncertain)) << run.cut.out;
        }
        emptyFolder(at);
    }
}

}  // namespace
}  // namespace vantok::testing
