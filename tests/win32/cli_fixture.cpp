/*
 * Gives a test an empty folder of its own, puts containers in it and compares the pieces cut from
 * them with the matching slices of the container's bytes. SetUp has to run first, since the other
 * members work through the path it stores in dir. The free functions turn paths, folder entries
 * and listing text into values that a test can compare.
 */
#include "win32/cli_fixture.h"

#include <windows.h>

#include "support/container.h"
#include "support/files.h"
#include "support/pieces.h"

namespace vantok::testing {

namespace fs = std::filesystem;

void Win32CliTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two runs of the same test apart. A folder left under the same name is
    // cleared first.
    dir = fs::temp_directory_path() /
          ("vantok-" + std::string(info->name()) + "-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(literalPath(dir));
    fs::create_directories(dir);
}

void Win32CliTest::TearDown() {
    // With an error code the removal reports failure without throwing, so it cannot fail a
    // finished test.
    std::error_code ignored;
    fs::remove_all(literalPath(dir), ignored);
}

std::string Win32CliTest::writeContainer(const fs::path& name, std::size_t length) {
    const std::string bytes = makeContainer(risingEnds(length), length);
    writeFile(dir / name, bytes);
    return bytes;
}

void Win32CliTest::expectPieces(const fs::path& base, const std::string& container,
                                std::size_t first, std::size_t last) {
    // last is exclusive: 0 and 5 check pieces 0 to 4.
    for (std::size_t k = first; k < last; ++k) {
        const fs::path piece = piecePath(dir, base, k);
        ASSERT_TRUE(fs::exists(piece)) << piece.string();
        EXPECT_EQ(readFile(piece), slice(container, k)) << piece.string();
    }
}

fs::path literalPath(const fs::path& path) {
    // The system takes such a path as it is: with backslashes only.
    return L"\\\\?\\" + fs::absolute(path).make_preferred().wstring();
}

std::set<std::wstring> entryNames(const fs::path& folder) {
    std::set<std::wstring> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().wstring());
    }
    return names;
}

std::string predictedLines(const std::string& listing) {
    const std::string marker = "\r\n  vantok prints: ";
    std::string lines;
    for (std::size_t at = listing.find(marker); at != std::string::npos;
         at = listing.find(marker, at)) {
        at += marker.size();
        const std::size_t end = listing.find("\r\n", at);
        // The 2 keeps the line's own CR LF; a last line without one is taken to the end of the
        // text.
        lines += listing.substr(at, end == std::string::npos ? end : end + 2 - at);
    }
    return lines;
}

}  // namespace vantok::testing
