// A listing presented: as vantok-list --json prints it, with every detail
// for the page, and as text for a person at a terminal. Every fact comes
// from the Listing; nothing here decides what vantok does.
#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "core/display_name.h"
#include "vantok/vantok.h"

namespace vantok {

namespace {

using Json = nlohmann::ordered_json;

// An array, empty too.
Json breaksJson(const BrokenRules& breaks) { return Json(brokenRuleTexts(breaks)); }

// A reached piece: its name and range, the earlier file whose piece it
// overwrites and why it may fail, where those apply.
Json pieceJson(const PieceListing& piece, std::span<const std::string> files) {
    // ordered_json keeps keys in insertion order, so the order of these assignments is the order
    // in the output.
    Json json = {{"name", piece.name}, {"start", piece.start}, {"end", piece.end}};
    if (piece.overwrites) {
        // overwrites is an index into files, so files must be the same list, in the same order,
        // that the listing's run was given.
        json["overwrites"] = files[*piece.overwrites];
    }
    if (!piece.uncertain.empty()) {
        json["uncertain"] = piece.uncertain;
    }
    return json;
}

// The part that listingJson and listingDetailJson share; the latter appends its own keys to the
// object returned here. Facts that do not apply leave their key out, except line, which is then
// null.
Json commandJson(const Listing& listing, std::span<const std::string> files) {
    Json json;
    json["file"] = listing.file;
    if (listing.reportedSize) {
        json["size"] = *listing.reportedSize;
    }
    json["outcome"] = outcomeText(listing.outcome);
    json["line"] = listing.line ? Json(*listing.line) : nullptr;
    json["pieces"] = Json::array();
    for (const PieceListing& piece : listing.pieces) {
        // A piece created empty is left out here, though listingText gives it a row.
        if (piece.fate == PieceListing::Fate::kWritten) {
            json["pieces"].push_back(pieceJson(piece, files));
        }
    }
    if (const PieceListing* failing = listing.failing()) {
        json["failing"] = pieceJson(*failing, files);
        json["failing"]["breaks"] = breaksJson(failing->breaks);
    }
    // The count of leftover bytes has a meaning only once the last piece is cut, so other outcomes
    // carry no unused key.
    if (listing.outcome == Listing::Outcome::kCut) {
        json["unused"] = listing.unused;
    }
    const std::vector<std::string> overwritten = listing.overwrittenNames();
    if (!overwritten.empty()) {
        json["overwrites"] = overwritten;
    }
    return json;
}

// Indent -1 puts the whole object on one line. The replace handler turns bytes that are not UTF-8,
// which a POSIX file name may hold, into U+FFFD; the default handler would throw on them.
std::string dumped(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Padded with spaces to width terminal columns (displayWidth).
std::string padLeft(const std::string& text, std::size_t width) {
    const std::size_t columns = displayWidth(text);
    // The comparison also guards the unsigned subtraction: text wider than width comes back whole
    // instead of asking for a huge string.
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
    // Without a count of bytes read there was no data to cut, so no piece number is given.
    if (!listing.bytesRead) {
        return text + "fails before the first piece";
    }
    // Pieces are numbered from 0 and cut in order, so the count written is also the failing
    // piece's number: after pieces 0, 1 and 2 it is 3.
    return text + "fails at piece " + std::to_string(listing.writtenCount());
}

}  // namespace

// These words are output that programs read, in the JSON and as the Python Listing's outcome. The
// return after the switch gives every path a value.
std::string_view outcomeText(Listing::Outcome outcome) noexcept {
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

std::string_view fateText(PieceListing::Fate fate) noexcept {
    switch (fate) {
        case PieceListing::Fate::kWritten:
            return "written";
        case PieceListing::Fate::kCreatedEmpty:
            return "created empty";
        case PieceListing::Fate::kNotCreated:
            return "not created";
        case PieceListing::Fate::kNotReached:
            break;
    }
    return "not reached";
}

// One piece can break several rules: in 100 bytes, a piece from 120 to 110 breaks all three. The
// views point at string literals, so they outlive breaks.
std::vector<std::string_view> brokenRuleTexts(const BrokenRules& breaks) {
    std::vector<std::string_view> rules;
    if (breaks.startsAtOrPastEnd) {
        rules.push_back("starts at or past the end");
    }
    if (breaks.endsBeforeStart) {
        rules.push_back("ends before it starts");
    }
    if (breaks.endsPastEnd) {
        rules.push_back("ends past the end");
    }
    return rules;
}

std::string listingJson(const Listing& listing, std::span<const std::string> files) {
    return dumped(commandJson(listing, files));
}

std::string listingDetailJson(const Listing& listing, std::span<const std::string> files) {
    Json json = commandJson(listing, files);
    if (listing.bytesRead) {
        json["read"] = *listing.bytesRead;
    }
    json["entries"] = listing.entries;
    json["table"] = Json::array();
    // Unlike pieces, table has an entry for each piece whatever its fate, so a reader can see
    // where the cut stopped.
    for (const PieceListing& piece : listing.pieces) {
        Json entry = pieceJson(piece, files);
        entry["fate"] = fateText(piece.fate);
        entry["breaks"] = breaksJson(piece.breaks);
        json["table"].push_back(std::move(entry));
    }
    return dumped(json);
}

std::vector<std::string> listingText(const Listing& listing, std::span<const std::string> files) {
    std::vector<std::string> lines = {header(listing)};
    // The rows point into listing.pieces, and names[k] below belongs to rows[k], so the two must
    // stay in step.
    std::vector<const PieceListing*> rows;
    for (const PieceListing& piece : listing.pieces) {
        if (piece.fate == PieceListing::Fate::kWritten ||
            piece.fate == PieceListing::Fate::kCreatedEmpty) {
            rows.push_back(&piece);
        }
    }
    std::vector<std::string> names;
    std::transform(rows.begin(), rows.end(), std::back_inserter(names),
                   [](const PieceListing* piece) { return displayName(piece->name); });
    if (!rows.empty()) {
        // The width of the heading "file", the least the column can take.
        std::size_t nameWidth = 4;
        for (const std::string& name : names) {
            nameWidth = std::max(nameWidth, displayWidth(name));
        }
        // Each number column is 7 wide, heading included, to match the padding of the rows below.
        lines.push_back("  piece  " + padRight("file", nameWidth) + "  start    end   size");
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const PieceListing& piece = *rows[k];
            // Only a written piece has a size: one from 48 to 100 shows 52. One created empty may
            // end before it starts, so its difference would mean nothing.
            const bool written = piece.fate == PieceListing::Fate::kWritten;
            lines.push_back(padLeft(std::to_string(k), 7) + "  " + padRight(names[k], nameWidth) +
                            padLeft(std::to_string(piece.start), 7) +
                            padLeft(std::to_string(piece.end), 7) +
                            padLeft(written ? std::to_string(piece.end - piece.start) : "-", 7) +
                            (written ? "" : "  created empty, then fails"));
        }
    }
    if (listing.outcome == Listing::Outcome::kCut) {
        lines.push_back("  bytes after the last piece, in no piece: " +
                        std::to_string(listing.unused));
    }
    const std::vector<std::string> overwritten = listing.overwrittenNames();
    if (!overwritten.empty()) {
        std::string line = "  also written by an earlier file:";
        for (const std::string& name : overwritten) {
            line += " " + displayName(name);
        }
        lines.push_back(line);
        // The set names each earlier file once, in run order: pieces that overwrite files 4, 1 and
        // 4 give 1, then 4.
        std::set<std::size_t> writers;
        for (const PieceListing& piece : listing.pieces) {
            if (piece.overwrites) {
                writers.insert(*piece.overwrites);
            }
        }
        line = "  written earlier by:";
        for (const std::size_t writer : writers) {
            line += " " + displayName(files[writer]);
        }
        lines.push_back(line);
    }
    // Goes over all the pieces, not just the rows, so a doubt about a piece without a row is shown
    // too.
    for (const PieceListing& piece : listing.pieces) {
        if (!piece.uncertain.empty()) {
            lines.push_back("  may fail: " + displayName(piece.name) + ": " + piece.uncertain);
        }
    }
    if (listing.line) {
        lines.push_back("  vantok prints: " + terminalText(*listing.line));
    }
    return lines;
}

}  // namespace vantok
