// vantok-list against vantok on the in-memory host, for what real files
// cannot stage: a file that shrinks between the size query and the read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/listing.h"
#include "vantok/vantok.h"
#include "core/console.h"
#include "host/memory/memory_host.h"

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
    EXPECT_EQ(runArguments(host, console, args), 0);
    console.flushOutput();
    EXPECT_EQ(host.standardOutput(), *listing.line + "\n");
    EXPECT_EQ(host.files().size(), 4U);
    EXPECT_EQ(host.files().count("shrunk.002"), 1U);
    EXPECT_EQ(host.files().count("shrunk.003"), 0U);
}

}  // namespace
}  // namespace vantok
