// Names that Win32 reads its own way: device names, which find the device
// in every folder, the spellings of one file (in another case, with
// trailing dots and spaces), and names that would reach the system as
// others (a character the ANSI code page lacks, an unpaired surrogate).
// vantok.exe, vantok-list.exe and vantok-join.exe under the tests' own
// launcher, in both prefixes. Of the device names only NUL and CON are ever
// given to the system: Wine maps the others to the machine's own ports.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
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

std::wstring wide(const std::string& ascii) { return fs::path(ascii).wstring(); }

// Text in the ANSI code page, as a command line typed there holds it.
std::string ansi(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// vantok stops the file at the piece it cannot create, and goes on with the
// next; vantok-list predicts the line. Each row has a folder of its own.
TEST_F(Win32CommandTest, PieceThatCannotBeCreatedFailsAsTheListPredicts) {
    struct Case {
        std::string folder;   // made as it is, before the run, unless empty
        std::string input;    // the container
        std::string failing;  // the piece that cannot be created
        std::size_t index;    // and its number
    };
    const Case cases[] = {
        {"nul.d", "nul.d/x.bin", "nul.000", 0},
        {"NUL.x", "NUL.x/y.bin", "NUL.000", 0},
        {"Nul .d", "Nul .d/x.bin", "Nul .000", 0},
        {"con.d", "con.d/x.bin", "con.000", 0},
        {"sub/Con.d", "sub/Con.d/x.bin", "sub/Con.000", 0},
        {"d.003", "d.bin", "d.003", 3},
        {"", "nodir/../x.bin", "nodir/.000", 0},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.input);
        const fs::path at = dir / std::to_string(row);
        fs::create_directories(literalPath(at / c.folder));
        const std::string container = makeContainer(risingEnds(400), 400);
        writeFile(at / c.input, container);
        const std::string next = makeContainer(risingEnds(300), 300);
        writeFile(at / "next.bin", next);
        const std::string arguments = " \"" + c.input + "\" next.bin";

        std::set<std::wstring> entries = entryNames(at);
        const Launched listed = launchVantok("vantok-list" + arguments, at, "vantok-list.exe");
        EXPECT_EQ(entryNames(at), entries) << "the dry run writes nothing";
        const PredictedRun run = expectPredicted(arguments.substr(1), at);
        EXPECT_FALSE(run.uncertain());
        const Launched& cut = run.cut;
        EXPECT_EQ(cut.out, "catch Cannot open or create file '" + c.failing + "'\r\n");
        EXPECT_EQ(cut.exitCode, 0U);
        EXPECT_EQ(predictedLines(listed.out), cut.out) << listed.out;
        EXPECT_EQ(listed.exitCode, 1U);

        // Exactly the pieces before the failing one, and the next file's.
        const std::string base = c.input.substr(0, c.input.find('.'));
        for (std::size_t k = 0; k < 24; ++k) {
            EXPECT_EQ(readFile(at / ("next" + suffix(k))), slice(next, k)) << k;
            entries.insert(wide("next" + suffix(k)));
            if (k < c.index) {
                EXPECT_EQ(readFile(at / (base + suffix(k))), slice(container, k)) << k;
                entries.insert(wide(base + suffix(k)));
            }
        }
        EXPECT_EQ(entryNames(at), entries);
    }
}

TEST_F(Win32CommandTest, JoinRefusesADeviceAsOutputEvenWithForce) {
    struct Case {
        std::string operands;  // as typed, after the base
        std::string output;    // as the refusal names it
    };
    const Case cases[] = {
        {"NUL", "NUL"},
        {"--force nul", "nul"},
        {"con", "con"},
        {"--force Con.bin", "Con.bin"},
        {"\"nul .txt\"", "nul .txt"},
        {"sub/NUL.dat", "sub/NUL.dat"},
    };
    writeCutPieces(dir, "p", makeContainer(risingEnds(400), 400));
    fs::create_directory(dir / "sub");
    const std::set<std::wstring> before = entryNames(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands);
        const Launched result = launchVantok("vantok-join p " + c.operands, dir, "vantok-join.exe");
        EXPECT_EQ(result.err,
                  "vantok-join: " + c.output + ": not a regular file (a character device)\r\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.exitCode, 1U);
        EXPECT_EQ(entryNames(dir), before);
        EXPECT_TRUE(fs::is_empty(dir / "sub"));
    }
}

