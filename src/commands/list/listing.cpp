/*
 * Simulates the cut of several files in order and reports the result as JSON or text. DryRun::next
 * runs cutContainer with a Recorder, which notes each step in a Listing instead of writing, and
 * with the DryRun itself as the source of bytes. Files share state through the DryRun: pieces an
 * earlier file would write are remembered, and kept in memory when a later argument reads them.
 * Listings must therefore be taken in argument order, one next() per file.
 */
#include "listing.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "console.h"
#include "display_name.h"
#include "exception.h"

namespace vantok {

// The cut's steps, recorded, with what they would write kept for the
// files still to come.
class DryRun::Recorder final : public CutSteps {
public:
    Recorder(DryRun& run, Listing& listing) : run_(run), listing_(listing) {}

    void sized(std::uint64_t size) override { listing_.size = size; }
    void loaded(std::span<const std::byte> data) override { listing_.length = data.size(); }

    void create(const Piece& piece) override {
        std::optional<FileIdentity> identity = identifyFile(piece.name);
        // Raised before failing is set, so a piece that cannot be opened is not listed as created.
        if (identity && !identity->fits) {
            raiseOpenError(piece.name);
        }
        // The piece counts as failing from its creation until fill() moves it to pieces; an
        // exception in between leaves it here.
        listing_.failing = piece;
        current_ = nullptr;
        if (!identity) {
            return;
        }
        // writtenKeys_ holds only earlier files' pieces, because next() adds this file's keys
        // after its cut ends.
        if (run_.writtenKeys_.contains(identity->key)) {
            listing_.overwrites.push_back(piece.name);
        }
        written_.push_back(std::move(identity->key));
        // The key was moved into written_, so it is read from there from now on.
        if (isReadLater(written_.back())) {
            current_ = &run_.written_[written_.back()];
            // Creating a file empties it, so if the cut fails before fill(), a later file reads
            // zero bytes.
            current_->clear();
        }
    }

