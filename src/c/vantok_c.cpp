// The C interface's runs: each call makes the library's run, as the
// commands make it, and hands back its values as C structs. A result is a
// block that derives from the C struct it hands out and keeps every value
// that struct points into; its _free call deletes the block.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "c/boundary.h"

namespace {

using vantok::c::fail;
using vantok::c::libraryCall;

// The system's error texts (the user's locale), loaded by the first call
// that needs them and only read after that, by every call's host.
std::unique_ptr<vantok::Host> systemHost() {
    // C++ initialises this static once even when threads call at the same time. If loading raises,
    // it stays uninitialised, that call reports the failure through libraryCall, and the next call
    // tries again.
    static const std::shared_ptr<const vantok::SystemErrorTexts> errorTexts =
        vantok::loadSystemErrorTexts();
    return vantok::makeSystemHost(nullptr, errorTexts);
}

// The pointer borrows the optional's own string, so callers pass a member of the result block,
// never a temporary. A text that is present but empty gives "", not NULL.
const char* textOrNull(const std::optional<std::string>& text) noexcept {
    return text ? text->c_str() : nullptr;
}

// There is no default label, so a compiler that warns about unhandled enumerators can point out a
// new one. A value outside the enum comes out as a failure.
vantok_outcome outcomeOf(vantok::Listing::Outcome outcome) noexcept {
    switch (outcome) {
        case vantok::Listing::Outcome::kCut:
            return VANTOK_OUTCOME_CUT;
        case vantok::Listing::Outcome::kTooShort:
            return VANTOK_OUTCOME_TOO_SHORT;
        case vantok::Listing::Outcome::kFails:
            break;
    }
    return VANTOK_OUTCOME_FAILS;
}

vantok_fate fateOf(vantok::PieceListing::Fate fate) noexcept {
    switch (fate) {
        case vantok::PieceListing::Fate::kWritten:
            return VANTOK_FATE_WRITTEN;
        case vantok::PieceListing::Fate::kCreatedEmpty:
            return VANTOK_FATE_CREATED_EMPTY;
        case vantok::PieceListing::Fate::kNotCreated:
            return VANTOK_FATE_NOT_CREATED;
        case vantok::PieceListing::Fate::kNotReached:
            break;
    }
    return VANTOK_FATE_NOT_REACHED;
}

// The count names of names; a null entry is the caller's mistake.
bool namesGiven(const char* const* names, std::size_t count) noexcept {
    // With a count of 0, names is not looked at and may be NULL. Otherwise the array itself is
    // tested before its entries are read.
    return count == 0 ||
           (names != nullptr &&
            std::all_of(names, names + count, [](const char* name) { return name != nullptr; }));
}

// Serves the argument checks that run before libraryCall. It raises nothing, so it needs no try
// block around it.
vantok_status invalid(vantok_error* error, std::string_view what) noexcept {
    return fail(error, VANTOK_INVALID_ARGUMENT, 0, what);
}

// What a whole file in memory gives the library: its first bytes, as many
// as vantok reads, and its size.
vantok::MemoryFile memoryFile(const char* name, const void* data, std::size_t size) {
    // A file longer than the limit gives a view cut to the limit, while the size passed on stays
    // the full one. The view borrows the caller's buffer without copying it, and NULL with size 0
    // makes a valid empty view.
    const std::size_t read = std::min(size, vantok::kContainerReadLimit);
    return {name, std::string_view(static_cast<const char*>(data), read), size};
}

// Console streams that take what a run prints and keep none of it: the
// lines come from the run's values.
class Discarded final : public vantok::ConsoleStreams {
public:
    std::string_view lineEnd() const noexcept override { return "\n"; }
    bool standardOutputIsTerminal() noexcept override { return false; }
    bool writeStandardOutput(std::string_view /*bytes*/) noexcept override { return true; }
    bool writeStandardError(std::string_view /*bytes*/) noexcept override { return true; }
};

// Each file's outcome in a cut, as the run tells it.
class KeptOutcomes final : public vantok::CutObserver {
public:
    // This override is noexcept, so a bad_alloc leaving it would end the program. It is caught and
    // remembered instead, and the run is told to go on with the remaining files. After such a
    // failure the list may have a gap, so requireKept must be called before outcomes is used.
    Next fileDone(const vantok::CutOutcome& outcome) noexcept override {
        try {
            outcomes.push_back(outcome);
        } catch (const std::bad_alloc&) {
            short_ = true;
        }
        return Next::kGoOn;
    }

