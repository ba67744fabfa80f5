// The companion commands' GNU conventions, on the built binaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/clean_line.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

// Runs the list and join binaries with one command line per row and checks status, output and
// error text. Each run gets a fresh empty folder, which must still be empty afterwards, whether
// the command succeeded or failed. Rows cover help, version, rejected options and operands,
// abbreviated options and the double dash. A separate test looks for one sentence in the join
// help, which the rows compare only by its first line.
struct Convention {
    const char* title;
    std::string binary;
    std::vector<std::string> args;
    // In the rows below, 0 is for help and version, 1 for a file that cannot be handled, and 2 for
    // a command line that is refused.
    int status;
    // Only the beginning of the output, so that long help texts need not be copied here. Left
    // empty, it means that the output must be empty, not that it goes unchecked.
    std::string outStart;
    // Compared whole, unlike outStart; empty means that nothing may be written to standard error.
    std::string err;
};

// Lets GoogleTest show a failing row by its title and not as a dump of the struct's bytes.
void PrintTo(const Convention& c, std::ostream* os) { *os << c.title; }

class CompanionConventions : public ::testing::TestWithParam<Convention> {};

TEST_P(CompanionConventions, Hold) {
    const Convention& c = GetParam();
    // Nothing is put in this folder, so names such as "p" and "nope.bin" are missing on purpose,
    // and the check at the end can demand an empty folder.
    const TempDir dir;
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(c.binary, c.args, options);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.out.substr(0, c.outStart.size()), c.outStart);
    // Every text begins with an empty prefix, so the comparison above proves nothing for such rows
    // and this one is needed.
    if (c.outStart.empty()) {
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(result.err, c.err);
    // The exact comparison covers the row as written; this also holds the expected text itself to
    // the one-line rule, so a row cannot enshrine a message with raw control characters.
    if (!c.err.empty()) {
        EXPECT_TRUE(isOneSafeLine(result.err)) << result.err;
    }
    // A refused command line, or a join whose first piece is missing, must not leave an output
    // file behind.
    EXPECT_TRUE(snapshot(dir.path()).empty());
}

// The help names every form of OUTPUT that the manual does, - among them.
TEST(CompanionHelp, JoinNamesStandardOutputAsOutput) {
    const TempDir dir;
    RunOptions options;
    options.directory = dir.path();
    const RunResult result = runCommand(joinBinary(), {"--help"}, options);
    EXPECT_EQ(result.exitStatus, 0);
    // Searches for the sentence anywhere in the help, so the text around it may change, but a line
    // break inside it would fail the test.
    EXPECT_NE(result.out.find("with OUTPUT -, the container goes to standard output"),
              std::string::npos)
        << result.out;
}

