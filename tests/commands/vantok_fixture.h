// The fixture of the tests of vantok on real files: a temporary folder of
// the test's own, vantok run in it, and its containers and pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {

class VantokTest : public ::testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, RunOptions options = {}) {
        options.directory = dir.path();
        return runVantok(args, options);
    }

    // Writes a container of length bytes cut by risingEnds, and returns it.
    std::string writeContainer(const std::string& name, std::size_t length = 400) {
        const std::string bytes = makeContainer(risingEnds(length), length);
        writeFile(dir / name, bytes);
        return bytes;
    }

    // Every piece from first up to (not including) last holds its slice.
    void expectPieces(const std::string& base, const std::string& container, std::size_t first = 0,
                      std::size_t last = 24) {
        for (std::size_t k = first; k < last; ++k) {
            EXPECT_EQ(readFile(dir / (base + suffix(k))), slice(container, k)) << base << suffix(k);
        }
    }

    void expectNoPieces(const std::string& base, std::size_t first = 0) {
        for (std::size_t k = first; k < 24; ++k) {
            EXPECT_FALSE(
                std::filesystem::exists(std::filesystem::symlink_status(dir / (base + suffix(k)))))
                << base << suffix(k);
        }
    }

    TempDir dir;
};

}  // namespace vantok::testing
