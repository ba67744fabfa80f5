// The Windows end-to-end tests' fixture: a temporary folder of the test's
// own, and the commands run in it under the tests' own launcher.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "win32/launch.h"

namespace vantok::testing {

class Win32CommandTest : public ::testing::Test {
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

// What vantok-list --json says vantok does with one file.
struct Predicted {
    std::string line;  // empty when it prints none
    // The pieces it writes in full, each with its size.
    std::vector<std::pair<std::string, std::size_t>> written;
    std::string failing;  // the piece it creates and leaves empty, if any
    // The pieces that may fail where nothing says so, and why.
    std::vector<std::pair<std::string, std::string>> uncertain;
};

// The records of vantok-list --json's output, one a file.
std::vector<Predicted> predictions(const std::string& json);

// The lines they say vantok prints, each ended as vantok ends it.
std::string predictedOutput(const std::vector<Predicted>& files);

// Checks that each piece they say vantok writes in full is in folder at
// with its size, and that the failing piece is there, empty.
void expectWrittenAsPredicted(const std::vector<Predicted>& files, const std::filesystem::path& at);

// Runs vantok-list --json, then vantok, with the same arguments (a command
// line in the ANSI code page) in folder at. Checks that the dry run wrote
// nothing, and, unless a piece is marked uncertain, that vantok printed the
// lines it predicts, wrote each piece it predicts in full with its size
// and left the failing piece empty. Returns the predictions and vantok's
// output.
struct PredictedRun {
    std::vector<Predicted> files;
    Launched cut;
    bool uncertain() const;
};
PredictedRun expectPredicted(const std::string& arguments, const std::filesystem::path& at);

// Runs a Unix shell command (under Wine, which starts Unix programs as
// they are) in folder at, for what Windows calls cannot make there:
// symbolic links, FIFOs, Unix modes. Returns once it is done.
void runUnix(const std::string& command, const std::filesystem::path& at);

}  // namespace vantok::testing
