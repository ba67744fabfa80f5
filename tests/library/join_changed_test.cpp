// The join against pieces that change while it reads them, as a cut of the
// same base rewrites them: a host that hands every call to another and,
// once a given piece has been read, changes a piece. On the public face
// alone; built for Linux and for Windows, where it runs under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "support/container.h"
#include "support/files.h"
#include "support/in_process.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

namespace {

namespace fs = std::filesystem;
using vantok::testing::makeContainer;
using vantok::testing::risingEnds;
using vantok::testing::slice;

// Hands every call to inner; once the piece trigger has been read, runs
// change, once.
class ChangingHost final : public vantok::Host {
public:
    // inner is kept by reference and must outlive this host. A null change makes a host that only
    // forwards and counts.
    ChangingHost(vantok::Host& inner, std::string trigger, std::function<void()> change)
        : inner_(inner), trigger_(std::move(trigger)), change_(std::move(change)) {}

    std::size_t readRegularFile(const std::string& name, std::span<std::byte> buffer,
                                vantok::FileStamp& stamp) override {
        // The read finishes first, so the caller gets the old bytes and the old stamp, and the
        // change falls between this read and whatever the join does next.
        const std::size_t count = inner_.readRegularFile(name, buffer, stamp);
        if (name == trigger_ && change_) {
            // Emptied before it is called, so reading the trigger again, even from within the
            // change, does not run it twice.
            std::exchange(change_, nullptr)();
        }
        return count;
    }
    vantok::FileStamp stampFile(const std::string& name) override {
        // Counted so that a test can check how often the join goes back to look at its pieces.
        ++stampsAsked;
        return inner_.stampFile(name);
    }

    // From here on the calls are only handed over. An override that did more would make the join
    // fail or pass for a reason other than the changed piece.
    std::uint64_t querySize(const std::string& name) override { return inner_.querySize(name); }
    vantok::FileContents readWhole(const std::string& name, std::size_t limit) override {
        return inner_.readWhole(name, limit);
    }
    vantok::OpenedOutput openOutput(const std::string& name) override {
        return inner_.openOutput(name);
    }
    std::uint32_t writeBlock(vantok::FileHandle handle, const std::byte* data,
                             std::uint32_t count) noexcept override {
        return inner_.writeBlock(handle, data, count);
    }
    void closeHandle(vantok::FileHandle handle) noexcept override { inner_.closeHandle(handle); }
    std::string readToEnd(const std::string& name) override { return inner_.readToEnd(name); }
    vantok::OutputTarget checkOutput(const std::string& name, bool mayReplace) override {
        return inner_.checkOutput(name, mayReplace);
    }
    void writeFileSafely(const std::string& path, std::span<const std::byte> bytes,
                         bool mayReplace) override {
        inner_.writeFileSafely(path, bytes, mayReplace);
    }
    std::unique_ptr<vantok::FileLookup> startLookup() override { return inner_.startLookup(); }
    std::string systemErrorText(std::uint32_t code) override {
        return inner_.systemErrorText(code);
    }
    std::string_view lineEnd() const noexcept override { return inner_.lineEnd(); }
    bool standardOutputIsTerminal() noexcept override { return inner_.standardOutputIsTerminal(); }
    bool writeStandardOutput(std::string_view bytes) noexcept override {
        return inner_.writeStandardOutput(bytes);
    }
    bool writeStandardError(std::string_view bytes) noexcept override {
        return inner_.writeStandardError(bytes);
    }