// Control and invisible characters in an argument must come back escaped: a newline as \n, the
// escape byte as \x1b, and a zero-width space as its three bytes \xe2\x80\x8b. A short option is
// quoted as a whole character, so C2 9B is shown as two escapes together. An abbreviation works
// when it fits one option: "--js" gives JSON output and "--vers" the version. After "--", even
// "--help" is a file name, hence status 1 and a JSON line for a missing file. VANTOK_VERSION must
// be a string literal, since it is joined to its neighbours at compile time.
INSTANTIATE_TEST_SUITE_P(
    Companion, CompanionConventions,
    ::testing::Values(
        Convention{
            "ListHelp", listBinary(), {"--help"}, 0, "Usage: vantok-list [--json] FILE...\n", ""},
        Convention{"JoinHelp",
                   joinBinary(),
                   {"--help"},
                   0,
                   "Usage: vantok-join [--force] BASE OUTPUT\n",
                   ""},
        Convention{"ListVersion",
                   listBinary(),
                   {"--version"},
                   0,
                   "vantok-list (vantok) " VANTOK_VERSION "\n",
                   ""},
        Convention{"JoinVersion",
                   joinBinary(),
                   {"--version"},
                   0,
                   "vantok-join (vantok) " VANTOK_VERSION "\n",
                   ""},
        Convention{"ListUnknownOption",
                   listBinary(),
                   {"--jsn", "a.bin"},
                   2,
                   "",
                   "vantok-list: unrecognized option '--jsn' (see 'vantok-list --help')\n"},
        Convention{"ListUnknownOptionWithATerminalSequence",
                   listBinary(),
                   {"--js\x1B]0;t\a", "a.bin"},
                   2,
                   "",
                   "vantok-list: unrecognized option '--js\\x1b]0;t\\x07' (see 'vantok-list "
                   "--help')\n"},
        Convention{"ListOptionOfOnlyAValue",
                   listBinary(),
                   {"--=x", "a.bin"},
                   2,
                   "",
                   "vantok-list: unrecognized option '--=x' (see 'vantok-list --help')\n"},
        Convention{"ListNoFile",
                   listBinary(),
                   {},
                   2,
                   "",
                   "vantok-list: missing operand (see 'vantok-list --help')\n"},
        Convention{"JoinOneName",
                   joinBinary(),
                   {"p"},
                   2,
                   "",
                   "vantok-join: missing operand (see 'vantok-join --help')\n"},
        Convention{"JoinThreeNames",
                   joinBinary(),
                   {"p", "q", "r"},
                   2,
                   "",
                   "vantok-join: extra operand 'r' (see 'vantok-join --help')\n"},
        Convention{"JoinExtraOperandWithControls",
                   joinBinary(),
                   {"p", "q", "x\ny\x1B[2J"},
                   2,
                   "",
                   "vantok-join: extra operand 'x\\ny\\x1b[2J' (see 'vantok-join --help')\n"},
        Convention{"JoinShortOptionIsAC1Control",
                   joinBinary(),
                   {"-\xC2\x9B", "p", "q"},
                   2,
                   "",
                   "vantok-join: invalid option -- '\\xc2\\x9b' (see 'vantok-join --help')\n"},
        Convention{"JoinShortOptionIsARightToLeftOverride",
                   joinBinary(),
                   {"-\xE2\x80\xAE", "p", "q"},
                   2,
                   "",
                   "vantok-join: invalid option -- '\\xe2\\x80\\xae' (see 'vantok-join --help')\n"},
        Convention{
            "ListExtraOperandWithAZeroWidthSpace",
            listBinary(),
            {"--files0-from=x", "a\xE2\x80\x8B"},
            2,
            "",
            "vantok-list: extra operand 'a\\xe2\\x80\\x8b': file operands cannot be combined "
            "with --files0-from (see 'vantok-list --help')\n"},
        Convention{"JoinShortOption",
                   joinBinary(),
                   {"-f", "p", "q"},
                   2,
                   "",
                   "vantok-join: invalid option -- 'f' (see 'vantok-join --help')\n"},
        Convention{"ListAbbreviatedOption",
                   listBinary(),
                   {"--js", "nope.bin"},
                   1,
                   "{\"file\":\"nope.bin\",",
                   ""},
        Convention{"JoinAbbreviatedOptions",
                   joinBinary(),
                   {"--f", "p", "q"},
                   1,
                   "",
                   "vantok-join: p.000: No such file or directory\n"},
        Convention{"JoinAbbreviatedVersion",
                   joinBinary(),
                   {"--vers"},
                   0,
                   "vantok-join (vantok) " VANTOK_VERSION "\n",
                   ""},
        Convention{
            "DoubleDashEndsTheOptions",
            listBinary(),
            {"--json", "--", "--help"},
            1,
            "{\"file\":\"--help\",\"outcome\":\"fails\",\"line\":\"catch --help: No such file or "
            "directory\",\"pieces\":[]}\n",
            ""}),
    [](const ::testing::TestParamInfo<Convention>& row) { return std::string(row.param.title); });

}  // namespace
}  // namespace vantok::testing
