// The commands under hostile conditions, one row each: a limit, a kind of
// file in each role, a folder, a name. Every row is run and held to the same
// invariants by runRow (harness.h); a new condition is one more row, in the
// file of its kind (rows.h).
#include <gtest/gtest.h>

#include <vector>

#include "hostile/harness.h"
#include "hostile/rows.h"

namespace vantok::testing::hostile {
namespace {

// The table.
std::vector<Row> rows() {
    std::vector<Row> table;
    for (const std::vector<Row>& family : {limitRows(), fileKindRows(), folderRows(), nameRows(),
                                           pieceOpenRows(), addressSpaceRows(), openFileRows()}) {
        table.insert(table.end(), family.begin(), family.end());
    }
    return table;
}

class HostileTest : public ::testing::TestWithParam<Row> {};

TEST_P(HostileTest, EndsWithItsDocumentedLineAndLosesNothing) { runRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Hostile, HostileTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace vantok::testing::hostile
