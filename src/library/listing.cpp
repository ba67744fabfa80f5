#include "library/listing.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/console.h"
#include "core/display_name.h"
#include "core/exception.h"
#include "core/piece_name.h"

namespace vantok {

// The cut's steps, recorded, with what they would write kept for the
// files still to come.
class DryRun::Recorder final : public CutSteps {
public:
    Recorder(DryRun& run, Listing& listing) : run_(run), listing_(listing) {}

    void sized(std::uint64_t size) override { listing_.reportedSize = size; }
    void loaded(std::span<const std::byte> data) override { listing_.bytesRead = data.size(); }

    void create(const Piece& piece) override {
        const std::size_t index = created_;
        if (index == 0) {
            identifyBase(piece.name);
        }
        const PieceTarget target = run_.lookup_->probePiece(piece.name);
        if ((base_ && !base_->fits) || target.refused) {
            raiseOpenError(piece.name);
        }
        created_ = index + 1;
        unfilled_ = piece;
        current_ = nullptr;
        if (base_ && index < earlierPieces_) {
            listing_.overwrites.push_back(piece.name);
        }
        if (target.identity) {
            keepForLaterReaders(*target.identity);
        }
    }

    void fill(std::span<const std::byte> bytes) override {
        listing_.pieces.push_back(std::move(*unfilled_));
        unfilled_.reset();
        if (current_ != nullptr) {
            current_->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        current_ = nullptr;
    }

    // The piece whose file was created and never filled: the one the cut
    // failed on, if any.
    std::optional<Piece>& unfilled() { return unfilled_; }

    // Notes how many of its base's piece files this file creates, once its
    // listing is done.
    void recordPieces() {
        if (base_) {
            std::size_t& pieces = run_.piecesWritten_[*base_];
            pieces = std::max(pieces, created_);
        }
    }

private:
    // The 24 piece names differ only in their last four characters: one
    // folder, one length. The first name's identity, less those characters,
    // stands for all of them.
    void identifyBase(const std::string& firstPiece) {
        base_ = run_.lookup_->locateFile(firstPiece);
        if (!base_) {
            return;
        }
        base_->name.resize(base_->name.size() - kPieceSuffixLength);
        const auto earlier = run_.piecesWritten_.find(*base_);
        earlierPieces_ = earlier == run_.piecesWritten_.end() ? 0 : earlier->second;
    }

    void keepForLaterReaders(const FileIdentity& file) {
        if (run_.readAfter(file, run_.current_)) {
            current_ = &run_.written_[file];
            current_->clear();
        }
    }

    DryRun& run_;
    Listing& listing_;
    std::size_t created_ = 0;
    std::optional<Piece> unfilled_;
    // The piece files' folder and their names less the suffix.
    std::optional<FileIdentity> base_;
    // How many of those piece files earlier files created.
    std::size_t earlierPieces_ = 0;
    // What the piece created last will hold, when a later file reads it.
    std::string* current_ = nullptr;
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
    return {{"name", piece.name}, {"start", piece.start}, {"end", piece.end}};
}

// Padded with spaces to width terminal columns (displayWidth).
std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t columns = displayWidth(text);
    return columns < width ? std::string(width - columns, ' ') + text : text;
}

std::string padRight(const std::string& text, std::size_t width) {
    const std::size_t columns = displayWidth(text);
    return columns < width ? text + std::string(width - columns, ' ') : text;
}

std::string header(const Listing& listing) {
    std::string text = displayName(listing.file) + ": ";
    if (listing.reportedSize) {
        text += std::to_string(*listing.reportedSize) + " bytes, ";
    }
    switch (listing.outcome) {
        case Listing::Outcome::kCut:
            return text + "cut into 24 pieces";
        case Listing::Outcome::kTooShort:
            return text + "too short to cut";
        case Listing::Outcome::kFails:
            break;
    }
    if (!listing.bytesRead) {
        return text + "fails before the first piece";
    }
    return text + "fails at piece " + std::to_string(listing.pieces.size());
}

}  // namespace

std::size_t Listing::unused() const {
    return pieces.empty() || !bytesRead ? 0 : *bytesRead - pieces.back().end;
}

DryRun::DryRun(Host& host, std::span<const std::string> files)
    : host_(host), lookup_(host.startLookup()), files_(files) {
    // Any file can be one that an earlier file writes: a piece's own name,
    // or a link to it under any name.
    identities_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        identities_.push_back(lookup_->identifyFile(files[i]));
        if (identities_.back()) {
            readers_.emplace_back(IdentityHash()(*identities_.back()), i);
        }
    }
    std::sort(readers_.begin(), readers_.end());
}

