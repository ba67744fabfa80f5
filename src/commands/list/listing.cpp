#include "listing.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "console.h"
#include "exception.h"

namespace vantok {

namespace {

// The cut's steps, recorded.
class Recorder final : public CutSteps {
public:
    explicit Recorder(Listing& listing) : listing_(listing) {}

    void sized(std::uint64_t size) override { listing_.size = size; }
    void loaded(std::span<const std::byte> data) override { listing_.length = data.size(); }
    void create(const Piece& piece) override { listing_.failing = piece; }
    void fill(std::span<const std::byte> /*bytes*/) override {
        listing_.pieces.push_back(std::move(*listing_.failing));
        listing_.failing.reset();
    }

private:
    Listing& listing_;
};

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

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string padRight(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string header(const Listing& listing) {
    std::string text = listing.file + ": ";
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
    return text + "fails at piece " + std::to_string(listing.pieces.size());
}

}  // namespace

std::size_t Listing::unused() const {
    return pieces.empty() || !length ? 0 : *length - pieces.back().end;
}

Listing listContainer(const std::string& name) {
    Listing listing;
    listing.file = name;
    try {
        Recorder recorder(listing);
        if (!cutContainer(name, recorder)) {
            listing.outcome = Listing::Outcome::kTooShort;
            listing.line = "length too short!";
        }
    } catch (const Exception& error) {
        listing.outcome = Listing::Outcome::kFails;
        listing.line = "catch " + error.msg();
    }
    return listing;
}

std::string listingJson(const Listing& listing) {
    nlohmann::ordered_json json;
    json["file"] = listing.file;
    if (listing.size) {
        json["size"] = *listing.size;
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
    if (!rows.empty()) {
        std::size_t nameWidth = 4;
        for (const Piece* piece : rows) {
            nameWidth = std::max(nameWidth, piece->name.size());
        }
        lines.push_back("  piece  " + padRight("file", nameWidth) + "  start    end   size");
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const Piece& piece = *rows[k];
            const bool written = k < listing.pieces.size();
            lines.push_back(padLeft(std::to_string(k), 7) + "  " + padRight(piece.name, nameWidth) +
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
    if (listing.line) {
        lines.push_back("  vantok prints: " + *listing.line);
    }
    return lines;
}

int printListings(std::span<const std::string> files, bool json) {
    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Listing listing = listContainer(files[i]);
        if (listing.outcome != Listing::Outcome::kCut) {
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
