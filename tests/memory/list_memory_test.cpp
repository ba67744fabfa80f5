// vantok-list against vantok on the in-memory host, for what real files
// cannot stage: a file that shrinks between the size query and the read.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "library/listing.h"
#include "support/container.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

namespace vantok {
namespace {

TEST(ListMemoryTest, TableCutShortByTheReadAgreesWithTheCut) {
    MemoryHost host;
    // The size query says 100 bytes; the read gives 7, which end inside
    // entry 3: pieces 0 to 2 are cut (all empty), then entry 3 cannot be read.
    host.putFile("shrunk.bin", std::string(7, '\0'), 100);
    const Listing listing = listContainer(host, "shrunk.bin");
    EXPECT_EQ(listing.outcome, Listing::Outcome::kFails);
    EXPECT_EQ(listing.line, "catch ArrayBoundsError vantok(23)");
    EXPECT_EQ(listing.reportedSize, 100U);
    EXPECT_EQ(listing.writtenCount(), 3U);
    EXPECT_EQ(listing.entries.size(), 3U);
    EXPECT_EQ(listing.failing(), nullptr);
    const std::vector<std::string> files = {"shrunk.bin"};
    EXPECT_EQ(listingText(listing, files).front(), "shrunk.bin: 100 bytes, fails at piece 3");

    const std::vector<std::string> args = {"vantok", "shrunk.bin"};
    Console console(host);
    runArguments(host, console, args);
    console.flushOutput();
    EXPECT_EQ(host.standardOutput(), *listing.line + "\n");
    EXPECT_EQ(host.files().size(), 4U);
    EXPECT_EQ(host.files().count("shrunk.002"), 1U);
    EXPECT_EQ(host.files().count("shrunk.003"), 0U);
}

// Files of one base that stop at different pieces: each piece of the last
// file names the latest earlier file that created that piece, however far
// the files between them got.
TEST(ListMemoryTest, EachPieceNamesTheLatestFileThatCreatedIt) {
    MemoryHost host;
    const auto failingAt = [](std::size_t k) {
        return testing::makeContainer(testing::endsWith(400, k, 10), 400);
    };
    host.putFile("a.bin", failingAt(4));  // creates pieces 0 to 4
    host.putFile("a.x", failingAt(1));    // 0 and 1
    host.putFile("a.y", failingAt(1));    // 0 and 1 again
    host.putFile("a.z", testing::makeContainer(testing::risingEnds(400), 400));
    const std::vector<std::string> files = {"a.bin", "a.x", "a.y", "a.z"};
    ListingRun run(host, files);
    std::vector<Listing> listings;
    while (!run.done()) {
        listings.push_back(run.next());
    }
    ASSERT_EQ(listings.size(), 4U);
    EXPECT_EQ(listings[1].pieces[0].overwrites, 0U);
    EXPECT_EQ(listings[2].pieces[1].overwrites, 1U);
    const std::vector<PieceListing>& last = listings[3].pieces;
    const std::optional<std::size_t> expected[] = {2, 2, 0, 0, 0, std::nullopt};
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        EXPECT_EQ(last[k].overwrites, expected[k]) << "piece " << k;
    }
    EXPECT_EQ(listings[3].overwrittenNames().size(), 5U);
}

}  // namespace
}  // namespace vantok