bool DryRun::readAfter(const FileIdentity& file, std::size_t index) const {
    const std::size_t hash = IdentityHash()(file);
    // The files of that hash, latest first, as far as those after index go.
    auto reader = std::upper_bound(readers_.begin(), readers_.end(),
                                   std::pair(hash, std::numeric_limits<std::size_t>::max()));
    while (reader != readers_.begin()) {
        --reader;
        if (reader->first != hash || reader->second <= index) {
            return false;
        }
        if (identities_[reader->second]->sameFile(file)) {
            return true;
        }
    }
    return false;
}

Listing DryRun::next() {
    Listing listing;
    listing.file = files_[current_];
    Recorder recorder(*this, listing);
    try {
        if (!cutContainer(listing.file, recorder, *this)) {
            listing.outcome = Listing::Outcome::kTooShort;
            listing.line = kTooShortLine;
        }
    } catch (const Exception& error) {
        listing.outcome = Listing::Outcome::kFails;
        listing.line = failureLine(error);
    } catch (const std::bad_alloc&) {
        listing.outcome = Listing::Outcome::kFails;
        listing.line = failureLine(OutOfMemoryException());
    }
    listing.failing = std::move(recorder.unfilled());
    recorder.recordPieces();
    if (identities_[current_]) {
        // Nothing after this file reads what it read.
        const FileIdentity& file = *identities_[current_];
        if (!readAfter(file, current_)) {
            written_.erase(file);
        }
    }
    ++current_;
    return listing;
}

const std::string* DryRun::writtenEarlier() const {
    if (!identities_[current_]) {
        return nullptr;
    }
    const auto found = written_.find(*identities_[current_]);
    return found == written_.end() ? nullptr : &found->second;
}

std::uint64_t DryRun::querySize(const std::string& name) {
    if (const std::string* bytes = writtenEarlier()) {
        requireWellFormedName(name);
        return bytes->size();
    }
    return host_.querySize(name);
}

FileContents DryRun::readWhole(const std::string& name, std::size_t limit) {
    if (const std::string* written = writtenEarlier()) {
        const std::size_t count = std::min(written->size(), limit);
        auto bytes = std::make_unique<std::byte[]>(count);
        std::memcpy(bytes.get(), written->data(), count);
        return FileContents(std::move(bytes), count);
    }
    return host_.readWhole(name, limit);
}

std::size_t DryRun::IdentityHash::operator()(const FileIdentity& file) const noexcept {
    std::size_t hash = std::hash<std::string>()(file.name);
    for (const std::uint64_t part : {file.device, file.folder}) {
        hash = hash * 31U + std::hash<std::uint64_t>()(part);
    }
    return hash;
}

Listing listContainer(Host& host, const std::string& name) {
    const std::string files[] = {name};
    DryRun run(host, files);
    return run.next();
}

std::string listingJson(const Listing& listing) {
    nlohmann::ordered_json json;
    json["file"] = listing.file;
    if (listing.reportedSize) {
        json["size"] = *listing.reportedSize;
    }
    json["outcome"] = outcomeName(listing.outcome);
    json["line"] = listing.line ? nlohmann::ordered_json(*listing.line) : nullptr;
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
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::vector<std::string> listingText(const Listing& listing) {
    std::vector<std::string> lines = {header(listing)};
    std::vector<const Piece*> rows;
    std::transform(listing.pieces.begin(), listing.pieces.end(), std::back_inserter(rows),
                   [](const Piece& piece) { return &piece; });
    if (listing.failing) {
        rows.push_back(&*listing.failing);
    }
    std::vector<std::string> names;
    std::transform(rows.begin(), rows.end(), std::back_inserter(names),
                   [](const Piece* piece) { return displayName(piece->name); });
    if (!rows.empty()) {
        std::size_t nameWidth = 4;
        for (const std::string& name : names) {
            nameWidth = std::max(nameWidth, displayWidth(name));
        }
        lines.push_back("  piece  " + padRight("file", nameWidth) + "  start    end   size");
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const Piece& piece = *rows[k];
            const bool written = k < listing.pieces.size();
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
        lines.push_back("  vantok prints: " + terminalText(*listing.line));
    }
    return lines;
}

int printListings(Host& host, Console& console, std::span<const std::string> files, bool json) {
    int status = 0;
    DryRun run(host, files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Listing listing = run.next();
        if (listing.outcome != Listing::Outcome::kCut) {
            status = 1;
        }
        if (json) {
            console.printLine(listingJson(listing));
            continue;
        }
        if (i > 0) {
            console.printLine("");
        }
        for (const std::string& line : listingText(listing)) {
            console.printLine(line);
        }
    }
    return status;
}

}  // namespace vantok
