// vantok.exe under the tests' own launcher, on real files in a temporary
// folder. The suite runs once with the wide file calls and once with the
// ANSI calls (a prefix that reports Windows 98).
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/container.h"
#include "support/files.h"
#include "support/pieces.h"
#include "win32/command_fixture.h"
#include "win32/launch.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// A run without operands is a success and prints no usage text on either stream.
TEST_F(Win32CommandTest, NoArgumentWritesNothing) {
    const Launched result = run("vantok");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0U);
}

// The quotes belong to the command line and not to the name, and the pieces take the name without
// its extension: "my file.000" and so on.
TEST_F(Win32CommandTest, CutsAQuotedNameWithASpace) {
    const std::string container = writeContainer("my file.bin");
    const Launched result = run("vantok \"my file.bin\"");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0U);
    expectPieces("my file", container);
}

// The first word is dropped even when it is quoted, holds spaces and backslashes and names another
// program. A tab followed by a space then counts as one gap, so a.bin is the only operand.
TEST_F(Win32CommandTest, TypedProgramNameIsSkippedWhateverItSays) {
    const std::string container = writeContainer("a.bin");
    const Launched result = run("\"C:\\some where\\not vantok.exe\"\t a.bin");
    EXPECT_EQ(result.out, "");
    expectPieces("a", container);
}

TEST_F(Win32CommandTest, LinesEndInCrLfInARedirectedFile) {
    // 48 bytes is the room that 24 two-byte ends take, and a file of just that length still counts
    // as too short.
    writeFile(dir / "short.bin", std::string(48, 'x'));
    const Launched result = run("vantok missing.bin short.bin");
    // The missing file does not stop the run: the second operand gets its own line, and the exit
    // code stays 0.
    EXPECT_EQ(result.out, "catch missing.bin: " + systemText(ERROR_FILE_NOT_FOUND) +
                              "\r\nlength too short!\r\n");
    // If the system had no text for the error, the comparison above would pass without showing
    // that vantok prints one.
    EXPECT_FALSE(systemText(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_EQ(result.exitCode, 0U);
}

TEST_F(Win32CommandTest, SplitsTheCommandLineItself) {
    // Each name is missing, so the "catch" lines show how the line was split.
    const Launched result = run("vantok \"a b\" c\\\\\\\"d \"\" e\\\\\"f g\" *.none");
    // Three backslashes and a quote give one backslash and a literal quote; two backslashes and a
    // quote give one backslash and open a quoted part, which keeps the space in "f g". The bare
    // pair of quotes is an empty operand, and the wildcard stays as typed.
    const std::string names[] = {"a b", "c\\\"d", "", "e\\f g", "*.none"};
    std::size_t at = 0;
    for (const std::string& name : names) {
        const std::string expected = "catch " + name + ": ";
        // Only the start of the line is compared, as the error text after the name may differ from
        // one name to the next.
        ASSERT_EQ(result.out.compare(at, expected.size(), expected), 0)
            << "expected " << expected << " at " << at << " in " << result.out;
        at = result.out.find("\r\n", at);
        ASSERT_NE(at, std::string::npos);
        at += 2;
    }
    // Nothing may follow the fifth line, so an operand split in two would be noticed.
    EXPECT_EQ(at, result.out.size());
    EXPECT_EQ(result.exitCode, 0U);
}

TEST_F(Win32CommandTest, WildcardFindsASizeButTheReadOpensTheNameLiterally) {
    writeContainer("sample.bin");
    // The two error codes tell the two steps apart. s*.bin matches sample.bin when the size is
    // looked up and fails only at the open, where an asterisk is not valid in a name; none*.bin
    // matches nothing and fails as not found.
    const Launched result = run("vantok s*.bin none*.bin");
    EXPECT_EQ(result.out, "catch s*.bin: " + systemText(ERROR_INVALID_NAME) + "\r\n" +
                              "catch none*.bin: " + systemText(ERROR_FILE_NOT_FOUND) + "\r\n");
    EXPECT_FALSE(fs::exists(dir / "s.000"));
}

// A directory gets the same line as a file that is too short, and not an error from opening it.
TEST_F(Win32CommandTest, DirectoryEntryRecordsNoSize) {
    fs::create_directory(dir / "folder.d");
    EXPECT_EQ(run("vantok folder.d").out, "length too short!\r\n");
}

TEST_F(Win32CommandTest, CutsALongFileWhosePiecesLieInItsFirst400Bytes) {
    // 70,000 is more than a 16-bit offset can express, so the length of the file must not be
    // squeezed into the type of the ends.
    const std::string container = makeContainer(risingEnds(400), 70000);
    writeFile(dir / "long.bin", container);
    const Launched result = run("vantok long.bin");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0U);
    expectPieces("long", container);
}

TEST_F(Win32CommandTest, PiecesUpToTheLastReachableByteAreCutAsInTheWholeFile) {
    // 200,000 bytes each: the last piece ends at 65,535, the furthest an
    // offset reaches; in edge.bin it is empty and starts there as well.
    const std::string reach = makeContainer(risingEnds(65535), 200000);
    writeFile(dir / "reach.bin", reach);
    std::array<std::uint16_t, 24> ends = risingEnds(65535);
    // ends[22] is where piece 22 ends and piece 23 starts. With ends[23] at 65,535 as well, piece
    // 23 runs from 65,535 to 65,535 and is empty.
    ends[22] = 65535;
    const std::string edge = makeContainer(ends, 200000);
    writeFile(dir / "edge.bin", edge);
    const Launched result = run("vantok reach.bin edge.bin");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0U);
    expectPieces("reach", reach);
    expectPieces("edge", edge);
}

