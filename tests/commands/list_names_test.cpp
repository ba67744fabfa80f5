// vantok-list's names from a list (--files0-from): one run as the same
// operands are, empty names named by their place, and the list the only
// source of names. The built binary on real files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/list_fixture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// --files0-from makes the names one run, as the same names given as
// operands: a file that an earlier one's pieces overwrite is seen, from a
// list file and from standard input alike.
TEST_F(ListTest, NamesFromAFileAreOneRunAsOperandsAre) {
    const std::vector<std::string> names = {"a.bin",     "a.dat",         "sub dir/x.bin", "a.003",
                                            "-dash.bin", "new\nline.bin", "a.000"};
    for (const std::string& name : names) {
        fs::create_directories((dir / name).parent_path());
        writeContainer(name, 400);
    }
    std::string nameList;
    for (const std::string& name : names) {
        nameList += name + '\0';
    }
    writeFile(dir / "names", nameList);
    std::vector<std::string> operands = {"--json", "--"};
    operands.insert(operands.end(), names.begin(), names.end());
    const RunResult expected = list(operands);
    ASSERT_NE(expected.out.find("\"overwrites\""), std::string::npos);
    RunOptions fromNames;
    fromNames.input = dir / "names";
    for (const char* from : {"--files0-from=names", "--files0-from=-"}) {
        const RunResult result = list({"--json", from}, fromNames);
        EXPECT_EQ(result.out, expected.out) << from;
        EXPECT_EQ(result.err, "") << from;
        EXPECT_EQ(result.exitStatus, expected.exitStatus) << from;
    }
}

TEST_F(ListTest, ZeroLengthNameInAListIsNamedByItsPlace) {
    writeContainer("a.bin", 400);
    writeFile(dir / "names", std::string("\0a.bin\0\0a.bin", 13));
    const RunResult result = list({"--json", "--files0-from", "names"});
    EXPECT_EQ(result.err,
              "vantok-list: names:1: invalid zero-length file name\n"
              "vantok-list: names:3: invalid zero-length file name\n");
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2);
    EXPECT_EQ(result.exitStatus, 1);
}

TEST_F(ListTest, ListOfNamesIsTheOnlySourceOfNames) {
    writeFile(dir / "names", std::string("a.bin\0", 6));
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {{"--files0-from=names", "x\ny.bin"},
         "vantok-list: extra operand 'x\\ny.bin': file operands cannot be combined with "
         "--files0-from (see 'vantok-list --help')\n",
         2},
        {{"--json", "--files0-from"},
         "vantok-list: option '--files0-from' requires an argument (see 'vantok-list --help')\n",
         2},
        {{"--json"}, "vantok-list: missing operand (see 'vantok-list --help')\n", 2},
        {{"--files0-from=gone"}, "vantok-list: gone: No such file or directory\n", 1},
    };
    for (const Case& c : cases) {
        const RunResult result = list(c.args);
        EXPECT_EQ(result.err, c.err) << c.err;
        EXPECT_EQ(result.out, "") << c.err;
        EXPECT_EQ(result.exitStatus, c.status) << c.err;
    }
}

}  // namespace
}  // namespace vantok::testing
