// What vantok would do with one container, found by following the cut's
// steps without creating or writing any piece file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/console.h"
#include "core/cut.h"
#include "core/host.h"

namespace vantok {

struct Listing {
    enum class Outcome { kCut, kTooShort, kFails };

    std::string file;                   // the argument as given
    std::optional<std::uint64_t> reportedSize;  // what the size query gave
    std::optional<std::size_t> bytesRead;       // how many bytes the read gave
    Outcome outcome = Outcome::kCut;
    std::optional<std::string> line;  // the line vantok prints, without its line end
    std::vector<Piece> pieces;        // the pieces vantok writes in full
    std::optional<Piece> failing;     // the piece whose file vantok creates, then fails on
    // The names of the pieces, failing included, whose files an earlier
    // argument of the same run also writes.
    std::vector<std::string> overwrites;

    // Bytes after the last piece; meaningful for kCut only.
    std::size_t unused() const;
};

// A dry run of vantok over files, one listing after another. Each file is
// handled exactly as vantok handles it, and nothing is written: what the
// earlier files' pieces would have put on the disk is kept in memory and
// read from there by the later files that name those pieces, whatever
// their spelling (a.003, ./a.003, d/../a.003). A piece whose name the file
// system cannot hold fails as vantok's creation of it would; any other
// piece file is taken as one that can be created and written. Every error
// value that vantok would report ends up in the listing's line.
class DryRun final : public ContainerSource {
public:
    // files are read from host, which also tells which file each name
    // stands for.
    DryRun(Host& host, std::span<const std::string> files);

    // The next file's listing; files are listed once each, in order.
    Listing next();

    std::uint64_t querySize(const std::string& name) override;
    FileContents readWhole(const std::string& name, std::size_t limit) override;

private:
    class Recorder;

    // What an earlier file wrote to the file being listed now, if any.
    const std::string* writtenEarlier() const;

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
    // the suffix): how many of them the files listed so far created. The
    // pieces of one base are created in order, so they are the first ones.
    ByFile<std::size_t> piecesWritten_;
};

// The listing of name alone, as vantok would handle it as its only argument.
Listing listContainer(Host& host, const std::string& name);

// The listing as one line of JSON (the keys file, size, outcome, line,
// pieces, failing, unused, overwrites). Bytes of file that are not UTF-8
// become U+FFFD.
std::string listingJson(const Listing& listing);

// The listing as lines for a person at a terminal: a header, the pieces in
// columns aligned by display width, the pieces an earlier file also
// writes, and vantok's line if it prints one. Every name and the line are
// shown as terminalText shows them, so that one file stays one entry and
// nothing in a name reaches the terminal as a control.
std::vector<std::string> listingText(const Listing& listing);

}  // namespace vantok
