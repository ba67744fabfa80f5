/*
 * Plays a JSON listing forward over an in-memory copy of a folder tree and compares the outcome
 * with the tree found after the real run. The snapshot from before the run and the map from
 * hardLinksIn feed replayListing, which parses the records, resolves names through landing and
 * applies the writes in order. differencesFromReplay then holds that result against the later
 * snapshot. Paths relative to root are the keys throughout, so the snapshots, the link map and the
 * replay must spell them alike.
 */
#include "support/listing_replay.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace vantok::testing {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Where name, from folder, lands in the tree under root: its path relative
// to root with every link followed, as far as the files exist. Nothing when
// that is outside root.
std::optional<std::string> landing(const fs::path& folder, const fs::path& root,
                                   const std::string& name) {
    // Repeated slashes and "." taken out, so that a name as long as a path
    // may be is followed as the system follows it.
    fs::path path = folder;
    // An absolute name gives "/" as its first part, and appending that replaces folder. ".." is
    // kept, because a link before it changes where it leads.
    for (const fs::path& part : fs::path(name)) {
        if (part != "." && !part.empty()) {
            path /= part;
        }
    }
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    // Root is resolved too, as it may itself lie behind a link. With root /t/a, /t/a/x gives x,
    // while /t/b/x gives ../b/x and is turned away.
    const fs::path relative = resolved.lexically_relative(fs::weakly_canonical(root));
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return relative.string();
}

// The JSON objects of a listing, one a line.
std::vector<json> records(const std::string& listing, std::vector<std::string>& problems) {
    std::vector<json> parsed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions off, malformed text gives a discarded value, which is no object, so the
        // check below catches it along with valid JSON such as 5.
        json record = json::parse(line, nullptr, false);
        if (!record.is_object()) {
            problems.push_back("not a JSON record: " + line);
            continue;
        }
        parsed.push_back(std::move(record));
    }
    return parsed;
}

}  // namespace

HardLinks hardLinksIn(const fs::path& root) {
    std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> byFile;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        // lstat looks at a symbolic link itself, so it is not counted as another name of its
        // target.
        if (::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_nlink > 1) {
            byFile[{status.st_dev, status.st_ino}].push_back(
                entry.path().lexically_relative(root).string());
        }
    }
    HardLinks links;
    // Names a, b and c of one file give a the list b, c, and so on. A file whose other names are
    // all outside root gets no entry.
    for (const auto& [file, names] : byFile) {
        for (const std::string& name : names) {
            for (const std::string& other : names) {
                if (other != name) {
                    links[name].push_back(other);
                }
            }
        }
    }
    return links;
}

Replay replayListing(const std::string& listing, const std::vector<std::string>& files,
                     const fs::path& folder, const fs::path& root,
                     const std::map<std::string, std::string>& before, const HardLinks& links) {
    Replay replay;
    // The whole tree as the records so far leave it, which later records read from; replay.written
    // keeps only the files that were written.
    std::map<std::string, std::string> state = before;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        const std::optional<std::string> target = landing(folder, root, name);
        if (!target) {
            replay.problems.push_back("a piece outside the folder: " + name);
            return;
        }
        state[*target] = replay.written[*target] = bytes;
        // Hard links share one file, so a write through one name must show under the others.
        const auto shared = links.find(*target);
        if (shared != links.end()) {
            for (const std::string& other : shared->second) {
                state[other] = replay.written[other] = bytes;
            }
        }
    };
    const std::vector<json> parsed = records(listing, replay.problems);
    // Records are matched to arguments by position, so one dropped line would shift those after
    // it; on a mismatch nothing is replayed.
    if (parsed.size() != files.size()) {
        replay.problems.push_back(std::to_string(parsed.size()) + " records for " +
                                  std::to_string(files.size()) + " files");
        return replay;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const json& record = parsed[i];
        const bool writes = !record["pieces"].empty() || record.contains("failing");
        if (!writes) {
            continue;
        }
        const std::optional<std::string> input = landing(folder, root, files[i]);
        const auto read = input ? state.find(*input) : state.end();
        if (read == state.end()) {
            replay.problems.push_back("pieces of a file outside the folder: " + files[i]);
            continue;
        }
        // A copy, since a piece may land on the input itself and change the bytes the next pieces
        // are cut from.
        const std::string bytes = read->second;
        for (const json& piece : record["pieces"]) {
            const std::size_t start = piece["start"];
            const std::size_t end = piece["end"];
            // end is one past the last byte: start 10 and end 25 take 15 bytes.
            write(piece["name"], bytes.substr(start, end - start));
        }
        if (record.contains("failing")) {
            write(record["failing"]["name"], "");
        }
    }
    return replay;
}

std::vector<std::string> differencesFromReplay(const Replay& replay,
                                               const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after) {
    std::vector<std::string> differences = replay.problems;
    std::set<std::string> names;
    // Names from all three sides, so that a file that vanished, one that appeared unlisted and one
    // listed but not made are each compared.
    for (const auto* side : {&before, &after, &replay.written}) {
        for (const auto& entry : *side) {
            names.insert(entry.first);
        }
    }
    for (const std::string& name : names) {
        const auto written = replay.written.find(name);
        const auto was = before.find(name);
        const auto is = after.find(name);
        // A replayed write outranks the earlier content; a name found in neither is expected to be
        // absent.
        const std::optional<std::string> expected =
            written != replay.written.end() ? std::optional(written->second)
            : was != before.end()           ? std::optional(was->second)
                                            : std::nullopt;
        const std::optional<std::string> found =
            is != after.end() ? std::optional(is->second) : std::nullopt;
        if (expected != found) {
            // Only sizes are reported, so files of equal length with different bytes read as the
            // same size on both sides.
            differences.push_back(
                name + ": listed " +
                (expected ? std::to_string(expected->size()) + " bytes" : "absent") + ", found " +
                (found ? std::to_string(found->size()) + " bytes" : "absent"));
        }
    }
    return differences;
}

bool marksUncertain(const std::string& listing, const std::string& piece) {
    std::vector<std::string> ignored;
    for (const json& record : records(listing, ignored)) {
        std::vector<json> listed(record["pieces"].begin(), record["pieces"].end());
        if (record.contains("failing")) {
            listed.push_back(record["failing"]);
        }
        for (const json& entry : listed) {
            // The name is compared as the listing spells it, without following links, and the
            // key's presence counts, whatever its value.
            if (entry["name"] == piece && entry.contains("uncertain")) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace vantok::testing