    // Raises OutOfMemoryException when an outcome could not be kept.
    void requireKept() const {
        if (short_) {
            throw vantok::OutOfMemoryException();
        }
    }

    std::vector<vantok::CutOutcome> outcomes;

private:
    bool short_ = false;
};

// Pairs names with outcomes by position: outcome k must belong to name k, and there must be at
// least as many names as outcomes. The C structs point into this object's own members, so a copy
// of the block would still point into the original.
struct CutResults : vantok_cut_results {
    CutResults(std::vector<std::string> givenNames, std::vector<vantok::CutOutcome> cuts)
        : vantok_cut_results{}, names(std::move(givenNames)), outcomes(std::move(cuts)) {
        for (std::size_t k = 0; k < outcomes.size(); ++k) {
            const vantok::CutOutcome& cut = outcomes[k];
            // These pointers go to the members, not to the constructor's parameters, which have
            // been moved from by now.
            items.push_back({names[k].c_str(), outcomeOf(cut.outcome), textOrNull(cut.line),
                             cut.piecesWritten, static_cast<int>(cut.errorCode)});
        }
        // Set after the loop, because push_back may move the array that files points to.
        count = items.size();
        files = items.data();
    }

    // Neither vector may change once items is filled: a short string can keep its characters
    // inside the string object, so moving the string would leave its c_str() pointer dangling.
    std::vector<std::string> names;
    std::vector<vantok::CutOutcome> outcomes;
    std::vector<vantok_cut_result> items;
};

// Built in two passes: the first makes the JSON records and piece arrays, the second makes the C
// structs that point to them. It serves vantok_list and vantok_list_bytes alike.
struct Listings : vantok_listings {
    Listings(std::vector<std::string> givenNames, std::vector<vantok::Listing> found)
        : vantok_listings{}, names(std::move(givenNames)), listings(std::move(found)) {
        for (const vantok::Listing& listing : listings) {
            records.push_back(vantok::listingJson(listing, names));
            // Sized up front so that transform can fill it in place. The reference holds only
            // until the next emplace_back, which may move the outer vector's elements.
            std::vector<vantok_piece>& own = pieces.emplace_back(listing.pieces.size());
            std::transform(listing.pieces.begin(), listing.pieces.end(), own.begin(),
                           [](const vantok::PieceListing& piece) {
                               return vantok_piece{piece.name.c_str(), piece.start, piece.end,
                                                   fateOf(piece.fate)};
                           });
        }
        // A separate loop, because records may reallocate while it grows, and a short record's
        // characters can move with its string. Pointers are taken only once records and pieces
        // have their final size.
        for (std::size_t k = 0; k < listings.size(); ++k) {
            const vantok::Listing& listing = listings[k];
            const bool cut = listing.outcome == vantok::Listing::Outcome::kCut;
            // A failed size query gives has_size 0 and size 0, while an empty file gives has_size
            // 1 and size 0, so a caller must test has_size first.
            items.push_back({listing.file.c_str(), listing.reportedSize ? 1 : 0,
                             listing.reportedSize.value_or(0), outcomeOf(listing.outcome),
                             textOrNull(listing.line), static_cast<int>(listing.errorCode),
                             pieces[k].size(), pieces[k].data(), cut ? listing.unused : 0,
                             records[k].c_str()});
        }
        count = items.size();
        files = items.data();
    }

