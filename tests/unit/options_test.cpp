// The companion commands' GNU-style option reading, as a pure function.
#include "commands/options.h"

#include <gtest/gtest.h>

namespace vantok {
namespace {

using Request = ParsedArguments::Request;

// Fields left out of a row expect no operands, no --json and no error, so the help row that starts
// with "a" also checks that an operand already read is not returned.
struct Case {
    std::vector<std::string> args;
    Request request;
    std::vector<std::string> operands = {};
    bool json = false;
    std::string error = {};
};

// Arguments are settled from left to right: --help before --bogus gives help, --bogus before
// --help gives an error. After "--" everything is an operand, and a lone "-" is one too.
TEST(OptionsTest, ReadsTheGnuWay) {
    const std::vector<Case> cases = {
        {{"a", "b"}, Request::kRun, {"a", "b"}},
        {{"--json", "a"}, Request::kRun, {"a"}, true},
        {{"a", "--json", "b"}, Request::kRun, {"a", "b"}, true},
        {{"--", "--json", "-x"}, Request::kRun, {"--json", "-x"}},
        {{"-", "a"}, Request::kRun, {"-", "a"}},
        {{"a", "--help", "--bogus"}, Request::kHelp},
        {{"--version", "--help"}, Request::kVersion},
        {{"--", "--help"}, Request::kRun, {"--help"}},
        {{"--js", "a"}, Request::kRun, {"a"}, true},
        {{"--h", "--bogus"}, Request::kHelp},
        {{"--ver"}, Request::kVersion},
        {{"--jsonx", "a"}, Request::kUsageError, {}, false, "unrecognized option '--jsonx'"},
        // The argument is quoted whole, and made safe for a terminal.
        {{"--jsonx=1", "a"}, Request::kUsageError, {}, false, "unrecognized option '--jsonx=1'"},
        {{"--=x", "a"}, Request::kUsageError, {}, false, "unrecognized option '--=x'"},
        {{"--js\x1B]0;t\a", "a"},
         Request::kUsageError,
         {},
         false,
         "unrecognized option '--js\\x1b]0;t\\x07'"},
        {{"--x\ny\\", "a"}, Request::kUsageError, {}, false, "unrecognized option '--x\\ny\\\\'"},
        {{"--ver=1"},
         Request::kUsageError,
         {},
         false,
         "option '--version' doesn't allow an argument"},
        {{"--force", "a"}, Request::kUsageError, {}, false, "unrecognized option '--force'"},
        {{"--json=yes", "a"},
         Request::kUsageError,
         {},
         false,
         "option '--json' doesn't allow an argument"},
        {{"--help=me"},
         Request::kUsageError,
         {},
         false,
         "option '--help' doesn't allow an argument"},
        {{"-j", "a"}, Request::kUsageError, {}, false, "invalid option -- 'j'"},
        {{"-\n", "a"}, Request::kUsageError, {}, false, "invalid option -- '\\n'"},
        {{"-\xC2\x9B", "a"}, Request::kUsageError, {}, false, "invalid option -- '\\xc2\\x9b'"},
        {{"-\xC3\xA9x", "a"}, Request::kUsageError, {}, false, "invalid option -- '\xC3\xA9'"},
        {{"-\xFFx", "a"}, Request::kUsageError, {}, false, "invalid option -- '\\xff'"},
        {{"--bogus", "--help"}, Request::kUsageError, {}, false, "unrecognized option '--bogus'"},
        {{"--json"}, Request::kUsageError, {}, false, "missing operand"},
        {{}, Request::kUsageError, {}, false, "missing operand"},
    };
    // The help and version options are recognized without being listed here.
    const std::vector<std::string_view> known = {"json"};
    for (const Case& c : cases) {
        // One to three operands are allowed. Too few is an error only for a run: --ver alone is
        // accepted, --json alone is a missing operand.
        const ParsedArguments parsed = parseArguments(c.args, known, 1, 3);
        const std::string title = ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.request, c.request) << title;
        EXPECT_EQ(parsed.operands, c.operands) << title;
        // On a usage error this is false even if --json was read, as in the row that holds nothing
        // else.
        EXPECT_EQ(parsed.has("json"), c.json) << title;
        EXPECT_EQ(parsed.error, c.error) << title;
    }
}

// Abbreviations are matched against the built-in names together with the known ones: --ver means
// --version in the table above, but is ambiguous here because verbose is known.
TEST(OptionsTest, AmbiguousAbbreviationNamesTheCandidates) {
    const std::vector<std::string_view> known = {"json", "jump", "verbose"};
    const std::vector<std::string> ambiguous = {"--j", "a"};
    const ParsedArguments parsed = parseArguments(ambiguous, known, 1, 1);
    EXPECT_EQ(parsed.request, Request::kUsageError);
    EXPECT_EQ(parsed.error, "option '--j' is ambiguous; possibilities: '--json' '--jump'");
    const std::vector<std::string> versionOrVerbose = {"--ver"};
    EXPECT_EQ(parseArguments(versionOrVerbose, known, 0, 1).error,
              "option '--ver' is ambiguous; possibilities: '--version' '--verbose'");
    // Ambiguity is reported ahead of the unwanted value, and the message quotes the argument with
    // that value, escaped.
    const std::vector<std::string> withValue = {"--j=\x1B[2J"};
    EXPECT_EQ(parseArguments(withValue, known, 0, 1).error,
              "option '--j=\\x1b[2J' is ambiguous; possibilities: '--json' '--jump'");
    // A full name wins over the longer names it begins.
    const std::vector<std::string> exact = {"--json", "a"};
    // Both json and jsonl begin with the given text, so prefix matching alone would call it
    // ambiguous.
    EXPECT_TRUE(
        parseArguments(exact, std::vector<std::string_view>{"json", "jsonl"}, 1, 1).has("json"));
}

TEST(OptionsTest, OptionWithAValueTakesItJoinedOrNext) {
    // A trailing "=" marks an option that takes a value; lookups and messages use the name without
    // it.
    const std::vector<std::string_view> known = {"json", "files0-from="};
    // The following argument is taken whatever it looks like, so --json there is a value and not
    // an option. Of two values the last one stays, b over a, and an empty joined value still
    // counts as given.
    const std::pair<std::vector<std::string>, std::string> given[] = {
        {{"--files0-from=list"}, "list"},
        {{"--files0-from", "-"}, "-"},
        {{"--files0-from", "--json"}, "--json"},
        {{"--f=a", "--files0=b"}, "b"},
        {{"--files0-from="}, ""},
    };
    for (const auto& [args, value] : given) {
        const ParsedArguments parsed = parseArguments(args, known, 0, 0);
        ASSERT_EQ(parsed.request, Request::kRun) << parsed.error;
        // Ends the test when there is no value, since the next line dereferences the pointer.
        ASSERT_NE(parsed.value("files0-from"), nullptr);
        EXPECT_EQ(*parsed.value("files0-from"), value);
        EXPECT_FALSE(parsed.has("json"));
    }
    // The option stands last, so there is no argument left for it to take.
    const std::vector<std::string> missing = {"--json", "--files0-from"};
    EXPECT_EQ(parseArguments(missing, known, 0, 0).error,
              "option '--files0-from' requires an argument");
    const std::vector<std::string> noValue = {"--json=x"};
    EXPECT_EQ(parseArguments(noValue, known, 0, 0).error,
              "option '--json' doesn't allow an argument");
    // An option that takes no value yields null here even when it was given.
    const std::vector<std::string> plain = {"--json", "a"};
    EXPECT_EQ(parseArguments(plain, known, 0, 1).value("json"), nullptr);
}

// With exactly two operands allowed, the third is the one named in the error, and two pass.
TEST(OptionsTest, OperandCountIsChecked) {
    const std::vector<std::string> three = {"a", "b", "c"};
    const ParsedArguments parsed = parseArguments(three, {}, 2, 2);
    EXPECT_EQ(parsed.request, Request::kUsageError);
    EXPECT_EQ(parsed.error, "extra operand 'c'");
    EXPECT_EQ(parseArguments(std::span(three).first(2), {}, 2, 2).request, Request::kRun);
    // Operands are escaped in the message as options are, and an empty one still counts, shown as
    // a bare pair of quotes.
    const std::pair<std::vector<std::string>, std::string> extras[] = {
        {{"a", "b", "x\ny\x1B[2J"}, "extra operand 'x\\ny\\x1b[2J'"},
        {{"a", "b", "c\xC2\x9B\xFF"}, "extra operand 'c\\xc2\\x9b\\xff'"},
        {{"a", "b", ""}, "extra operand ''"},
    };
    for (const auto& [args, error] : extras) {
        EXPECT_EQ(parseArguments(args, {}, 2, 2).error, error) << error;
    }
}

}  // namespace
}  // namespace vantok
