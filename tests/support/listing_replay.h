// What vantok-list --json says vantok leaves in a folder, played forward
// over the folder as it was: each record's pieces hold their bytes of the
// file it read, as the records before it left that file, and its failing
// piece is empty. For holding the listing against what vantok then did.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vantok::testing {

// For each name under root (by path relative to it) whose file has other
// names there too, those other names.
using HardLinks = std::map<std::string, std::vector<std::string>>;
HardLinks hardLinksIn(const std::filesystem::path& root);

// The files that the listing's records say the run writes, by path
// relative to root, each with the bytes it holds at the end. files are the
// run's arguments, named from folder (absolute, under root); before is the
// tree as snapshot() showed it before the run; names are followed through
// their links in the tree as it is now, after vantok's run. A record whose
// pieces come from a file outside the tree, or any record that is no JSON,
// is a problem.
struct Replay {
    std::map<std::string, std::string> written;
    std::vector<std::string> problems;
};
Replay replayListing(const std::string& listing, const std::vector<std::string>& files,
                     const std::filesystem::path& folder, const std::filesystem::path& root,
                     const std::map<std::string, std::string>& before, const HardLinks& links);

// Every difference between after and what the replay says the tree holds:
// the written files with their bytes, every other file as it was before.
std::vector<std::string> differencesFromReplay(const Replay& replay,
                                               const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after);

// Whether the listing marks the piece uncertain, where it lists it.
bool marksUncertain(const std::string& listing, const std::string& piece);

}  // namespace vantok::testing