TEST_F(Win32CommandTest, PieceHeldOpenByAnotherProcessCannotBeCreated) {
    const std::string container = writeContainer("held.bin");
    // Another length gives this container other bytes, so its pieces cannot be mistaken for those
    // of held.bin.
    const std::string next = writeContainer("next.bin", 300);
    HANDLE holder =
        CreateFileW((dir / "held.005").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const Launched result = run("vantok held.bin next.bin");
    // Closed before the checks, so that the handle is released even when one of them ends the
    // test.
    CloseHandle(holder);
    EXPECT_EQ(result.out, "catch Cannot open or create file 'held.005'\r\n");
    EXPECT_EQ(result.exitCode, 0U);
    // Pieces 0 to 4 were written before the failure and stay. The failure ends the cut of this
    // file, so there is no piece 6, but the next operand is still cut in full.
    expectPieces("held", container, 0, 5);
    EXPECT_FALSE(fs::exists(dir / "held.006"));
    expectPieces("next", next);
}

TEST_F(Win32CommandTest, InputHeldOpenForWritingIsASharingViolation) {
    writeContainer("busy.bin");
    // OPEN_EXISTING leaves the container's bytes alone. The holder itself shares both reading and
    // writing, so the violation comes from the way vantok opens its input.
    HANDLE holder =
        CreateFileW((dir / "busy.bin").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const Launched result = run("vantok busy.bin");
    CloseHandle(holder);
    EXPECT_EQ(result.out, "catch busy.bin: " + systemText(ERROR_SHARING_VIOLATION) + "\r\n");
    EXPECT_FALSE(fs::exists(dir / "busy.000"));
}

TEST_F(Win32CommandTest, NonAsciiNameTypedOnTheCommandLineOpensThatFile) {
    // The line's bytes are in code page 1252, where e-acute is 0xE9.
    ASSERT_EQ(GetACP(), 1252U);
    // The file is made under its wide name while the command line carries the single byte 0xE9, so
    // the test passes only if that byte is converted through the code page.
    const std::string container = writeContainer(L"\u00E9.bin");
    const Launched result = run("vantok \xE9.bin");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0U);
    expectPieces(L"\u00E9", container);
}

TEST_F(Win32CommandTest, NonAsciiNameIsNotReadAsUtf8) {
    // "\xC3\xA9" in code page 1252 is "A-tilde copyright", two characters;
    // read as UTF-8 the same bytes would be e-acute, another file.
    const std::string wanted = writeContainer(L"\u00C3\u00A9.bin", 400);
    // This is the file that a UTF-8 reading would open. It exists, so such a mistake would cut it
    // and leave pieces under its name instead of failing as not found.
    const std::string other = writeContainer(L"\u00E9.bin", 300);
    const Launched result = run("vantok \xC3\xA9.bin");
    EXPECT_EQ(result.out, "");
    expectPieces(L"\u00C3\u00A9", wanted);
    EXPECT_FALSE(fs::exists(dir / L"\u00E9.000"));
}

TEST_F(Win32CommandTest, MissingNonAsciiNameIsQuotedAsUtf8) {
    // The name goes in as the one byte 0xE9 and comes out as the two bytes 0xC3 0xA9: input is
    // read in the ANSI code page, output is written in UTF-8.
    const Launched result = run("vantok caf\xE9.bin");
    EXPECT_EQ(result.out, "catch caf\xC3\xA9.bin: " + systemText(ERROR_FILE_NOT_FOUND) + "\r\n");
}

TEST_F(Win32CommandTest, NonAsciiNameFromAWideParentOpensThatFile) {
    // On the ANSI calls too, from the parent's wide command line: e-acute
    // is in code page 1252.
    const std::string container = writeContainer(L"\u00E9.bin");
    const Launched result = launchVantokWide(L"vantok \u00E9.bin", dir);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0U);
    expectPieces(L"\u00E9", container);
}

