// vantok-join: the built binary on real piece files in a temporary folder,
// with vantok cutting its result back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/join_fixture.h"
#include "support/clean_line.h"
#include "support/file_kinds.h"
#include "support/pieces.h"
#include "support/privileges.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantok::testing {
namespace {

namespace fs = std::filesystem;

// Piece k of a set made for the tests: piece 0 holds a table's worth of
// bytes and more, the others have sizes of their own, some empty.
std::vector<std::string> makePieces(std::size_t lastSize = 31) {
    std::vector<std::string> pieces;
    for (std::size_t k = 0; k < 24; ++k) {
        // Pieces 1 to 22 get (k * 7) % 11 bytes: 7 and 11 share no factor, so eleven pieces in a
        // row take each size from 0 to 10 once, 55 bytes together. Pieces 11 and 22 come out
        // empty, and with the default last size the whole set holds 60 + 55 + 55 + 31 = 201 bytes.
        const std::size_t size = k == 0 ? 60 : k == 23 ? lastSize : (k * 7) % 11;
        std::string piece(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The first letter moves on with k, so a piece cut one byte early or late, or swapped
            // with its neighbour, shows. Piece 3, ten bytes long, is "defghijklm".
            piece[i] = static_cast<char>('a' + (k + i) % 26);
        }
        pieces.push_back(piece);
    }
    return pieces;
}

TEST_F(JoinTest, JoinedContainerCutsBackIntoTheSamePieces) {
    const std::vector<std::string> pieces = makePieces();
    writePieces(dir.path(), "p", pieces);
    const RunResult joined = join({"p", "out.bin"});
    EXPECT_EQ(joined.err, "");
    EXPECT_EQ(joined.exitStatus, 0);
    const std::string container = readFile(dir / "out.bin").value();
    std::size_t total = 0;
    for (const std::string& piece : pieces) {
        total += piece.size();
    }
    // The total is 201 with nothing added: the table takes the place of piece 0's first 48 bytes
    // instead of going in front of them.
    ASSERT_EQ(container.size(), total);
    // Entry k is the size of pieces 0 to k together, little-endian.
    std::size_t end = 0;
    for (std::size_t k = 0; k < 24; ++k) {
        end += pieces[k].size();
        // With sizes 60, 7, 3 and 10 the first four entries are 60, 67, 70 and 80; the last is
        // 201, stored as C9 00. The casts keep a byte such as C9 from turning negative where char
        // is signed.
        EXPECT_EQ(static_cast<unsigned char>(container[2 * k]) +
                      256U * static_cast<unsigned char>(container[2 * k + 1]),
                  end)
            << k;
    }
    EXPECT_EQ(cut({"out.bin"}).out, "");
    for (std::size_t k = 0; k < 24; ++k) {
        // Piece 0 does not come back as it was written: its first 48 bytes are now the table, 24
        // entries of two bytes, and its bytes 48 to 59 survive.
        const std::string expected =
            k == 0 ? container.substr(0, 48) + pieces[0].substr(48) : pieces[k];
        EXPECT_EQ(readFile(dir / ("out" + suffix(k))), expected) << k;
    }
}

TEST_F(JoinTest, EmptyLastPieceIsFollowedByOneZeroByte) {
    std::vector<std::string> pieces = makePieces(0);
    // Piece 0 is now the table's room alone and pieces 22 and 23 are both empty, so they start at
    // 48 + 110 = 158, where the data ends. vantok fails on a piece that starts at the file's
    // length, as the listing tests show for 100 of 100 bytes; one byte more puts 158 inside the
    // file.
    pieces[0].resize(48);
    writePieces(dir.path(), "p", pieces);
    ASSERT_EQ(join({"p", "out.bin"}).exitStatus, 0);
    const std::string container = readFile(dir / "out.bin").value();
    ASSERT_FALSE(container.empty());
    // Piece 21, the last one with bytes in it, ends in a letter, so a final zero can only be the
    // added byte.
    EXPECT_EQ(container.back(), '\0');
    EXPECT_EQ(cut({"out.bin"}).out, "");
    // Suffixes are hexadecimal: .017 is piece 23 and .016 is piece 22. The added byte lies past
    // the end of both and turns up in neither.
    EXPECT_EQ(readFile(dir / "out.017"), "");
    EXPECT_EQ(readFile(dir / "out.016"), pieces[22]);
}

TEST_F(JoinTest, EditedPieceGivesTheContainerANewTable) {
    const std::string original = makeContainer(risingEnds(400), 400);
    writeFile(dir / "orig.bin", original);
    ASSERT_EQ(cut({"orig.bin"}).out, "");
    // orig.000 still begins with the old table at this point. The join has to work the entries out
    // from the piece sizes, or a change in the length of piece 5 would shift the later pieces
    // against their offsets.
    writeFile(dir / "orig.005", "a longer piece than before");
    ASSERT_EQ(join({"--force", "orig", "orig.bin"}).exitStatus, 0);
    ASSERT_EQ(cut({"orig.bin"}).out, "");
    EXPECT_EQ(readFile(dir / "orig.005"), "a longer piece than before");
    EXPECT_EQ(readFile(dir / "orig.006"), slice(original, 6));
    EXPECT_EQ(readFile(dir / "orig.017"), slice(original, 23));
}

TEST_F(JoinTest, OutputMayBeOneOfThePiecesWithForce) {
    const std::vector<std::string> pieces = makePieces();
    writePieces(dir.path(), "p", pieces);
    // Piece 3 is both read and replaced by this run, so its bytes have to be taken in before the
    // output goes over them.
    ASSERT_EQ(join({"--force", "p", "p.003"}).exitStatus, 0);
    // Cutting p.003 uses the base p again, so the container itself is replaced by piece 3. The
    // check of p.017 shows that the last piece still comes out whole.
    EXPECT_EQ(cut({"p.003"}).out, "");
    EXPECT_EQ(readFile(dir / "p.003"), pieces[3]);
    EXPECT_EQ(readFile(dir / "p.017"), pieces[23]);
}

TEST_F(JoinTest, ContainerIsRejoinedUpToTheEndOfItsLastPiece) {
    // The join gives back a container that vantok cuts without a line, up
    // to the end of its last piece; the bytes after it are not in any piece.
    const std::string original = makeContainer(endsWith(400, 23, 380), 400);
    writeFile(dir / "tail.bin", original);
    ASSERT_EQ(cut({"tail.bin"}).out, "");
    ASSERT_EQ(join({"tail", "again.bin"}).exitStatus, 0);
    // The last piece ends at 380, so the 20 bytes from 380 to 399 are dropped. The first 48 bytes
    // match too, because a table worked out from unchanged piece sizes equals the original one.
    EXPECT_EQ(readFile(dir / "again.bin"), original.substr(0, 380));
}

// A refusal: one line on standard error, status 1, and the folder exactly as
// it was, with no temporary file left.
struct Refusal {
    const char* title;
    std::vector<std::string> args;
    std::string err;
    // Runs after the common pieces and old.bin are written and before the folder is recorded, so
    // whatever it makes counts as part of the state to be kept.
    std::function<void(const fs::path&)> setUp;
    // Rows are filled in by position, so one that sets output has to spell out std::nullopt here;
    // rows that stop earlier leave it empty.
    std::optional<rlim_t> fileSizeLimit;
    StandardOutput output = StandardOutput::kCaptured;
};

// Special files are made inside the test's folder, never the machine's own
// (support/file_kinds.h).
void replaceWith(const fs::path& path, const std::function<void(const fs::path&)>& make) {
    // Creating a FIFO, a directory or a link fails on a name that is taken, so the regular piece
    // has to go first.
    fs::remove(path);
    make(path);
}

// GoogleTest finds this through argument-dependent lookup and shows the title for a failing row,
// where it would otherwise print the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.title; }

class JoinRefusal : public JoinTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(JoinRefusal, WritesNothingAndChangesNothing) {
    const Refusal& c = GetParam();
    writePieces(dir.path(), "p", makePieces());
    writeFile(dir / "old.bin", "the old output");
    // A row whose special file needs rights that the test run lacks throws NeedsRoot, and is then
    // skipped instead of failed.
    try {
        c.setUp(dir.path());
    } catch (const NeedsRoot& why) {
        GTEST_SKIP() << why.what();
    }
    // Recorded after setUp and before the run, so the comparison at the end sees the effects of
    // vantok-join alone.
    const auto before = snapshot(dir.path());
    RunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    options.output = c.output;
    const RunResult result = join(c.args, options);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(isOneSafeLine(result.err)) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// The function at the end makes the title the last part of the test's name, so titles have to be
// unique and hold only letters, digits and underscores. Each row starts from a valid set of 201
// bytes, so the refusal comes from its own arguments, setUp or options. In the final row the limit
// of 100 bytes is below those 201, so the write cannot complete, and old.bin has to keep its text.
INSTANTIATE_TEST_SUITE_P(
    Join, JoinRefusal,
    ::testing::Values(
        Refusal{"MissingPiece",
                {"p", "out.bin"},
                "vantok-join: p.005: No such file or directory\n",
                [](const fs::path& dir) { fs::remove(dir / "p.005"); }},
        Refusal{"PieceIsADirectory",
                {"p", "out.bin"},
                "vantok-join: p.007: not a regular file (a directory)\n",
                [](const fs::path& dir) {
                    replaceWith(dir / "p.007", [](const fs::path& p) { fs::create_directory(p); });
                }},
        Refusal{"PieceIsAFifoWithNoWriter",
                {"p", "out.bin"},
                "vantok-join: p.004: not a regular file (a FIFO)\n",
                [](const fs::path& dir) { replaceWith(dir / "p.004", makeFifo); }},
        Refusal{"PieceIsADeviceWithoutEnd",
                {"p", "out.bin"},
                "vantok-join: p.002: not a regular file (a character device)\n",
                [](const fs::path& dir) {
                    replaceWith(dir / "p.002", [](const fs::path& p) { makeDevice(p, 5); });
                }},
        Refusal{"PieceIsASocket",
                {"p", "out.bin"},
                "vantok-join: p.009: not a regular file (a socket)\n",
                [](const fs::path& dir) { replaceWith(dir / "p.009", makeSocket); }},
        Refusal{"PieceIsALinkToAFifo",
                {"p", "out.bin"},
                "vantok-join: p.001: not a regular file (a FIFO)\n",
                [](const fs::path& dir) {
                    // The link is followed before the kind is judged: the message names p.001 but
                    // gives the kind of its target. The target is relative, so it resolves in the
                    // link's own folder.
                    makeFifo(dir / "fifo");
                    replaceWith(dir / "p.001",
                                [](const fs::path& p) { fs::create_symlink("fifo", p); });
                }},
        Refusal{
            "PieceZeroShorterThanTheTable",
            {"p", "out.bin"},
            "vantok-join: piece 0 (p.000) holds 47 bytes, fewer than the 48 of the offset table\n",
            [](const fs::path& dir) { writeFile(dir / "p.000", std::string(47, 'x')); }},
        Refusal{"TotalBeyondSixteenBitOffsets",
                {"p", "out.bin"},
                "vantok-join: the pieces hold more than the 65535 bytes that 16-bit offsets "
                "reach\n",
                [](const fs::path& dir) {
                    // Pieces 0 to 22 hold 60 + 110 = 170 bytes, so the last piece gets 65536 - 170
                    // = 65366 and the total is 65536, one more than the largest offset two bytes
                    // can hold.
                    std::size_t others = 0;
                    for (std::size_t k = 0; k < 23; ++k) {
                        others += readFile(dir / ("p" + suffix(k)))->size();
                    }
                    writeFile(dir / "p.017", std::string(65536 - others, 'z'));
                }},
        Refusal{
            "PieceOfAGibibyteIsReadOnlyToTheExcess",
            {"p", "out.bin"},
            "vantok-join: the pieces hold more than the 65535 bytes that 16-bit offsets "
            "reach\n",
            // Sparse, and read no further than one byte past the total.
            [](const fs::path& dir) { fs::resize_file(dir / "p.005", std::uintmax_t{1} << 30U); },
            std::nullopt},
        Refusal{"OutputExists",
                {"p", "old.bin"},
                "vantok-join: old.bin already exists (--force replaces it)\n",
                [](const fs::path&) {}},
        Refusal{"OutputIsADanglingLink",
                {"--force", "p", "link.bin"},
                "vantok-join: link.bin: not a regular file (a symbolic link to nothing)\n",
                [](const fs::path& dir) { fs::create_symlink("nowhere", dir / "link.bin"); }},
        Refusal{"OutputIsADeviceEvenWithForce",
                {"--force", "p", "null.dev"},
                "vantok-join: null.dev: not a regular file (a character device)\n",
                [](const fs::path& dir) { makeDevice(dir / "null.dev", 3); }},
        Refusal{"OutputIsAFifoEvenWithForce",
                {"--force", "p", "out.fifo"},
                "vantok-join: out.fifo: not a regular file (a FIFO)\n",
                [](const fs::path& dir) { makeFifo(dir / "out.fifo"); }},
        Refusal{"OutputIsALinkToADevice",
                {"--force", "p", "link.bin"},
                "vantok-join: link.bin: not a regular file (a character device)\n",
                [](const fs::path& dir) {
                    // --force lets a regular file be replaced, but here the target's kind decides,
                    // and the message reports it under the link's name.
                    makeDevice(dir / "null.dev", 3);
                    fs::create_symlink("null.dev", dir / "link.bin");
                }},
        Refusal{"OutputIsADirectoryEvenWithForce",
                {"--force", "p", "out.d"},
                "vantok-join: out.d: not a regular file (a directory)\n",
                [](const fs::path& dir) {
                    fs::create_directory(dir / "out.d");
                    writeFile(dir / "out.d" / "keep", "kept");
                }},
        Refusal{"OutputNameIsNotUtf8",
                {"p", "o\xff"},
                "vantok-join: o\\xff: not a valid UTF-8 name\n",
                [](const fs::path&) {}},
        Refusal{"BaseNameIsNotUtf8",
                {"p\xc0", "out.bin"},
                "vantok-join: p\\xc0: not a valid UTF-8 name\n",
                [](const fs::path&) {}},
        Refusal{"StandardOutputIsATerminal",
                {"p", "-"},
                "vantok-join: standard output is a terminal; a container is not written to it\n",
                [](const fs::path&) {},
                std::nullopt,
                StandardOutput::kTerminal},
        Refusal{"OutputFolderMissing",
                {"p", "none/out.bin"},
                "vantok-join: none/out.bin: No such file or directory\n",
                [](const fs::path&) {}},
        // Every name in a message is shown safe for a terminal.
        Refusal{"BaseWithControlsNamesItsMissingPiece",
                {"x\ny\x1B[2J", "out.bin"},
                "vantok-join: x\\ny\\x1b[2J.000: No such file or directory\n",
                [](const fs::path&) {}},
        Refusal{"BaseWithABackslashNamesItsPiece",
                {"b\\n", "out.bin"},
                "vantok-join: b\\\\n.003: not a regular file (a directory)\n",
                [](const fs::path& dir) {
                    // The base is the three characters b, backslash, n. The message doubles the
                    // backslash, which keeps this name apart from b and a real newline, shown with
                    // a single one.
                    writePieces(dir, "b\\n", makePieces());
                    replaceWith(dir / "b\\n.003",
                                [](const fs::path& p) { fs::create_directory(p); });
                }},
        Refusal{"BaseWithATabHasAShortPieceZero",
                {"t\tab", "out.bin"},
                "vantok-join: piece 0 (t\\tab.000) holds 47 bytes, fewer than the 48 of the offset "
                "table\n",
                [](const fs::path& dir) {
                    writePieces(dir, "t\tab", makePieces());
                    writeFile(dir / "t\tab.000", std::string(47, 'x'));
                }},
        Refusal{"OutputWithANewlineExists",
                {"p", "o\nk.bin"},
                "vantok-join: o\\nk.bin already exists (--force replaces it)\n",
                [](const fs::path& dir) { writeFile(dir / "o\nk.bin", "kept"); }},
        Refusal{"OutputWithAC1ControlIsADirectory",
                {"--force", "p", "d\xC2\x9B"},
                "vantok-join: d\\xc2\\x9b: not a regular file (a directory)\n",
                [](const fs::path& dir) { fs::create_directory(dir / "d\xC2\x9B"); }},
        Refusal{"OutputFolderWithAnEscapeMissing",
                {"p", "n\x1B[2Jo/out.bin"},
                "vantok-join: n\\x1b[2Jo/out.bin: No such file or directory\n",
                [](const fs::path&) {}},
        Refusal{"OutputIsEmpty",
                {"p", ""},
                "vantok-join: '': No such file or directory\n",
                [](const fs::path&) {}},
        Refusal{"WriteOfTheNewFileFails",
                {"--force", "p", "old.bin"},
                "vantok-join: old.bin: File too large\n",
                [](const fs::path&) {},
                rlim_t{100}}),
    [](const ::testing::TestParamInfo<Refusal>& row) { return std::string(row.param.title); });

}  // namespace
}  // namespace vantok::testing
