// What vantok would do with each file of a run, found by following the
// cut's steps without creating or writing any piece file: the run behind
// ListingRun (vantok/vantok.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cut.h"
#include "vantok/vantok.h"

namespace vantok {

class ListingRun::Run final : public ContainerSource {
public:
    // files are read from host, which also tells which file each name
    // stands for.
    Run(Host& host, std::span<const std::string> files);

    bool done() const noexcept { return current_ == files_.size(); }
    Listing next();

    std::uint64_t querySize(const std::string& name) override;
    FileContents readWhole(const std::string& name, std::size_t limit) override;

private:
    class Recorder;

    // What an earlier file wrote to the file being listed now, if any.
    const std::string* writtenEarlier() const;

    // The size of the file a search for name finds first, where that is a
    // piece of an earlier file; nothing otherwise.
    std::optional<std::uint64_t> sizeFoundBySearch(const std::string& name);
    // Whether a later file than the current one is a search, which may find
    // any piece created before it.
    bool searchAhead() const noexcept { return lastSearch_ && current_ < *lastSearch_; }

    // Whether a file after the one at index is file.
    bool readAfter(const FileIdentity& file, std::size_t index) const;

    struct IdentityHash {
        std::size_t operator()(const FileIdentity& file) const noexcept;
    };
    struct SameFile {
        bool operator()(const FileIdentity& a, const FileIdentity& b) const noexcept {
            return a.sameFile(b);
        }
    };
    template <typename Value>
    using ByFile = std::unordered_map<FileIdentity, Value, IdentityHash, SameFile>;

    // A file of the run that created piece files of one base: the first
    // count of them, since the pieces of one base are created in order.
    // 8 bytes, as a run may hold one for each of millions of files.
    struct Creator {
        std::uint32_t file = 0;
        std::uint32_t count = 0;
    };
    // The latest earlier file than current_ that created piece index of
    // the base, if any.
    std::optional<std::size_t> creatorOf(const FileIdentity& base, std::size_t index) const;
    // Notes that the current file created the first count pieces of base.
    void recordCreator(const FileIdentity& base, std::size_t count);
    // The latest earlier file than current_ that wrote file in table.
    std::optional<std::size_t> writerIn(const ByFile<std::size_t>& table,
                                        const FileIdentity& file) const;

    Host& host_;
    std::unique_ptr<FileLookup> lookup_;
    std::span<const std::string> files_;
    std::size_t current_ = 0;
    // Of each file, which may be a piece of an earlier one.
    std::vector<std::optional<FileIdentity>> identities_;
    // The files that have an identity, by its hash and then their index:
    // 16 bytes a file, where a map from identity to index would take a
    // hundred.
    std::vector<std::pair<std::size_t, std::size_t>> readers_;
    // What the files listed so far wrote, for the files still to come that read it.
    ByFile<std::string> written_;
    // For the piece files of each base (their folder, and their name less
    // the suffix): the latest file listed so far that created them. And
    // where that file created fewer than an earlier one, the earlier ones
    // that still have the last word on the pieces it did not create,
    // latest last: each created more than every later one.
    ByFile<Creator> creators_;
    ByFile<std::vector<Creator>> earlierCreators_;
    // The pieces that names do not tell apart, by the latest file that
    // wrote them: the places that symbolic links lead to, and the files
    // that have several names. Empty in a run over plain files.
    ByFile<std::size_t> linkedPlaces_;
    ByFile<std::size_t> sharedFiles_;
    // The last file of the run that is a search, if any; until then, the
    // pieces created so far, each once by the name that first created it,
    // and the size each has now.
    std::optional<std::size_t> lastSearch_;
    std::vector<std::string> createdNames_;
    ByFile<std::uint64_t> createdSizes_;
};

// The listing of name alone, as vantok would handle it as its only argument.
Listing listContainer(Host& host, const std::string& name);

}  // namespace vantok
