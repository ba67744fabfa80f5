// The library called from several threads at once, each with its own host
// and console: every thread writes and prints exactly what the same run
// does alone. Built with ThreadSanitizer too (VANTOK_THREAD_SANITIZE).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/container.h"
#include "support/files.h"
#include "support/in_process.h"
#include "support/temp_dir.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

namespace vantok {
namespace {

using testing::KeptStreams;
using testing::TempDir;

constexpr std::size_t kThreads = 4;
constexpr std::size_t kContainers = 40;

// A folder of containers for one thread: cut ones of several sizes, one
// too short, one whose table runs past its end, one missing, and one that
// the pieces of an earlier one overwrite.
std::vector<std::string> makeWork(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kContainers; ++i) {
        const std::string name = (folder / ("c" + std::to_string(i) + ".bin")).string();
        // Lengths run from 100 for c0 to 100 + 37 * 39 = 1543 for c39.
        const std::size_t length = 100 + 37 * i;
        testing::writeFile(name, testing::makeContainer(testing::risingEnds(length), length));
        names.push_back(name);
    }
    // 48 bytes are just what the table of 24 two-byte ends takes up, with nothing after it.
    testing::writeFile(folder / "short.bin", std::string(48, 'x'));
    names.push_back((folder / "short.bin").string());
    std::array<std::uint16_t, 24> past = testing::risingEnds(300);
    // The last end now lies at 400 in a file of 300 bytes, 100 past what is there.
    past[23] = 400;
    testing::writeFile(folder / "past.bin", testing::makeContainer(past, 300));
    names.push_back((folder / "past.bin").string());
    names.push_back((folder / "missing.bin").string());
    names.push_back((folder / "c1.003").string());
    return names;
}

// Everything the run over names prints, on a host of its own.
struct Results {
    std::string cut;
    std::string listed;
    std::string joined;
};

// The order matters: the listing sees the folder as makeWork left it, the cut then fills it with
// pieces, and the joins come last because they read those pieces.
Results runAll(const std::vector<std::string>& names, const std::filesystem::path& folder) {
    const std::unique_ptr<Host> host = makeSystemHost();
    Results results;
    {
        KeptStreams streams;
        Console console(streams);
        printListings(*host, console, names, true);
        console.flushOutput();
        results.listed = streams.out;
    }
    {
        KeptStreams streams;
        Console console(streams);
        std::vector<std::string> args = {"vantok"};
        args.insert(args.end(), names.begin(), names.end());
        runArguments(*host, console, args);
        console.flushOutput();
        // Both streams are kept, so a stray message on the error stream shows up in the comparison
        // too.
        results.cut = streams.out + streams.err;
    }
    KeptStreams streams;
    Console console(streams);
    for (std::size_t i = 0; i < kContainers; i += 5) {
        const std::string base = (folder / ("c" + std::to_string(i))).string();
        try {
            joinFiles(*host, console, base, base + ".joined", false);
            results.joined += "joined " + std::to_string(i) + "\n";
        } catch (const Exception& error) {
            // A failed join is recorded by its message instead of ending the run, so failures are
            // compared as well.
            results.joined += std::string(error.displayText()) + "\n";
        }
    }
    return results;
}

// What a folder holds, with its own name taken out of every text, so that
// two folders of the same run compare equal.
std::string relative(const std::string& text, const std::filesystem::path& folder) {
    std::string result = text;
    // The slash goes with the folder, so that a path ending in thread0/c1.bin becomes plain
    // c1.bin.
    const std::string prefix = folder.string() + "/";
    // The prefix holds at least the slash, so each erase shortens the text and the loop ends.
    for (std::size_t at = result.find(prefix); at != std::string::npos; at = result.find(prefix)) {
        result.erase(at, prefix.size());
    }
    return result;
}

TEST(ThreadsTest, ThreadsOnTheirOwnHostsDoWhatSerialRunsDo) {
    const TempDir dir;
    const std::vector<std::string> serialNames = makeWork(dir / "serial");
    const Results serial = runAll(serialNames, dir / "serial");
    // If the serial run printed nothing, threads that printed nothing either would pass the
    // comparison below.
    ASSERT_NE(serial.cut, "");

    std::array<std::vector<std::string>, kThreads> names;
    // The folders are filled before the first thread starts, so only the runs themselves overlap.
    for (std::size_t t = 0; t < kThreads; ++t) {
        names[t] = makeWork(dir / ("thread" + std::to_string(t)));
    }
    std::array<Results, kThreads> results;
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads run. The rest is
        // captured by reference and outlives them, and each thread writes only its own element of
        // results, so no lock is needed.
        threads.emplace_back(
            [&, t] { results[t] = runAll(names[t], dir / ("thread" + std::to_string(t))); });
    }
    // Joined before results is read; a std::thread destroyed while still joinable would also end
    // the program.
    for (std::thread& thread : threads) {
        thread.join();
    }

    const auto serialFiles = testing::snapshot(dir / "serial");
    for (std::size_t t = 0; t < kThreads; ++t) {
        const std::filesystem::path folder = dir / ("thread" + std::to_string(t));
        EXPECT_EQ(relative(results[t].listed, folder), relative(serial.listed, dir / "serial"));
        EXPECT_EQ(relative(results[t].cut, folder), relative(serial.cut, dir / "serial"));
        EXPECT_EQ(relative(results[t].joined, folder), relative(serial.joined, dir / "serial"));
        // Compares what the runs left on disk, pieces and joined files included, not just what
        // they printed.
        EXPECT_EQ(testing::snapshot(folder), serialFiles) << folder;
    }
}

TEST(ThreadsTest, InMemoryHostsShareNothing) {
    const std::string container = testing::makeContainer(testing::risingEnds(500), 500);
    std::array<std::string, kThreads> lines;
    std::array<std::size_t, kThreads> files{};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each round starts from a new host and overwrites the last one's results, so the
            // checks below see round 50.
            for (int round = 0; round < 50; ++round) {
                MemoryHost host;
                // The console writes into the host itself, which is why the text is read from
                // standardOutput() after the flush.
                Console console(host);
                host.putFile("m.bin", container);
                host.putFile("short.bin", "x");
                const std::vector<std::string> args = {"vantok", "m.bin", "short.bin", "none.bin"};
                runArguments(host, console, args);
                console.flushOutput();
                lines[t] = host.standardOutput();
                files[t] = host.files().size();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(lines[t], "length too short!\ncatch none.bin: No such file or directory\n");
        // The two files put in and the 24 pieces of m.bin; short.bin and none.bin leave none.
        EXPECT_EQ(files[t], 2U + 24U);
    }
}

}  // namespace
}  // namespace vantok