// The second argument names a piece of the first in another spelling. A
// container of that name exists before the run, but vantok reads it only
// after the first file's piece has replaced it: 48 bytes or fewer, too
// short to cut. The listing must say so, as vantok does.
TEST_F(Win32CommandTest, ListReadsAPieceUnderAnySpellingOfItsName) {
    struct Case {
        std::wstring container;  // cut first
        std::wstring existing;   // the piece's file before the run
        std::wstring arguments;
        bool ansiCodePage;  // whether the ANSI command line holds the names
    };
    const Case cases[] = {
        {L"a.bin", L"A.000", L"a.bin A.000", true},
        {L"\u00E9.bin", L"\u00C9.003", L"\u00E9.bin \u00C9.003", true},
        {L"x.bin", L"x.000", L"x.bin x.000.", true},
        {L"x.bin", L"x.000", L"x.bin \"X.000 . \"", true},
        {L"\u03C9\u0434.bin", L"\u03A9\u0414.005", L"\u03C9\u0434.bin \u03A9\u0414.005", false},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(row);
        if (!c.ansiCodePage && ansiHost()) {
            continue;  // the ANSI calls cannot take these names
        }
        const fs::path at = dir / std::to_string(row);
        fs::create_directory(at);
        writeFile(at / c.container, makeContainer(risingEnds(400), 400));
        writeFile(at / c.existing, makeContainer(risingEnds(300), 300));
        const auto launch = [&](const std::wstring& command, const std::string& exe) {
            const std::wstring line = command + L" " + c.arguments;
            if (c.ansiCodePage) {
                return launchVantok(ansi(line), at, exe);
            }
            return launchVantokWide(line, at, exe);
        };
        const std::set<std::wstring> before = entryNames(at);
        const std::string existing = readFile(at / c.existing).value();
        const Launched listed = launch(L"vantok-list", "vantok-list.exe");
        EXPECT_EQ(entryNames(at), before) << "the dry run writes nothing";
        EXPECT_EQ(readFile(at / c.existing), existing);
        const Launched json = launch(L"vantok-list --json", "vantok-list.exe");
        EXPECT_EQ(entryNames(at), before) << "the dry run writes nothing";
        const Launched cut = launch(L"vantok", "vantok.exe");
        const std::vector<Predicted> predicted = predictions(json.out);
        EXPECT_EQ(predictedOutput(predicted), cut.out) << json.out;
        ASSERT_EQ(predicted.size(), 2U);
        EXPECT_EQ(predicted[0].written.size(), 24U);
        EXPECT_TRUE(predicted[0].uncertain.empty());
        expectWrittenAsPredicted(predicted, at);
        EXPECT_EQ(cut.out, "length too short!\r\n");
        EXPECT_EQ(predictedLines(listed.out), cut.out) << listed.out;
    }
}

// Names that the system would be given as other names: on the ANSI calls a
// character that code page 1252 lacks, which the system replaces by a
// look-alike (best fit) or by "?"; on either kind of call an unpaired
// surrogate, which UTF-8 cannot hold. Each row's decoy is the file the name
// would become, with pieces of its own. A wide parent gives the name; the
// ANSI copy of its command line holds the replacement already.
struct Substitute {
    const char* what;
    std::wstring name;   // as the wide parent gives it
    std::string bytes;   // as a --files0-from list holds it
    std::string shown;   // as the companions show it
    std::wstring decoy;  // the file it would become
    bool everyHost;      // refused on the wide calls too
};

