// The hostile-conditions table, one family of rows a file: each function
// gives the rows of one kind of condition.
#pragma once

#include <string>
#include <vector>

#include "hostile/harness.h"

namespace vantok::testing::hostile {

// What vantok prints for a piece it cannot create, before the piece's name.
inline const std::string kCannotCreate = "catch Cannot open or create file ";

std::vector<Row> limitRows();
std::vector<Row> fileKindRows();
std::vector<Row> folderRows();
std::vector<Row> nameRows();
std::vector<Row> pieceOpenRows();
// Each command under each of a range of address-space limits.
std::vector<Row> addressSpaceRows();
// Each command with room for 3 to 6 open files.
std::vector<Row> openFileRows();

}  // namespace vantok::testing::hostile
