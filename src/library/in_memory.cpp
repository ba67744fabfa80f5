// The runs in memory: each command's own run, on a host of its own that
// holds the files handed over and keeps what the run writes.
#include <algorithm>
#include <array>
#include <new>

#include "core/piece_name.h"
#include "vantok/memory_host.h"
#include "vantok/vantok.h"

namespace vantok {

namespace {

// A host holding files, under their names; a name given twice is one
// file, the one given first, as two arguments naming one file are.
void putFiles(MemoryHost& host, std::span<const MemoryFile> files) {
    for (const MemoryFile& file : files) {
        if (!host.files().contains(file.name)) {
            host.putFile(file.name, std::string(file.data), file.size);
        }
    }
}

std::vector<std::string> namesOf(std::span<const MemoryFile> files) {
    std::vector<std::string> names(files.size());
    std::transform(files.begin(), files.end(), names.begin(),
                   [](const MemoryFile& file) { return file.name; });
    return names;
}

// Each file's line and the files it wrote, as they hold once it is done.
class KeptOutcomes final : public CutObserver {
public:
    explicit KeptOutcomes(const MemoryHost& host) : host_(host) {}

    Next fileDone(const CutOutcome& outcome) noexcept override {
        try {
            CutInMemory& cut = cuts.emplace_back();
            cut.line = outcome.line;
            const std::vector<std::string>& opened = host_.openedOutputs();
            for (; seen_ < opened.size(); ++seen_) {
                cut.files.emplace_back(opened[seen_], host_.files().at(opened[seen_]));
            }
        } catch (const std::bad_alloc&) {
            short_ = true;
        }
        return Next::kGoOn;
    }

    // Raises OutOfMemoryException when an outcome could not be kept.
    void requireKept() const {
        if (short_) {
            throw OutOfMemoryException();
        }
    }

    std::vector<CutInMemory> cuts;

private:
    const MemoryHost& host_;
    std::size_t seen_ = 0;
    bool short_ = false;
};

}  // namespace

std::vector<Listing> listInMemory(std::span<const MemoryFile> files, std::size_t longestName) {
    MemoryHost host;
    host.limitNameLength(longestName);
    putFiles(host, files);
    const std::vector<std::string> names = namesOf(files);
    ListingRun run(host, names);
    std::vector<Listing> listings;
    while (!run.done()) {
        listings.push_back(run.next());
    }
    return listings;
}

std::string listInMemory(const std::string& name, std::string_view data, std::uint64_t size,
                         std::size_t longestName) {
    const std::array<MemoryFile, 1> files = {MemoryFile{name, data, size}};
    const std::array<std::string, 1> names = {name};
    return listingJson(listInMemory(files, longestName).front(), names);
}

std::vector<CutInMemory> cutInMemory(std::span<const MemoryFile> files, std::size_t longestName) {
    MemoryHost host;
    host.limitNameLength(longestName);
    putFiles(host, files);
    std::vector<std::string> args = {"vantok"};
    const std::vector<std::string> names = namesOf(files);
    args.insert(args.end(), names.begin(), names.end());
    Console console(host);
    KeptOutcomes outcomes(host);
    runArguments(host, console, args, &outcomes);
    outcomes.requireKept();
    return std::move(outcomes.cuts);
}

CutInMemory cutInMemory(const std::string& name, std::string_view data, std::uint64_t size,
                        std::size_t longestName) {
    const std::array<MemoryFile, 1> files = {MemoryFile{name, data, size}};
    return std::move(cutInMemory(files, longestName).front());
}

std::string joinInMemory(const std::string& base,
                         std::span<const std::string_view, kPieceCount> pieces) {
    MemoryHost host;
    for (std::size_t k = 0; k < kPieceCount; ++k) {
        host.putFile(pieceName(base, k), std::string(pieces[k]));
    }
    Console console(host);
    // No piece name ends like this one, so the output is a new file.
    const std::string output = base + ".joined";
    joinFiles(host, console, base, output, false);
    return host.files().at(output);
}

}  // namespace vantok