std::wstring unpaired(wchar_t surrogate, const std::wstring& before, const std::wstring& after) {
    return before + surrogate + after;
}

const Substitute kSubstitutes[] = {
    {"a best fit: Omega as O", L"\u03A9.bin", "\xCE\xA9.bin", "\xCE\xA9.bin", L"O.bin", false},
    {"the default character, a wildcard: Zhe as ?", L"\u0416.bin", "\xD0\x96.bin", "\xD0\x96.bin",
     L"x.bin", false},
    {"a best-fit quote, which would change the split", L"\uFF02x.bin\uFF02",
     "\xEF\xBC\x82x.bin\xEF\xBC\x82", "\xEF\xBC\x82x.bin\xEF\xBC\x82", L"x.bin", false},
    {"a best-fit slash, which would change the folder", L"d\u2215x.bin", "d\xE2\x88\x95x.bin",
     "d\xE2\x88\x95x.bin", L"d\\x.bin", false},
    {"an unpaired high surrogate", unpaired(0xD800, L"a", L".bin"), "a\xED\xA0\x80.bin",
     "a\\xed\\xa0\\x80.bin", L"a\uFFFD.bin", true},
    {"an unpaired low surrogate", unpaired(0xDC00, L"", L".bin"), "\xED\xB0\x80.bin",
     "\\xed\\xb0\\x80.bin", L"\uFFFD.bin", true},
};

std::wstring stemOf(const std::wstring& name) { return name.substr(0, name.find(L'.')); }

bool refusedHere(const Substitute& c) { return c.everyHost || ansiHost(); }

// Whether the test can make a file of that name: not with an unpaired
// surrogate.
bool canMake(const Substitute& c) { return !c.everyHost; }

std::string noTranslation() {
    return "Couldn't convert string: " + systemText(ERROR_NO_UNICODE_TRANSLATION);
}