    void fill(std::span<const std::byte> bytes) override {
        // Needs a create() before it, as failing is dereferenced unchecked.
        listing_.pieces.push_back(std::move(*listing_.failing));
        listing_.failing.reset();
        if (current_ != nullptr) {
            current_->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        current_ = nullptr;
    }

    // Every piece file this file writes, once its listing is done.
    std::vector<std::string>& writtenKeys() { return written_; }

private:
    bool isReadLater(const std::string& key) const {
        const auto reader = run_.lastReader_.find(key);
        // Strictly later: the file being cut has already been read, so a piece that overwrites it
        // need not be kept for its sake.
        return reader != run_.lastReader_.end() && reader->second > run_.current_;
    }

    DryRun& run_;
    Listing& listing_;
    // What the piece created last will hold, when a later file reads it.
    std::string* current_ = nullptr;
    std::vector<std::string> written_;
};

namespace {

const char* outcomeName(Listing::Outcome outcome) {
    switch (outcome) {
        case Listing::Outcome::kCut:
            return "cut";
        case Listing::Outcome::kTooShort:
            return "too short";
        case Listing::Outcome::kFails:
            break;
    }
    return "fails";
}

nlohmann::ordered_json pieceJson(const Piece& piece) {
    // The library makes an object of this list because each inner pair starts with a string.
    return {{"name", piece.name}, {"start", piece.start}, {"end", piece.end}};
}

std::string padLeft(const std::string& text, std::size_t width) {
    // The size is compared first because the unsigned subtraction would wrap for longer text,
    // which is returned uncut. "123" at width 7 gets four spaces.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string padRight(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string header(const Listing& listing) {
    std::string text = displayName(listing.file) + ": ";
    if (listing.size) {
        text += std::to_string(*listing.size) + " bytes, ";
    }
    switch (listing.outcome) {
        case Listing::Outcome::kCut:
            return text + "cut into 24 pieces";
        case Listing::Outcome::kTooShort:
            return text + "too short to cut";
        case Listing::Outcome::kFails:
            break;
    }
    if (!listing.length) {
        return text + "fails before the first piece";
    }
    // Pieces count from 0, so with pieces 0 to 2 written the failure is at piece 3.
    return text + "fails at piece " + std::to_string(listing.pieces.size());
}

}  // namespace

std::size_t Listing::unused() const {
    // With 1000 bytes read and a last piece ending at 990, this gives 10. The last end must not
    // exceed length, as the subtraction is unsigned.
    return pieces.empty() || !length ? 0 : *length - pieces.back().end;
}

DryRun::DryRun(std::span<const std::string> files) : files_(files) {
    identities_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        // An entry is added even without an identity, so that identities_ keeps the same indexes
        // as files_.
        identities_.push_back(identifyFile(files[i]));
        if (identities_.back()) {
            // A later duplicate replaces the index: for arguments a, b, a the last reader of a is
            // 2.
            lastReader_[identities_.back()->key] = i;
        }
    }
}

// Must be called at most once per file, since current_ indexes files_ and identities_ unchecked. A
// cut that finishes leaves the default outcome kCut and no line.
Listing DryRun::next() {
    Listing listing;
    listing.file = files_[current_];
    Recorder recorder(*this, listing);
    try {
        if (!cutContainer(listing.file, recorder, *this)) {
            listing.outcome = Listing::Outcome::kTooShort;
            listing.line = "length too short!";
        }
    } catch (const Exception& error) {
        listing.outcome = Listing::Outcome::kFails;
        listing.line = "catch " + error.msg();
    }
    // Done after a failure too, because the pieces created before it would still be on disk.
    for (std::string& key : recorder.writtenKeys()) {
        writtenKeys_.insert(std::move(key));
    }
    if (identities_[current_]) {
        // Nothing after this file reads what it read.
        const std::string& key = identities_[current_]->key;
        // The constructor stored this key, so the lookup adds no entry.
        if (lastReader_[key] == current_) {
            written_.erase(key);
        }
    }
    ++current_;
    return listing;
}

std::uint64_t DryRun::querySize(const std::string& name) {
    if (identities_[current_]) {
        const auto found = written_.find(identities_[current_]->key);
        if (found != written_.end()) {
            // This path skips ContainerSource::querySize, so the name is checked here.
            requireWellFormedName(name);
            return found->second.size();
        }
    }
    return ContainerSource::querySize(name);
}

FileContents DryRun::readWhole(const std::string& name, std::size_t limit) {
    if (identities_[current_]) {
        const auto found = written_.find(identities_[current_]->key);
        if (found != written_.end()) {
            // A remembered file of 500 bytes with a limit of 300 yields its first 300.
            const std::size_t count = std::min(found->second.size(), limit);
            auto bytes = std::make_unique<std::byte[]>(count);
            // Copied, because a piece of this same file may clear or replace the remembered bytes,
            // and next() may erase them.
            std::memcpy(bytes.get(), found->second.data(), count);
            return FileContents(std::move(bytes), count);
        }
    }
    return ContainerSource::readWhole(name, limit);
}

Listing listContainer(const std::string& name) {
    const std::string files[] = {name};
    // With a single file no reader comes later, so no bytes are remembered and its reads go to
    // ContainerSource.
    DryRun run(files);
    return run.next();
}

std::string listingJson(const Listing& listing) {
    nlohmann::ordered_json json;
    json["file"] = listing.file;
    if (listing.size) {
        json["size"] = *listing.size;
    }
    json["outcome"] = outcomeName(listing.outcome);
    // The line key is present even without a line, as null; size, failing, unused and overwrites
    // are left out when they do not apply.
    json["line"] = listing.line ? nlohmann::ordered_json(*listing.line) : nullptr;
    // Set explicitly so that a listing without pieces shows [] and not null.
    json["pieces"] = nlohmann::ordered_json::array();
    for (const Piece& piece : listing.pieces) {
        json["pieces"].push_back(pieceJson(piece));
    }
    if (listing.failing) {
        json["failing"] = pieceJson(*listing.failing);
    }
    if (listing.outcome == Listing::Outcome::kCut) {
        json["unused"] = listing.unused();
    }
    if (!listing.overwrites.empty()) {
        json["overwrites"] = listing.overwrites;
    }
    // Indent -1 keeps the output on one line, and the replace handler prevents an exception on
    // bytes that are not UTF-8.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> listingText(const Listing& listing) {
    std::vector<std::string> lines = {header(listing)};
    std::vector<const Piece*> rows;
    std::transform(listing.pieces.begin(), listing.pieces.end(), std::back_inserter(rows),
                   [](const Piece& piece) { return &piece; });
    if (listing.failing) {
        // The failing piece goes last, so its row index equals pieces.size(), which is how the
        // loop below tells it apart.
        rows.push_back(&*listing.failing);
    }
    std::vector<std::string> names;
    std::transform(rows.begin(), rows.end(), std::back_inserter(names),
                   [](const Piece* piece) { return displayName(piece->name); });
    if (!rows.empty()) {
        // The width of the heading "file", the least the column may have.
        std::size_t nameWidth = 4;
        for (const std::string& name : names) {
            nameWidth = std::max(nameWidth, name.size());
        }
        // Number columns are 7 wide, headings included, to match padLeft below.
        lines.push_back("  piece  " + padRight("file", nameWidth) + "  start    end   size");
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const Piece& piece = *rows[k];
            const bool written = k < listing.pieces.size();
            // A piece from 48 to 1000 shows size 952; a failing one shows "-" because nothing was
            // written to it.
            lines.push_back(padLeft(std::to_string(k), 7) + "  " + padRight(names[k], nameWidth) +
                            padLeft(std::to_string(piece.start), 7) +
                            padLeft(std::to_string(piece.end), 7) +
                            padLeft(written ? std::to_string(piece.end - piece.start) : "-", 7) +
                            (written ? "" : "  created empty, then fails"));
        }
    }
    if (listing.outcome == Listing::Outcome::kCut) {
        lines.push_back("  bytes after the last piece, in no piece: " +
                        std::to_string(listing.unused()));
    }
    if (!listing.overwrites.empty()) {
        std::string line = "  also written by an earlier file:";
        for (const std::string& name : listing.overwrites) {
            line += " " + displayName(name);
        }
        lines.push_back(line);
    }
    if (listing.line) {
        lines.push_back("  vantok prints: " + displayName(*listing.line));
    }
    return lines;
}

int printListings(std::span<const std::string> files, bool json) {
    int status = 0;
    // One DryRun serves all files, so that later ones see what earlier ones would have written.
    DryRun run(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Listing listing = run.next();
        if (listing.outcome != Listing::Outcome::kCut) {
            // Never reset, so one file that is not cut decides the status, but the remaining files
            // are still listed.
            status = 1;
        }
        if (json) {
            printLine(listingJson(listing));
            continue;
        }
        if (i > 0) {
            printLine("");
        }
        for (const std::string& line : listingText(listing)) {
            printLine(line);
        }
    }
    return status;
}

}  // namespace vantok