    std::vector<std::string> names;
    std::vector<vantok::Listing> listings;
    std::vector<std::string> records;
    std::vector<std::vector<vantok_piece>> pieces;
    std::vector<vantok_listing> items;
};

struct MemoryCut : vantok_memory_cut {
    explicit MemoryCut(vantok::CutInMemory found) : vantok_memory_cut{}, cut(std::move(found)) {
        // Binding by reference matters: name and bytes refer to the entries held in the cut
        // member, so the pointers last as long as the block. A copy would die at the end of each
        // turn.
        for (const auto& [name, bytes] : cut.files) {
            items.push_back(
                {name.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
        }
        line = textOrNull(cut.line);
        file_count = items.size();
        files = items.data();
    }

    vantok::CutInMemory cut;
    std::vector<vantok_memory_file> items;
};

}  // namespace

extern "C" {

VANTOK_C_API vantok_status vantok_cut(const char* const* names, std::size_t count,
                                      vantok_cut_results** results, vantok_error* error) {
    // This test comes before *results is written, so a call refused here leaves the caller's
    // pointer as it was. Past it, the pointer is NULL unless the call succeeds.
    if (results == nullptr || !namesGiven(names, count)) {
        return invalid(error, "vantok_cut: names and results must be given");
    }
    *results = nullptr;
    return libraryCall(error, [&] {
        // The first argument stands where a command line has the program's name, so the files
        // start at index 1.
        std::vector<std::string> args = {"vantok"};
        args.insert(args.end(), names, names + count);
        const std::unique_ptr<vantok::Host> host = systemHost();
        // Declared before console, so it is destroyed after it.
        Discarded streams;
        vantok::Console console(streams);
        KeptOutcomes kept;
        vantok::runArguments(*host, console, args, &kept);
        // Must come before the results are built, so that a lost outcome becomes
        // VANTOK_OUT_OF_MEMORY instead of results paired with the wrong names.
        kept.requireKept();
        // Drops the program name so that names and outcomes line up: "vantok", "a", "b" becomes
        // "a", "b", matching outcomes 0 and 1.
        args.erase(args.begin());
        *results = new CutResults(std::move(args), std::move(kept.outcomes));
    });
}

VANTOK_C_API void vantok_cut_results_free(vantok_cut_results* results) {
    // The C struct has no virtual destructor, so the cast back to the block's real type is what
    // lets delete release the strings and vectors. Only a pointer from vantok_cut may come here.
    delete static_cast<CutResults*>(results);
}

VANTOK_C_API vantok_status vantok_list(const char* const* names, std::size_t count,
                                       vantok_listings** listings, vantok_error* error) {
    if (listings == nullptr || !namesGiven(names, count)) {
        return invalid(error, "vantok_list: names and listings must be given");
    }
    *listings = nullptr;
    return libraryCall(error, [&] {
        std::vector<std::string> files(names, names + count);
        const std::unique_ptr<vantok::Host> host = systemHost();
        std::vector<vantok::Listing> found;
        vantok::ListingRun run(*host, files);
        // next() is asked only while the run is not done, and files is moved into the block only
        // after the loop.
        while (!run.done()) {
            found.push_back(run.next());
        }
        *listings = new Listings(std::move(files), std::move(found));
    });
}

VANTOK_C_API void vantok_listings_free(vantok_listings* listings) {
    // Right for results of both listing calls, since each hands out a Listings block.
    delete static_cast<Listings*>(listings);
}

VANTOK_C_API vantok_status vantok_join(const char* base, const char* output, int force,
                                       vantok_error* error) {
    if (base == nullptr || output == nullptr) {
        return invalid(error, "vantok_join: base and output must be given");
    }
    return libraryCall(error, [&] {
        const std::unique_ptr<vantok::Host> host = systemHost();
        // This console is built on the host, not on Discarded, because a join to "-" has to reach
        // the real standard output.
        vantok::Console console(*host);
        vantok::joinFiles(*host, console, base, output, force != 0);
        // Flushed inside libraryCall, so that a failure raised here still becomes the call's
        // status.
        console.flushOutput();
    });
}

VANTOK_C_API vantok_status vantok_cut_bytes(const char* name, const void* data, std::size_t size,
                                            vantok_memory_cut** cut, vantok_error* error) {
    if (name == nullptr || cut == nullptr || (data == nullptr && size != 0)) {
        return invalid(error, "vantok_cut_bytes: name, data and cut must be given");
    }
    *cut = nullptr;
    return libraryCall(error, [&] {
        // The view into data is used only during this call. What the caller gets points into the
        // MemoryCut block.
        const vantok::MemoryFile file = memoryFile(name, data, size);
        *cut = new MemoryCut(vantok::cutInMemory(file.name, file.data, file.size));
    });
}

VANTOK_C_API void vantok_memory_cut_free(vantok_memory_cut* cut) {
    delete static_cast<MemoryCut*>(cut);
}

VANTOK_C_API vantok_status vantok_list_bytes(const char* name, const void* data, std::size_t size,
                                             vantok_listings** listing, vantok_error* error) {
    if (name == nullptr || listing == nullptr || (data == nullptr && size != 0)) {
        return invalid(error, "vantok_list_bytes: name, data and listing must be given");
    }
    *listing = nullptr;
    return libraryCall(error, [&] {
        // An array of one file yields a result of the same kind as vantok_list's, with the single
        // name given to the block as its name list.
        const std::array<vantok::MemoryFile, 1> files = {memoryFile(name, data, size)};
        *listing = new Listings({name}, vantok::listInMemory(files));
    });
}

VANTOK_C_API vantok_status vantok_join_bytes(const void* const pieces[VANTOK_PIECE_COUNT],
                                             const std::size_t sizes[VANTOK_PIECE_COUNT],
                                             const char* base, unsigned char** container,
                                             std::size_t* container_size, vantok_error* error) {
    // Array parameters are plain pointers in C, so their length cannot be checked here: the caller
    // must supply VANTOK_PIECE_COUNT entries in both.
    if (pieces == nullptr || sizes == nullptr || base == nullptr || container == nullptr ||
        container_size == nullptr) {
        return invalid(error, "vantok_join_bytes: pieces, sizes, base and container must be given");
    }
    *container = nullptr;
    *container_size = 0;
    std::array<std::string_view, vantok::kPieceCount> views;
    // The loop reads kPieceCount entries from arrays the header declares with VANTOK_PIECE_COUNT,
    // so the two constants must agree.
    for (std::size_t k = 0; k < vantok::kPieceCount; ++k) {
        // NULL is accepted for a piece of size 0, which becomes an empty view. By this point the
        // outputs are already NULL and 0, so a refusal here leaves them so.
        if (pieces[k] == nullptr && sizes[k] != 0) {
            return invalid(error, "vantok_join_bytes: a piece of some bytes must be given");
        }
        views[k] = std::string_view(static_cast<const char*>(pieces[k]), sizes[k]);
    }
    return libraryCall(error, [&] {
        const std::string joined = vantok::joinInMemory(base, views);
        // malloc, as vantok_bytes_free frees it; a container is never empty.
        auto* copy = static_cast<unsigned char*>(std::malloc(joined.size()));
        if (copy == nullptr) {
            // Thrown so that libraryCall turns it into VANTOK_OUT_OF_MEMORY.
            throw vantok::OutOfMemoryException();
        }
        // Nothing from here on can raise, so the malloc block cannot leak before the caller
        // receives it with its size.
        std::copy_n(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), copy);
        *container = copy;
        *container_size = joined.size();
    });
}

VANTOK_C_API void vantok_bytes_free(unsigned char* bytes) { std::free(bytes); }

}  // extern "C"
