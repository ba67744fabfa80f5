#include "library/listing.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "core/exception.h"
#include "core/offset_table.h"
#include "core/piece_name.h"

namespace vantok {

// The cut's steps, recorded, with what they would write kept for the
// files still to come.
class ListingRun::Run::Recorder final : public CutSteps {
public:
    Recorder(Run& run, Listing& listing) : run_(run), listing_(listing) {}

    void sized(std::uint64_t size) override { listing_.reportedSize = size; }

    // Every entry the data holds, with the rules its piece breaks; the cut
    // then reaches the pieces one after another, and names them.
    void loaded(std::span<const std::byte> data) override {
        listing_.bytesRead = data.size();
        if (listing_.file.empty()) {
            return;  // no base to name pieces after: the cut fails first
        }
        listing_.entries = readableEntries(data);
        listing_.pieces.reserve(listing_.entries.size());
        std::uint16_t start = 0;
        for (const std::uint16_t end : listing_.entries) {
            PieceListing piece;
            piece.start = start;
            piece.end = end;
            piece.breaks = brokenRules(start, end, data.size());
            listing_.pieces.push_back(std::move(piece));
            start = end;
        }
    }

    void create(const Piece& piece) override {
        const std::size_t index = created_;
        if (index == 0) {
            identifyBase(piece.name);
        }
        PieceListing& listed = listing_.pieces.at(index);
        listed.name = piece.name;
        listed.fate = PieceListing::Fate::kNotCreated;
        const PieceTarget target = run_.lookup_->probePiece(piece.name);
        listed.landsOn = target.identity;
        listed.uncertain = target.uncertain;
        const std::optional<std::size_t> earlier = earlierWriter(index, target);
        // A piece an earlier file of the run created, and left as the
        // process's umask made it.
        const bool createdInRun = earlier && !(target.identity && target.identity->exists);
        if ((base_ && !base_->fits) || target.refused ||
            (createdInRun && target.createdUnwritable)) {
            raiseOpenError(piece.name, 0);
        }
        created_ = index + 1;
        listed.fate = PieceListing::Fate::kCreatedEmpty;
        listed.overwrites = earlier;
        recordLinked(target);
        current_ = nullptr;
        size_ = nullptr;
        if (target.identity) {
            keepForLaterReaders(*target.identity);
            keepForLaterSearches(piece.name, *target.identity);
        }
    }

