/*
 * Runs the commands in a temporary folder and checks what they did against what the dry run
 * foretold. The JSON lines of vantok-list become Predicted records, from which the expected output
 * and the expected piece sizes are worked out. expectPredicted ties these together: it lists
 * first, then cuts in the same folder, and compares the two. runUnix prepares what Windows calls
 * cannot make, and returns only when the shell has finished.
 */
#include "win32/command_fixture.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "support/container.h"
#include "support/files.h"
#include "support/pieces.h"

namespace vantok::testing {

namespace fs = std::filesystem;

void Win32CommandTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("vantok-" + std::string(info->name()) + "-" + std::to_string(GetCurrentProcessId()));
    // A folder left under this name would add entries that tests counting the folder's files do
    // not expect. This removal throws on failure, so a test does not start in a stale folder.
    fs::remove_all(literalPath(dir));
    fs::create_directories(dir);
}

void Win32CommandTest::TearDown() {
    std::error_code ignored;
    fs::remove_all(literalPath(dir), ignored);
}

std::string Win32CommandTest::writeContainer(const fs::path& name, std::size_t length) {
    const std::string bytes = makeContainer(risingEnds(length), length);
    writeFile(dir / name, bytes);
    return bytes;
}

void Win32CommandTest::expectPieces(const fs::path& base, const std::string& container,
                                    std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
        const fs::path piece = piecePath(dir, base, k);
        // A missing piece ends this helper at once, but not the test that called it.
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
        // Stepping past the marker makes the next search start behind it; otherwise the loop would
        // find the same marker for ever.
        at += marker.size();
        const std::size_t end = listing.find("\r\n", at);
        lines += listing.substr(at, end == std::string::npos ? end : end + 2 - at);
    }
    return lines;
}

std::vector<Predicted> predictions(const std::string& out) {
    std::vector<Predicted> files;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find("\r\n", at);
        // Without a final CR LF, end is npos and end - at is still larger than what remains, so
        // substr takes the rest of the text.
        const nlohmann::json record = nlohmann::json::parse(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 2;
        Predicted file;
        if (!record["line"].is_null()) {
            file.line = record["line"];
        }
        // Shared by the written pieces and the failing one, since either may carry an "uncertain"
        // reason.
        const auto note = [&file](const nlohmann::json& piece) {
            if (piece.contains("uncertain")) {
                file.uncertain.emplace_back(piece["name"], piece["uncertain"]);
            }
        };
        for (const nlohmann::json& piece : record["pieces"]) {
            // The size is worked out from the offsets: a piece from 48 to 60 is expected to hold
            // 12 bytes.
            file.written.emplace_back(
                piece["name"], piece["end"].get<std::size_t>() - piece["start"].get<std::size_t>());
            note(piece);
        }
        if (record.contains("failing")) {
            file.failing = record["failing"]["name"];
            note(record["failing"]);
        }
        files.push_back(std::move(file));
    }
    return files;
}

std::string predictedOutput(const std::vector<Predicted>& files) {
    std::string lines;
    for (const Predicted& file : files) {
        lines += file.line.empty() ? "" : file.line + "\r\n";
    }
    return lines;
}

void expectWrittenAsPredicted(const std::vector<Predicted>& files, const fs::path& at) {
    for (const Predicted& file : files) {
        for (const auto& [name, size] : file.written) {
            EXPECT_EQ(readFile(at / fs::u8path(name)).value_or("(none)").size(), size) << name;
        }
        if (!file.failing.empty()) {
            // A piece that is missing differs from an empty one here, so the file must exist.
            EXPECT_EQ(readFile(at / fs::u8path(file.failing)), "") << file.failing;
        }
    }
}

bool PredictedRun::uncertain() const {
    return std::any_of(files.begin(), files.end(),
                       [](const Predicted& file) { return !file.uncertain.empty(); });
}

PredictedRun expectPredicted(const std::string& arguments, const fs::path& at) {
    // Taken before the dry run, so that an entry it creates shows up as a difference.
    const std::set<std::wstring> before = entryNames(at);
    const Launched listed = launchVantok("vantok-list --json " + arguments, at, "vantok-list.exe");
    EXPECT_EQ(entryNames(at), before) << "the dry run writes nothing";
    EXPECT_EQ(listed.err, "");
    // The members are initialized in order, so the listing is parsed before vantok runs and
    // changes the folder.
    PredictedRun run{predictions(listed.out), launchVantok("vantok " + arguments, at)};
    if (!run.uncertain()) {
        EXPECT_EQ(run.cut.out, predictedOutput(run.files)) << listed.out;
        expectWrittenAsPredicted(run.files, at);
    }
    return run;
}

void runUnix(const std::string& command, const fs::path& at) {
    // Wine starts a Unix program without waiting for it: the command marks
    // its end with a file of its own, which this waits for and removes.
    const fs::path done = at / "unix-done";
    // The && means that the mark appears only if the command succeeds. The command stands inside
    // double quotes, so it must not contain any itself.
    std::wstring line =
        L"Z:\\bin\\sh -c \"" + fs::path(command + " && : >unix-done").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, which is why line is a mutable string.
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               at.c_str(), &startup, &process))
        << GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Polls for at most 3000 times 10 ms, about 30 seconds. A command that failed leaves no mark,
    // so it waits the full time and then fails the assertion below.
    for (int wait = 0; wait < 3000 && !fs::exists(done); ++wait) {
        Sleep(10);
    }
    ASSERT_TRUE(fs::remove(done)) << command;
}

}  // namespace vantok::testing