// vantok refuses the name with the conversion error and goes on with the
// next file; vantok-list, from the command line and from a list, foresees
// it. Neither touches the decoy. On the wide calls a character outside the
// code page is the file's own: it is cut.
TEST_F(Win32CommandTest, NameThatWouldReachTheSystemAsAnotherIsRefused) {
    for (std::size_t row = 0; row < std::size(kSubstitutes); ++row) {
        const Substitute& c = kSubstitutes[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directories(at / "d");
        const std::string container = makeContainer(risingEnds(400), 400);
        if (canMake(c)) {
            writeFile(at / c.name, container);
        }
        const std::string decoy = makeContainer(risingEnds(300), 300);
        writeFile(at / c.decoy, decoy);
        const std::string next = makeContainer(risingEnds(320), 320);
        writeFile(at / "next.bin", next);
        writeFile(at / "names", c.bytes + std::string("\0next.bin\0", 10));
        const std::wstring arguments = L" --json " + c.name + L" next.bin";

        std::set<std::wstring> entries = entryNames(at);
        const Launched listed = launchVantokWide(L"vantok-list" + arguments, at, "vantok-list.exe");
        EXPECT_EQ(entryNames(at), entries) << "the dry run writes nothing";
        EXPECT_EQ(listed.err, "");
        const Launched fromList =
            launchVantok("vantok-list --json --files0-from=names", at, "vantok-list.exe");
        EXPECT_EQ(fromList.out, listed.out);
        EXPECT_EQ(fromList.exitCode, listed.exitCode);
        EXPECT_EQ(entryNames(at), entries) << "the dry run writes nothing";
        const Launched cut = launchVantokWide(L"vantok " + c.name + L" next.bin", at);
        EXPECT_EQ(cut.out, predictedOutput(predictions(listed.out))) << listed.out;
        EXPECT_EQ(cut.exitCode, 0U);

        const std::wstring stem = stemOf(c.name);
        for (std::size_t k = 0; k < 24; ++k) {
            EXPECT_EQ(readFile(piecePath(at, "next", k)), slice(next, k)) << k;
            entries.insert(piecePath(at, "next", k).filename().wstring());
            if (!refusedHere(c)) {
                EXPECT_EQ(readFile(piecePath(at, stem, k)), slice(container, k)) << k;
                entries.insert(piecePath(at, stem, k).filename().wstring());
            }
        }
        if (refusedHere(c)) {
            EXPECT_EQ(cut.out, "catch " + noTranslation() + "\r\n");
            EXPECT_EQ(listed.exitCode, 1U);
        } else {
            EXPECT_EQ(cut.out, "");
            EXPECT_EQ(listed.exitCode, 0U);
        }
        EXPECT_EQ(entryNames(at), entries);
        // Nothing in d, where the slash's look-alike would lead, but its decoy.
        EXPECT_EQ(entryNames(at / "d").size(), c.decoy.find(L'\\') != std::wstring::npos ? 1U : 0U);
        EXPECT_EQ(readFile(at / c.decoy), decoy);
    }
}

// vantok-join refuses such a BASE or OUTPUT and writes nothing: the
// conversion error for a character outside the code page, the refusal of a
// name that is not UTF-8 for an unpaired surrogate.
TEST_F(Win32CommandTest, JoinRefusesANameThatWouldReachTheSystemAsAnother) {
    for (std::size_t row = 0; row < std::size(kSubstitutes); ++row) {
        const Substitute& c = kSubstitutes[row];
        SCOPED_TRACE(c.what);
        const fs::path at = dir / std::to_string(row);
        fs::create_directories(at / "d");
        const std::string decoy = makeContainer(risingEnds(300), 300);
        writeFile(at / c.decoy, decoy);
        writeCutPieces(at, stemOf(c.decoy), makeContainer(risingEnds(350), 350));
        const std::string pieces = writeCutPieces(at, "p", makeContainer(risingEnds(400), 400));
        const std::string own = makeContainer(risingEnds(450), 450);
        if (canMake(c)) {
            writeCutPieces(at, stemOf(c.name), own);
        }
        // How vantok-join refuses the name, or its stem.
        const auto refusal = [&c](bool stem) {
            const std::string shown = stem ? c.shown.substr(0, c.shown.find('.')) : c.shown;
            return "vantok-join: " +
                   (c.everyHost ? shown + ": not a valid UTF-8 name" : noTranslation()) + "\r\n";
        };

        // As OUTPUT, replacing whatever is there.
        std::set<std::wstring> entries = entryNames(at);
        const Launched output =
            launchVantokWide(L"vantok-join --force p " + c.name, at, "vantok-join.exe");
        EXPECT_EQ(output.out, "");
        if (refusedHere(c)) {
            EXPECT_EQ(output.err, refusal(false));
            EXPECT_EQ(output.exitCode, 1U);
        } else {
            EXPECT_EQ(output.err, "");
            EXPECT_EQ(output.exitCode, 0U);
            EXPECT_EQ(readFile(at / c.name), pieces);
            entries.insert(c.name);
        }
        EXPECT_EQ(entryNames(at), entries);
        EXPECT_EQ(readFile(at / c.decoy), decoy);

        // As BASE, beside the decoy's own pieces.
        const Launched base =
            launchVantokWide(L"vantok-join " + stemOf(c.name) + L" out.bin", at, "vantok-join.exe");
        EXPECT_EQ(base.out, "");
        if (refusedHere(c)) {
            EXPECT_EQ(base.err, refusal(true));
            EXPECT_EQ(base.exitCode, 1U);
            EXPECT_FALSE(fs::exists(at / "out.bin"));
        } else {
            EXPECT_EQ(base.err, "");
            EXPECT_EQ(readFile(at / "out.bin"), own);
            entries.insert(L"out.bin");
        }
        EXPECT_EQ(entryNames(at), entries);
        EXPECT_EQ(readFile(at / c.decoy), decoy);
    }
}

}  // namespace
}  // namespace vantok::testing