    void fill(std::span<const std::byte> bytes) override {
        listing_.pieces.at(created_ - 1).fate = PieceListing::Fate::kWritten;
        if (current_ != nullptr) {
            current_->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        if (size_ != nullptr) {
            *size_ = bytes.size();
        }
        current_ = nullptr;
        size_ = nullptr;
    }

    // Notes how many of its base's piece files this file creates, once its
    // listing is done.
    // Names the pieces the cut did not reach, as it would have.
    void nameUnreached() {
        for (std::size_t k = created_; k < listing_.pieces.size(); ++k) {
            if (listing_.pieces[k].name.empty()) {
                listing_.pieces[k].name = pieceName(baseName(listing_.file), k);
            }
        }
    }

    void recordPieces() {
        if (base_ && created_ > 0) {
            run_.recordCreator(*base_, created_);
        }
    }

private:
    // The 24 piece names differ only in their last four characters: one
    // folder, one length. The first name's identity, less those characters,
    // stands for all of them.
    void identifyBase(const std::string& firstPiece) {
        base_ = run_.lookup_->locateFile(firstPiece);
        if (base_) {
            base_->name.resize(base_->name.size() - kPieceSuffixLength);
        }
    }

    // The place of piece index by its own name.
    FileIdentity placeOf(std::size_t index) const {
        FileIdentity place = *base_;
        place.name += pieceName("", index);
        return place;
    }

    // The latest earlier file of the run whose piece lands on the same file
    // as piece index: by its name, by the name its links lead to, or by the
    // file itself where it has several names.
    std::optional<std::size_t> earlierWriter(std::size_t index, const PieceTarget& target) const {
        std::optional<std::size_t> latest;
        const auto consider = [&latest](std::optional<std::size_t> file) {
            if (file && (!latest || *file > *latest)) {
                latest = file;
            }
        };
        if (base_) {
            consider(run_.creatorOf(*base_, index));
            if (!target.linkedPlace && !run_.linkedPlaces_.empty()) {
                consider(run_.writerIn(run_.linkedPlaces_, placeOf(index)));
            }
        }
        if (target.linkedPlace) {
            const FileIdentity& place = *target.linkedPlace;
            if (const std::optional<std::size_t> linkedIndex = pieceIndexIn(place.name)) {
                FileIdentity base = place;
                base.name.resize(base.name.size() - kPieceSuffixLength);
                consider(run_.creatorOf(base, *linkedIndex));
            }
            consider(run_.writerIn(run_.linkedPlaces_, place));
        }
        if (target.sharedFile && target.identity) {
            consider(run_.writerIn(run_.sharedFiles_, *target.identity));
        }
        return latest;
    }

    void recordLinked(const PieceTarget& target) {
        if (target.linkedPlace) {
            run_.linkedPlaces_[*target.linkedPlace] = run_.current_;
        }
        if (target.sharedFile && target.identity) {
            run_.sharedFiles_[*target.identity] = run_.current_;
        }
    }

    void keepForLaterReaders(const FileIdentity& file) {
        if (run_.readAfter(file, run_.current_)) {
            current_ = &run_.written_[file];
            current_->clear();
        }
    }

    // The piece's size, created empty, for a later search that finds it.
    void keepForLaterSearches(const std::string& name, const FileIdentity& file) {
        if (!run_.searchAhead()) {
            return;
        }
        const auto [entry, added] = run_.createdSizes_.try_emplace(file, 0);
        if (added) {
            run_.createdNames_.push_back(name);
        }
        entry->second = 0;
        size_ = &entry->second;
    }

    Run& run_;
    Listing& listing_;
    std::size_t created_ = 0;
    // The piece files' folder and their names less the suffix.
    std::optional<FileIdentity> base_;
    // What the piece created last will hold, when a later file reads it.
    std::string* current_ = nullptr;
    // Its size, when a later file is a search.
    std::uint64_t* size_ = nullptr;
};

namespace {

// The bytes of the file in no piece, once the cut took all 24: from the
// last piece's end to the end of the whole file, which was read whole
// unless the read stopped at the limit.
std::uint64_t unusedBytes(const Listing& listing) {
    const std::uint64_t read = listing.bytesRead.value_or(0);
    const std::uint64_t size =
        read < kContainerReadLimit ? read : std::max(read, listing.reportedSize.value_or(0));
    return size - listing.entries.back();
}

}  // namespace

std::size_t Listing::writtenCount() const noexcept {
    return static_cast<std::size_t>(std::count_if(
        pieces.begin(), pieces.end(),
        [](const auto& piece) { return piece.fate == PieceListing::Fate::kWritten; }));
}

const PieceListing* Listing::failing() const noexcept {
    const auto found = std::find_if(pieces.begin(), pieces.end(), [](const auto& piece) {
        return piece.fate == PieceListing::Fate::kCreatedEmpty;
    });
    return found == pieces.end() ? nullptr : &*found;
}

std::vector<std::string> Listing::overwrittenNames() const {
    std::vector<std::string> names;
    for (const PieceListing& piece : pieces) {
        if (piece.overwrites) {
            names.push_back(piece.name);
        }
    }
    return names;
}

ListingRun::Run::Run(Host& host, std::span<const std::string> files)
    : host_(host), lookup_(host.startLookup()), files_(files) {
    // Any file can be one that an earlier file writes: a piece's own name,
    // or a link to it under any name.
    identities_.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        identities_.push_back(lookup_->identifyFile(files[i]));
        if (identities_.back()) {
            readers_.emplace_back(IdentityHash()(*identities_.back()), i);
        }
        if (lookup_->isSearch(files[i])) {
            lastSearch_ = i;
        }
    }
    std::sort(readers_.begin(), readers_.end());
}

bool ListingRun::Run::readAfter(const FileIdentity& file, std::size_t index) const {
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

std::optional<std::size_t> ListingRun::Run::creatorOf(const FileIdentity& base,
                                                      std::size_t index) const {
    const auto latest = creators_.find(base);
    if (latest == creators_.end() || latest->second.file >= current_) {
        return std::nullopt;
    }
    if (latest->second.count > index) {
        return latest->second.file;
    }
    const auto earlier = earlierCreators_.find(base);
    if (earlier != earlierCreators_.end()) {
        for (auto creator = earlier->second.rbegin(); creator != earlier->second.rend();
             ++creator) {
            if (creator->count > index) {
                return creator->file;
            }
        }
    }
    return std::nullopt;
}

void ListingRun::Run::recordCreator(const FileIdentity& base, std::size_t count) {
    const Creator creator{static_cast<std::uint32_t>(current_), static_cast<std::uint32_t>(count)};
    const auto [latest, first] = creators_.try_emplace(base, creator);
    if (first) {
        return;
    }
    if (latest->second.count > count) {
        // The latest creator keeps the last word on its further pieces.
        earlierCreators_[base].push_back(latest->second);
    } else if (!earlierCreators_.empty()) {
        // Every piece the latest creator and the smaller earlier ones made,
        // this one made again.
        const auto earlier = earlierCreators_.find(base);
        if (earlier != earlierCreators_.end()) {
            while (!earlier->second.empty() && earlier->second.back().count <= count) {
                earlier->second.pop_back();
            }
            if (earlier->second.empty()) {
                earlierCreators_.erase(earlier);
            }
        }
    }
    latest->second = creator;
}

std::optional<std::size_t> ListingRun::Run::writerIn(const ByFile<std::size_t>& table,
                                                     const FileIdentity& file) const {
    const auto found = table.find(file);
    if (found == table.end() || found->second >= current_) {
        return std::nullopt;
    }
    return found->second;
}

Listing ListingRun::Run::next() {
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
        listing.errorCode = failureCode(error);
    } catch (const std::bad_alloc&) {
        listing.outcome = Listing::Outcome::kFails;
        listing.line = failureLine(OutOfMemoryException());
    }
    if (listing.outcome == Listing::Outcome::kCut) {
        listing.unused = unusedBytes(listing);
    }
    recorder.nameUnreached();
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

const std::string* ListingRun::Run::writtenEarlier() const {
    if (!identities_[current_]) {
        return nullptr;
    }
    const auto found = written_.find(*identities_[current_]);
    return found == written_.end() ? nullptr : &found->second;
}

std::optional<std::uint64_t> ListingRun::Run::sizeFoundBySearch(const std::string& name) {
    if (createdNames_.empty() || !lookup_->isSearch(name)) {
        return std::nullopt;
    }
    const std::optional<std::string> found = lookup_->searchFirst(name, createdNames_);
    const std::optional<FileIdentity> file = found ? lookup_->identifyFile(*found) : std::nullopt;
    const auto size = file ? createdSizes_.find(*file) : createdSizes_.end();
    return size == createdSizes_.end() ? std::nullopt : std::optional(size->second);
}

std::uint64_t ListingRun::Run::querySize(const std::string& name) {
    if (const std::string* bytes = writtenEarlier()) {
        requireWellFormedName(name);
        return bytes->size();
    }
    // Any other entry the search finds first is as the disk has it.
    if (const std::optional<std::uint64_t> size = sizeFoundBySearch(name)) {
        requireWellFormedName(name);
        return *size;
    }
    return host_.querySize(name);
}

FileContents ListingRun::Run::readWhole(const std::string& name, std::size_t limit) {
    if (const std::string* written = writtenEarlier()) {
        const std::size_t count = std::min(written->size(), limit);
        auto bytes = std::make_unique<std::byte[]>(count);
        std::memcpy(bytes.get(), written->data(), count);
        return FileContents(std::move(bytes), count);
    }
    return host_.readWhole(name, limit);
}

std::size_t ListingRun::Run::IdentityHash::operator()(const FileIdentity& file) const noexcept {
    std::size_t hash = std::hash<std::string>()(file.name);
    for (const std::uint64_t part : {file.device, file.folder}) {
        hash = hash * 31U + std::hash<std::uint64_t>()(part);
    }
    return hash;
}

ListingRun::ListingRun(Host& host, std::span<const std::string> files)
    : run_(std::make_unique<Run>(host, files)) {}

ListingRun::~ListingRun() = default;

bool ListingRun::done() const noexcept { return run_->done(); }

Listing ListingRun::next() { return run_->next(); }

Listing listContainer(Host& host, const std::string& name) {
    const std::string files[] = {name};
    ListingRun run(host, files);
    return run.next();
}

int printListings(Host& host, Console& console, std::span<const std::string> files, bool json) {
    int status = 0;
    ListingRun run(host, files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Listing listing = run.next();
        if (listing.outcome != Listing::Outcome::kCut) {
            status = 1;
        }
        if (json) {
            console.printLine(listingJson(listing, files));
            continue;
        }
        if (i > 0) {
            console.printLine("");
        }
        for (const std::string& line : listingText(listing, files)) {
            console.printLine(line);
        }
    }
    return status;
}

}  // namespace vantok
