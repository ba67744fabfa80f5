// The extraction of the pieces, in-process on the system's host: the
// bounds checks that stop it, and what they leave behind.
#include "core/cut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/piece_files.h"
#include "support/captured_stream.h"
#include "support/files.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace vantok {
namespace {

using testing::boundsTag;
using testing::CurrentDirectory;
using testing::systemHost;
using testing::TempDir;

TEST(ExtractTest, TableCutShortByTheDataIsTag23) {
    const TempDir dir;
    const CurrentDirectory inDir(dir.path());
    // Data that ends inside entry 3: pieces 0 to 2 are cut (all empty here),
    // then entry 3 cannot be read.
    const std::vector<std::byte> data(7, std::byte{0});
    EXPECT_EQ(boundsTag([&] {
                  std::size_t filled = 0;
                  PieceFiles files(systemHost(), filled);
                  extractPieces("short.bin", data, files);
              }),
              23U);
    EXPECT_EQ(testing::readFile(dir / "short.002"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "short.003"));
    const std::vector<std::byte> none;
    EXPECT_EQ(boundsTag([&] {
                  std::size_t filled = 0;
                  PieceFiles files(systemHost(), filled);
                  extractPieces("none.bin", none, files);
              }),
              23U);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.000"));
}

TEST(ExtractTest, EmptyArgumentIsTag20) {
    const std::vector<std::byte> data(100, std::byte{0});
    EXPECT_EQ(boundsTag([&] {
                  std::size_t filled = 0;
                  PieceFiles files(systemHost(), filled);
                  extractPieces("", data, files);
              }),
              20U);
}

}  // namespace
}  // namespace vantok
