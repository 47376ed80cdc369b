/*
 * Keeps the titles in one growing array, whose positions serve as the links of a search tree over
 * the paths, and draws titles at random by weight. An addition looks its path up, takes a slot
 * from NewItem and then hangs that slot into the tree, so the array and the index grow together.
 * Dormant records wait in a second array, outside the tree, until they are revived or taken.
 * Adding, clearing, moving and retitling each take a fresh stamp, by which derived data can tell
 * that it is out of date.
 */
#include "library/Playlist.h"

#include "library/Weight.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace zarnu {

namespace {

constexpr std::size_t RoomStep = 128;

// Libraries are built on more than one thread (the rebuild's copy).
std::atomic<std::uint64_t> LastTitlesStamp{0};

} // namespace

void TPlaylist::Restamp() {
    // fetch_add returns the value before the addition, so the first stamp is 1 and no two
    // libraries get the same one, whichever threads build them. Relaxed order is enough because
    // only the uniqueness of the number counts; it publishes no other memory.
    titlesStamp_ = LastTitlesStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

TPlaylist::TPlaylist() {
    items_.reserve(RoomStep);
    pathIndex_.Reserve(RoomStep);
    Restamp();
}

TPlaylist::TPlaylist(TPlaylist&& other) noexcept
    : items_(std::move(other.items_)), dormant_(std::move(other.dormant_)), room_(other.room_),
      pathIndex_(std::move(other.pathIndex_)), loadDamaged_(other.loadDamaged_) {
    other.items_.clear();
    other.dormant_.clear();
    other.pathIndex_.Clear();
    // Both sides change: titles arrive here and leave the other, so data derived from either must
    // stop matching.
    Restamp();
    other.Restamp();
}

TPlaylist& TPlaylist::operator=(TPlaylist&& other) noexcept {
    if (this != &other) {
        items_ = std::move(other.items_);
        dormant_ = std::move(other.dormant_);
        room_ = other.room_;
        pathIndex_ = std::move(other.pathIndex_);
        loadDamaged_ = other.loadDamaged_;
        other.items_.clear();
        other.dormant_.clear();
        other.pathIndex_.Clear();
        Restamp();
        other.Restamp();
    }
    return *this;
}

TPlaylist::~TPlaylist() = default;

TPlaylist TPlaylist::Duplicate() const {
    TPlaylist copy;
    // Reserving the room before assign lets the copy take additions up to room_ without moving its
    // records, as the source does.
    copy.items_.reserve(std::max(room_, items_.size()));
    copy.items_.assign(items_.begin(), items_.end());
    copy.dormant_ = dormant_;
    copy.room_ = room_;
    copy.pathIndex_ = pathIndex_;
    copy.loadDamaged_ = loadDamaged_;
    return copy;
}

std::int32_t TPlaylist::Count() const {
    return static_cast<std::int32_t>(items_.size());
}

TPlaylistItem* TPlaylist::GetItem(std::int32_t pos) {
    return pos >= 0 && pos < Count() ? &items_[pos] : nullptr;
}

const TPlaylistItem* TPlaylist::GetItem(std::int32_t pos) const {
    return pos >= 0 && pos < Count() ? &items_[pos] : nullptr;
}

std::size_t TPlaylist::Capacity() const {
    return room_;
}

// After loading 1000 titles the room is 1000; with storage for 3000 reserved, the next addition
// raises room_ to 1129 in Grow and moves nothing.
void TPlaylist::ReserveStorage(std::size_t count) {
    if (count > items_.capacity()) {
        items_.reserve(count);
        pathIndex_.Reserve(count);
    }
}

std::size_t TPlaylist::MemoryBytes() const {
    return (items_.capacity() + dormant_.capacity()) * sizeof(TPlaylistItem) +
           pathIndex_.MemoryBytes();
}

void TPlaylist::Grow() {
    if (items_.size() + 1 <= room_)
        return;
    // The 129th title finds 128 + 1 > 128 and sets the room to 128 + 1 + 128 = 257.
    room_ = items_.size() + 1 + RoomStep;
    // The array itself grows by at least a quarter, so that a long run of
    // additions costs linear time in all; it never holds less than the room,
    // so records move only when the room changes.
    if (room_ > items_.capacity()) {
        const std::size_t physical = std::max(room_, items_.capacity() + items_.capacity() / 4);
        items_.reserve(physical);
        pathIndex_.Reserve(physical);
    }
}

std::int32_t TPlaylist::NewItem() {
    Grow();
    items_.emplace_back();
    pathIndex_.Append();
    Restamp();
    return Count() - 1;
}

std::int32_t TPlaylist::AddItem(const TPlaylistItem& r) {
    return AddItem(TPlaylistItem(r)); // r may live in this array, which may move now
}

std::int32_t TPlaylist::AddItem(TPlaylistItem&& r) {
    // A path already present returns its position and leaves r untouched. Otherwise the probe
    // keeps the new path's neighbours, which NewItem does not disturb because its slot is not in
    // the tree yet.
    const PathIndex::Probe probe = pathIndex_.Find(items_, r.FileName);
    if (probe.found >= 0)
        return probe.found;

    TPlaylistItem copy = std::move(r);
    const std::int32_t p = NewItem();
    TPlaylistItem& item = items_[p];
    item = std::move(copy);
    item.Index = p;
    item.Left = -1;
    item.Right = -1;

    // In a tree grown by insertions the new leaf hangs below the later
    // inserted of its two in-order neighbours.
    if (probe.predecessor > probe.successor)
        items_[probe.predecessor].Right = p;
    else if (probe.successor >= 0)
        items_[probe.successor].Left = p;
    // With m at 0 and c at 1, adding f finds predecessor 1 and successor 0; 1 is the later, so f
    // becomes the right child of c. The first title has no neighbours, so no link is written and
    // it is the root.
    pathIndex_.Attach(probe, p);
    return p;
}

std::int32_t TPlaylist::FindItem(const TPlaylistItem& r) const {
    return FindItem(r.FileName);
}

std::int32_t TPlaylist::FindItem(std::string_view fileName) const {
    return pathIndex_.Find(items_, fileName).found;
}

void TPlaylist::Clear() {
    items_.clear();
    dormant_.clear();
    pathIndex_.Clear();
    Restamp();
}

// A Title written through the pointer from GetItem leaves the stamp as it was, so derived data
// would go on looking current.
void TPlaylist::SetTitle(std::int32_t pos, std::string title) {
    if (TPlaylistItem* item = GetItem(pos)) {
        item->Title = std::move(title);
        Restamp();
    }
}

std::vector<TPlaylistItem> TPlaylist::TakeDormant() {
    std::vector<TPlaylistItem> taken = std::move(dormant_);
    dormant_.clear();
    return taken;
}

void TPlaylist::AddDormant(TPlaylistItem r) {
    // Links and position refer to the array the record came from and mean nothing here.
    r.Index = -1;
    r.Left = -1;
    r.Right = -1;
    dormant_.push_back(std::move(r));
}

std::int32_t TPlaylist::DormantCount() const {
    return static_cast<std::int32_t>(dormant_.size());
}

const TPlaylistItem* TPlaylist::Dormant(std::int32_t i) const {
    return i >= 0 && i < DormantCount() ? &dormant_[i] : nullptr;
}

void TPlaylist::ReviveDormant() {
    // The list is moved out first, so dormant_ is already empty while AddItem runs. A record whose
    // path a title already has is dropped, since AddItem then only returns that title's position.
    std::vector<TPlaylistItem> dormant = std::move(dormant_);
    dormant_.clear();
    for (const TPlaylistItem& item : dormant)
        AddItem(item);
}

void TPlaylist::RebuildPathIndex() {
    pathIndex_.Clear();
    for (std::int32_t p = 0; p < Count(); ++p) {
        // The slot exists before the lookup but is attached after it, so Find meets only earlier
        // titles and a path cannot find itself.
        pathIndex_.Append();
        TPlaylistItem& item = items_[p];
        item.Left = -1;
        item.Right = -1;
        const PathIndex::Probe probe = pathIndex_.Find(items_, item.FileName);
        if (probe.found >= 0)
            continue;
        if (probe.predecessor > probe.successor)
            items_[probe.predecessor].Right = p;
        else if (probe.successor >= 0)
            items_[probe.successor].Left = p;
        pathIndex_.Attach(probe, p);
    }
}

std::int64_t TPlaylist::TotalSeconds() const {
    std::int64_t sum = 0;
    for (const TPlaylistItem& item : items_)
        sum += item.Length;
    // Rounding once, after the sum, keeps short titles from vanishing: two of 400 ms give (800 +
    // 500) / 1000 = 1.
    return (sum + 500) / 1000;
}

void TPlaylist::GetStatistics(TPlaylistStats& s) const {
    s = TPlaylistStats{};
    for (const TPlaylistItem& item : items_) {
        ++s.Titles;
        s.TotalLength += item.Length;
        s.TotalSize += item.FileSize;
        s.TotalPlays += item.Plays;
        if (item.Rating == NotRated) {
            ++s.UnratedCount;
            continue;
        }
        // Votes for and against both add up here: ratings of 5 and -3 make 8. The 64-bit absolute
        // value also holds for the lowest 32-bit rating.
        s.TotalVotes += std::llabs(item.Rating);
        if (item.Rating > 0)
            ++s.PositiveCount;
        else if (item.Rating < 0)
            ++s.NegativeCount;
        else
            ++s.NeutralCount;
    }
    s.TotalLength = (s.TotalLength + 500) / 1000;
}

TPlaylistItem* TPlaylist::ChooseRandom() {
    return ChooseRandom(ProgramRandom());
}

TPlaylistItem* TPlaylist::ChooseRandom(RandomSource& random) {
    return ChooseRandom(random, {});
}

TPlaylistItem* TPlaylist::ChooseRandom(RandomSource& random, const std::vector<bool>& excluded) {
    if (items_.empty())
        return nullptr;
    // Positions past the end of excluded count as not excluded, so an empty vector excludes
    // nothing.
    auto isExcluded = [&excluded](std::size_t i) { return i < excluded.size() && excluded[i]; };
    // The running sums go to a buffer kept from draw to draw only to spare
    // the allocation; every draw computes all of them afresh.
    thread_local std::vector<double> sums;
    sums.resize(items_.size());
    double total = 0.0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // A weight of 0 repeats the sum before it, and the bisection stops at the first of equal
        // sums. Weights 2, 0 and 1 give sums 2, 2 and 3: a threshold of 2 picks the first title,
        // 2.4 the third.
        const double weight = isExcluded(i) ? 0.0 : WeightOf(items_[i].Rating, items_[i].Plays);
        total = weight + total;
        sums[i] = total;
    }
    const double threshold = random.Next() * total;
    // The sums never decrease, so the first one reaching the threshold is
    // found by bisection.
    const auto reached = std::lower_bound(sums.begin(), sums.end(), threshold);
    // A threshold above the last sum falls back to the last title instead of running off the
    // array.
    auto chosen =
        reached == sums.end() ? sums.size() - 1 : static_cast<std::size_t>(reached - sums.begin());
    // Only a threshold of 0 can land on an excluded title: take the next one.
    while (isExcluded(chosen))
        if (++chosen == items_.size())
            return nullptr;
    return &items_[chosen];
}

} // namespace zarnu