TEST_F(Win32CommandTest, CharacterOutsideTheAnsiCodePage) {
    // Omega is not in code page 1252. The wide calls open the file. The
    // ANSI calls take the parent's wide command line, where the system
    // keeps it, and refuse the name rather than give the system its best
    // fit, O.bin, another file (names_test-win32.cpp has more such names).
    const std::string container = writeContainer(L"\u03A9.bin");
    const std::string other = writeContainer(L"O.bin", 300);
    const Launched result = launchVantokWide(L"vantok \u03A9.bin", dir);
    EXPECT_EQ(result.exitCode, 0U);
    // The expected result depends on which calls the host makes vantok use, so both outcomes are
    // spelled out. The checks after the branch hold for either: O.bin is neither cut nor changed.
    if (ansiHost()) {
        EXPECT_EQ(result.out, "catch Couldn't convert string: " +
                                  systemText(ERROR_NO_UNICODE_TRANSLATION) + "\r\n");
        EXPECT_FALSE(fs::exists(dir / L"\u03A9.000"));
    } else {
        EXPECT_EQ(result.out, "");
        expectPieces(L"\u03A9", container);
    }
    EXPECT_FALSE(fs::exists(dir / L"O.000"));
    EXPECT_EQ(readFile(dir / L"O.bin"), other);
}

// The companion commands, with a non-ASCII name typed in code page 1252 on
// each path.

TEST_F(Win32CommandTest, JoinThenCutGivesBackThePieces) {
    std::vector<std::string> pieces;
    for (std::size_t k = 0; k < 24; ++k) {
        // Piece 0 has 50 bytes, to leave room for the 48 that the join overwrites. The others have
        // k % 5 bytes, so pieces 5, 10, 15 and 20 are empty and the join has to cope with that.
        pieces.push_back(std::string(k == 0 ? 50 : k % 5, static_cast<char>('a' + k)));
    }
    writePieces(dir, L"pi\u00E8ce", pieces);
    // The literal is split after \xE8 because the letters c and e are hex digits and would be read
    // as part of the escape.
    const Launched joined = launchVantok(
        "vantok-join pi\xE8"
        "ce caf\xE9.bin",
        dir, "vantok-join.exe");
    EXPECT_EQ(joined.err, "");
    EXPECT_EQ(joined.exitCode, 0U);
    const std::string container = readFile(dir / L"caf\u00E9.bin").value();
    // The first 48 bytes are copied below, so a shorter container has to stop the test here.
    ASSERT_GE(container.size(), 48U);
    const Launched cut = run("vantok caf\xE9.bin");
    EXPECT_EQ(cut.out, "");
    // The join puts its table of ends over the first 48 bytes of piece 0. The expected piece takes
    // them from the container, so only its last 2 bytes are still those written above.
    pieces[0].replace(0, 48, container.substr(0, 48));
    for (std::size_t k = 0; k < 24; ++k) {
        EXPECT_EQ(readFile(piecePath(dir, L"caf\u00E9", k)), pieces[k]) << k;
    }
}

