// The Windows end-to-end tests' fixture: a temporary folder of the test's
// own, and the commands run in it under the tests' own launcher.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

#include "win32/launch.h"

namespace vantok::testing {

class Win32CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Removes the folder by its "\\?\" path, which takes every name as it is:
    // a folder named "nul.d" is otherwise the NUL device.
    void TearDown() override;

    std::string writeContainer(const std::filesystem::path& name, std::size_t length = 400);

    void expectPieces(const std::filesystem::path& base, const std::string& container,
                      std::size_t first = 0, std::size_t last = 24);

    Launched run(const std::string& commandLine) { return launchVantok(commandLine, dir); }

    std::filesystem::path dir;
};

// path prefixed with "\\?\", so that the system takes its last component as
// it is, with no device name and no trailing dot or space dropped.
std::filesystem::path literalPath(const std::filesystem::path& path);

// The names of the entries in folder.
std::set<std::wstring> entryNames(const std::filesystem::path& folder);

// The lines that a vantok-list text listing says vantok prints, in order,
// each ended as vantok ends it.
std::string predictedLines(const std::string& listing);

}  // namespace vantok::testing