    std::size_t stampsAsked = 0;

private:
    // Not owned: the in-memory test reads the files straight from the inner host after the join.
    vantok::Host& inner_;
    std::string trigger_;
    std::function<void()> change_;
};

// The join's refusal on host, as vantok-join prints it; empty when it
// joined.
std::string joinRefusal(vantok::Host& host, const std::string& base, const std::string& output) {
    // The console writes to streams of its own, so what the join prints does not mix with the
    // test's output.
    vantok::testing::KeptStreams streams;
    vantok::Console console(streams);
    try {
        // The last argument lets the join replace an existing output. The test on real files
        // depends on it, since its final join writes over the old output.
        vantok::joinFiles(host, console, base, output, true);
    } catch (const vantok::Exception& error) {
        // Only the library's own exception counts as a refusal; another type leaves this function
        // and fails the test.
        return std::string(error.displayText());
    }
    return "";
}

// Shared by both tests and never altered, so slices of it can put a changed piece back.
const std::string kContainer = makeContainer(risingEnds(300), 300);

// piece's bytes, as long as they were, each byte another.
std::string otherBytes(const std::string& piece) {
    std::string bytes = piece;
    for (char& c : bytes) {
        // XOR with a value other than zero changes every byte: 0x61 becomes 0x34. An empty piece
        // would come back as it was, so a row with sameSize needs a piece that has bytes.
        c = static_cast<char>(c ^ 0x55);
    }
    return bytes;
}

// One row of the table, run by both tests: in memory and on real files.
struct Change {
    const char* title;
    std::size_t readFirst;  // the piece whose read is followed by the change
    std::size_t changed;    // the piece that changes
    bool sameSize;          // rewritten with as many bytes as it had
};

// Lets GoogleTest show the title when a row fails, instead of the bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) { *os << c.title; }

// In each row the changed piece is the trigger or one numbered before it. The first row, for
// instance, appends to piece 2 once piece 5 has been read. In the last row the trigger is the
// final piece, so no later piece's read is left to reveal the change.
const Change kChanges[] = {
    {"EarlierPieceRewrittenWhileALaterOneIsRead", 5, 2, false},
    {"EarlierPieceRewrittenWithAsManyBytes", 5, 2, true},
    {"PieceRewrittenRightAfterItsOwnRead", 7, 7, true},
    {"LastPieceRewrittenRightAfterItsRead", 23, 23, false},
};

class JoinChanged : public ::testing::TestWithParam<Change> {};

// The memory host has no clock or disk to wait for, so the change takes place at once within the
// trigger's read.
TEST_P(JoinChanged, InMemoryIsRefusedAndWritesNothing) {
    const Change& c = GetParam();
    vantok::MemoryHost memory;
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        memory.putFile(vantok::pieceName("d/c", k), slice(kContainer, k));
    }
    const std::string piece = vantok::pieceName("d/c", c.changed);
    // Either every byte differs at the same length, or the old bytes stay and four more follow,
    // which changes the size.
    const std::string bytes = c.sameSize ? otherBytes(slice(kContainer, c.changed))
                                         : slice(kContainer, c.changed) + "more";
    ChangingHost host(memory, vantok::pieceName("d/c", c.readFirst),
                      [&] { memory.putFile(piece, bytes); });
    EXPECT_EQ(joinRefusal(host, "d/c", "d/out.bin"), piece + ": file changed as we read it");
    EXPECT_FALSE(memory.files().contains("d/out.bin"));
    // Shows that the change really ran, without which the refusal would prove little, and that the
    // join left the piece alone.
    EXPECT_EQ(memory.files().at(piece), bytes);

    // Unchanged, the same pieces join, and each is asked for its stamp once.
    ChangingHost steady(memory, "", nullptr);
    // The piece keeps its new bytes here, so it was the change during the reading that was
    // refused, not the contents.
    EXPECT_EQ(joinRefusal(steady, "d/c", "d/out.bin"), "");
    // One stamp a piece: a second round of checks, or a piece left out, would alter the count.
    EXPECT_EQ(steady.stampsAsked, vantok::kPieceCount);
}

TEST_P(JoinChanged, OnTheSystemsFilesIsRefusedAndLeavesTheOldOutput) {
    const Change& c = GetParam();
    std::random_device random;
    // The random number keeps rows and test processes that run at the same time out of each
    // other's folders.
    const fs::path dir =
        fs::temp_directory_path() / ("vantok-join-changed-" + std::to_string(random()));
    fs::create_directories(dir);
    // Clears the folder however the test ends, including by an exception. The error_code form is
    // used because an exception leaving a destructor would end the process.
    const struct Remove {
        fs::path dir;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } remove{dir};
    const std::string base = (dir / "c").string();
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        vantok::testing::writeFile(vantok::pieceName(base, k), slice(kContainer, k));
    }
    // Gives the refused join something to lose: the check further down finds this text only if the
    // output was not touched.
    vantok::testing::writeFile(dir / "out.bin", "the old output");
    const std::string piece = vantok::pieceName(base, c.changed);
    const std::string bytes = c.sameSize ? otherBytes(slice(kContainer, c.changed))
                                         : slice(kContainer, c.changed) + "more";
    ChangingHost host(vantok::testing::systemHost(), vantok::pieceName(base, c.readFirst), [&] {
        // With the length unchanged, the size cannot show the rewrite, so the wait sets the file's
        // times apart. A longer piece differs in size already and needs no wait.
        if (c.sameSize) {
            // Past the coarsest tick a file system's times may have.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        vantok::testing::writeFile(piece, bytes);
    });
    const std::string refusal = joinRefusal(host, base, (dir / "out.bin").string());
    // The expected name goes through displayName because this path comes from the system, unlike
    // the plain d/c names of the in-memory test.
    EXPECT_EQ(refusal, vantok::displayName(piece) + ": file changed as we read it");
    EXPECT_EQ(vantok::testing::readFile(dir / "out.bin"), "the old output");
    std::size_t names = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        ++names;
    }
    // The pieces and out.bin, nothing more: a temporary file left by the refused join would raise
    // the count.
    EXPECT_EQ(names, vantok::kPieceCount + 1) << "a file was left beside the pieces";

    // The same pieces, now steady, join.
    vantok::testing::writeFile(piece, slice(kContainer, c.changed));
    // The original bytes are back in place by now, so the output can be compared with the whole
    // container.
    ChangingHost steady(vantok::testing::systemHost(), "", nullptr);
    EXPECT_EQ(joinRefusal(steady, base, (dir / "out.bin").string()), "");
    EXPECT_EQ(vantok::testing::readFile(dir / "out.bin"), kContainer);
}

INSTANTIATE_TEST_SUITE_P(Join, JoinChanged, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& row) {
                             // The title becomes part of the test's name, so titles must be unique
                             // and hold only letters, digits and underscores.
                             return std::string(row.param.title);
                         });

}  // namespace