TEST_F(Win32CommandTest, JoinRefusesAMissingPieceAndWritesNothing) {
    // Unlike vantok, the join reports on standard error and exits with 1.
    const Launched result = launchVantok("vantok-join caf\xE9 out.bin", dir, "vantok-join.exe");
    EXPECT_EQ(result.err,
              "vantok-join: caf\xC3\xA9.000: " + systemText(ERROR_FILE_NOT_FOUND) + "\r\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 1U);
    // An empty folder shows that neither the output nor a temporary file was left behind.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Win32CommandTest, JoinWritesAnOutputNameOf250Characters) {
    // The temporary file beside it has a short name of its own.
    const std::string container = makeContainer(risingEnds(400), 400);
    writeCutPieces(dir, "p", container);
    // File systems commonly allow 255 characters in a name, so a temporary name made by adding
    // more than 5 characters to this one would not fit.
    const std::string output(250, 'o');
    const Launched result = launchVantok("vantok-join p " + output, dir, "vantok-join.exe");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 0U);
    EXPECT_EQ(readFile(dir / output), container);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The call to rfind with position 0 tests for a prefix. The pieces run from p.000 to
        // p.017, as their numbers are hexadecimal.
        EXPECT_TRUE(name == output || name.rfind("p.0", 0) == 0) << name;
    }
    // 24 pieces and the output make 25 entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 25);
}

