#include "core/command_line.h"

#include <gtest/gtest.h>

namespace vantok {
namespace {

struct SplitCase {
    std::string line;
    std::vector<std::string> args;
};

TEST(CommandLineTest, SplitsLikeTheWindowsRuntime) {
    const SplitCase cases[] = {
        {"", {}},
        {"vantok", {}},
        {"vantok   ", {}},
        {"vantok a.bin b.bin", {"a.bin", "b.bin"}},
        {"vantok \t a.bin\t\tb.bin  ", {"a.bin", "b.bin"}},
        // The program name ends at the first blank outside quotes.
        {"\"C:\\Program Files\\vantok.exe\" a.bin", {"a.bin"}},
        {"C:\\tools\\vantok.exe a.bin", {"a.bin"}},
        {"\"odd name\"x a", {"a"}},
        // Any byte from 0x01 to 0x20 after the program name is skipped.
        {"vantok \x01\x1f\n a.bin", {"a.bin"}},
        {"vantok a \x01 b", {"a", "\x01", "b"}},
        // Quotes switch quoting and are dropped.
        {"vantok \"my file.bin\"", {"my file.bin"}},
        {"vantok my\" \"file.bin", {"my file.bin"}},
        {"vantok \"\"", {""}},
        {"vantok \"\" \"\"", {"", ""}},
        {"vantok a\"\"b", {"ab"}},
        {"vantok \"unterminated quote", {"unterminated quote"}},
        {"vantok \"\"\"", {""}},
        // Backslashes before a quote: 2n give n and switch quoting,
        // 2n+1 give n and a literal quote.
        {"vantok \\\"a", {"\"a"}},
        {"vantok \\\\\"a b\"", {"\\a b"}},
        {"vantok \\\\\\\"a", {"\\\"a"}},
        {"vantok \\\\\\\\\"a b\"", {"\\\\a b"}},
        {"vantok \"a\\\" b\"", {"a\" b"}},
        // Backslashes elsewhere are literal.
        {"vantok C:\\dir\\a.bin", {"C:\\dir\\a.bin"}},
        {"vantok dir\\\\ x\\", {"dir\\\\", "x\\"}},
        {"vantok \"dir\\\\\" x", {"dir\\", "x"}},
        // Wildcards are kept.
        {"vantok *.bin a?.bin", {"*.bin", "a?.bin"}},
        // UTF-8 passes through: the delimiters are ASCII.
        {"vantok caf\xC3\xA9.bin \"\xE2\x82\xAC x\"", {"caf\xC3\xA9.bin", "\xE2\x82\xAC x"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(splitCommandLine(c.line), c.args) << ::testing::PrintToString(c.line);
    }
}

}  // namespace
}  // namespace vantok