TEST_F(Win32CommandTest, JoinRefusesADirectoryAsOutputEvenWithForce) {
    writeCutPieces(dir, "p", makeContainer(risingEnds(400), 400));
    fs::create_directory(dir / "out.d");
    // The file inside shows that --force neither empties the directory nor replaces it.
    writeFile(dir / "out.d" / "kept", "kept");
    const Launched result = launchVantok("vantok-join --force p out.d", dir, "vantok-join.exe");
    EXPECT_EQ(result.err, "vantok-join: out.d: not a regular file (a directory)\r\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitCode, 1U);
    EXPECT_EQ(readFile(dir / "out.d" / "kept"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out.d"), fs::directory_iterator()), 1);
    // The 24 pieces and out.d itself: no temporary file remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 25);
}

TEST_F(Win32CommandTest, JoinRefusesADirectoryAsAPiece) {
    writeCutPieces(dir, "p", makeContainer(risingEnds(400), 400));
    // The piece is swapped for a directory of the same name, so the name is found and only its
    // kind is wrong.
    fs::remove(dir / "p.005");
    fs::create_directory(dir / "p.005");
    const Launched result = launchVantok("vantok-join p out.bin", dir, "vantok-join.exe");
    EXPECT_EQ(result.err, "vantok-join: p.005: not a regular file (a directory)\r\n");
    EXPECT_EQ(result.exitCode, 1U);
    EXPECT_FALSE(fs::exists(dir / "out.bin"));
}

TEST_F(Win32CommandTest, ListShowsAFailureAsVantokPrintsIt) {
    const Launched listed = launchVantok("vantok-list --json caf\xE9.bin", dir, "vantok-list.exe");
    // Built once and used for both programs, so the dry run and the real run are held to the same
    // text. They differ in the exit code: the listing gives 1 for a file that fails.
    const std::string line = "catch caf\xC3\xA9.bin: " + systemText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(listed.out, "{\"file\":\"caf\xC3\xA9.bin\",\"outcome\":\"fails\",\"line\":\"" + line +
                              "\",\"pieces\":[]}\r\n");
    EXPECT_EQ(listed.exitCode, 1U);
    EXPECT_EQ(run("vantok caf\xE9.bin").out, line + "\r\n");
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Win32CommandTest, ListShowsTheCutOfANonAsciiName) {
    const std::string container = writeContainer(L"\u00E9t\u00E9.bin", 400);
    const Launched listed = launchVantok("vantok-list \xE9t\xE9.bin", dir, "vantok-list.exe");
    EXPECT_EQ(listed.exitCode, 0U);
    // The listing must begin with this line, as rfind looks at position 0 only.
    EXPECT_EQ(listed.out.rfind("\xC3\xA9t\xC3\xA9.bin: 400 bytes, cut into 24 pieces\r\n", 0), 0U)
        << listed.out;
    // Piece 23 is listed by its decimal number, while its extension is hexadecimal: 23 is 0x17.
    EXPECT_NE(listed.out.find("     23  \xC3\xA9t\xC3\xA9.017"), std::string::npos) << listed.out;
    // Only the input is there, so listing the cut created no piece.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(Win32CommandTest, ListReadsALaterArgumentAsTheEarlierOneLeavesIt) {
    // good.bin's piece 3 is a container of 300 bytes; .\GOOD.003 names that
    // piece in another spelling and case, which on Windows is the same file.
    writeFile(dir / "good.bin", nestedContainer());
    const Launched listed =
        launchVantok("vantok-list --json good.bin .\\GOOD.003", dir, "vantok-list.exe");
    EXPECT_EQ(listed.exitCode, 0U) << listed.out;
    // Skips the first record and its CR LF; the second one describes the later operand. Its size
    // of 300 can come only from the predicted piece, as no such file is on the disk.
    const std::size_t second = listed.out.find("\r\n") + 2;
    EXPECT_EQ(listed.out.substr(second).rfind("{\"file\":\".\\\\GOOD.003\",\"size\":300,"
                                              "\"outcome\":\"cut\"",
                                              0),
              0U)
        << listed.out;
    EXPECT_FALSE(fs::exists(dir / "good.003")) << "the dry run writes nothing";
    const Launched cut = run("vantok good.bin .\\GOOD.003");
    EXPECT_EQ(cut.out, "");
    // The operand begins with a dot, so nothing is left in front of it for the piece names, and
    // the last piece is plain ".017".
    EXPECT_EQ(readFile(dir / ".017"), slice(makeContainer(risingEnds(300), 300), 23));
}

// The names from a file, NUL-separated, are one run as the same operands are.
TEST_F(Win32CommandTest, ListReadsNamesFromAFileAsOneRun) {
    writeContainer("a.bin");
    writeContainer("with space.bin");
    // On the disk a.003 has 400 bytes, while the cut of a.bin would leave it with 3. The two sizes
    // show which one the listing used.
    writeFile(dir / "a.003", makeContainer(risingEnds(400), 400));
    // The length is given because the string would otherwise end at the first NUL: 6 + 15 + 6
    // bytes, each name counted with its NUL, make 27.
    writeFile(dir / "names", std::string("a.bin\0with space.bin\0a.003\0", 27));
    const Launched operands =
        launchVantok("vantok-list --json a.bin \"with space.bin\" a.003", dir, "vantok-list.exe");
    const Launched listed =
        launchVantok("vantok-list --json --files0-from=names", dir, "vantok-list.exe");
    EXPECT_EQ(listed.out, operands.out);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.exitCode, operands.exitCode);
    // a.003 is read as a.bin's piece 3 leaves it, not as it is on the disk.
    EXPECT_NE(listed.out.find("{\"file\":\"a.003\",\"size\":3,"), std::string::npos) << listed.out;
    // A list of names that cannot be read is an error of the command itself, so it goes to
    // standard error and not into a record.
    const Launched gone = launchVantok("vantok-list --files0-from=gone", dir, "vantok-list.exe");
    EXPECT_EQ(gone.err, "vantok-list: gone: " + systemText(ERROR_FILE_NOT_FOUND) + "\r\n");
    EXPECT_EQ(gone.exitCode, 1U);
}

TEST_F(Win32CommandTest, ListPredictsAPieceNameTooLongForTheFileSystem) {
    // The name itself fits the usual limit of 255 characters, but with ".000" it has 257. The
    // input can therefore be read, and the cut fails at its first piece.
    const std::string name(253, 'n');
    writeContainer(name, 400);
    const Launched listed = launchVantok("vantok-list --json " + name, dir, "vantok-list.exe");
    const std::string line = "catch Cannot open or create file '" + name + ".000'";
    EXPECT_NE(listed.out.find("\"line\":\"" + line + "\""), std::string::npos) << listed.out;
    // The real run must print the same line that the listing foretold.
    EXPECT_EQ(run("vantok " + name).out, line + "\r\n");
}

}  // namespace
}  // namespace vantok::testing
