/*
 * Keeps the waiting wishes as one entry per title, with the guests and addresses that asked for
 * it. Wish adds to an entry or opens a new one, TakeNext removes the best, and Waiting sorts by
 * the same rule, so the first one shown is the next one taken. FindTitles stands apart from that
 * state and searches the library by display title.
 */
#include "guests/GuestWishes.h"

#include "library/Playlist.h"
#include "library/PlaylistItem.h"

#include <QString>

#include <algorithm>

namespace zarnu {

std::string_view GuestWishes::Reason(Verdict verdict) {
    switch (verdict) {
    case Verdict::Registered:
        return "";
    case Verdict::Off:
        return "Wünsche sind gerade ausgeschaltet";
    case Verdict::Full:
        // The 20 is written out here and has to follow kMaxWaiting.
        return "Es warten schon 20 Wünsche";
    case Verdict::AlreadyWished:
        return "Du hast schon einen Wunsch offen";
    case Verdict::NoSuchTitle:
        return "Diesen Titel gibt es nicht mehr";
    }
    return "";
}

// Switching off drops the waiting wishes, so switching on again starts with an empty list.
void GuestWishes::SetOn(bool on) {
    on_ = on;
    if (!on_)
        wishes_.clear();
}

GuestWishes::Verdict GuestWishes::Wish(const std::string& guest, const std::string& address,
                                       std::int32_t title, std::string text) {
    if (!on_)
        return Verdict::Off;
    // Either match counts, so a second browser at the same address is refused too.
    if (WishOf(guest, address) != -1)
        return Verdict::AlreadyWished;
    auto wish = std::find_if(wishes_.begin(), wishes_.end(),
                             [&](const Entry& w) { return w.title == title; });
    if (wish == wishes_.end()) {
        // The limit counts titles, not guests: with 20 titles waiting, a wish for one of them
        // still gets in.
        if (wishes_.size() >= kMaxWaiting)
            return Verdict::Full;
        // order_ goes up only for a new entry, so later guests raise the count but leave the
        // title's rank among ties alone.
        wishes_.push_back({title, std::move(text), ++order_, {}, {}});
        wish = wishes_.end() - 1;
    }
    wish->guests.push_back(guest);
    wish->addresses.push_back(address);
    return Verdict::Registered;
}

std::vector<GuestWishes::Entry>::const_iterator GuestWishes::Best() const {
    // The comparison is turned round so that the smallest element is the most wished: 3 guests
    // beat 2, and with 2 each the lower first wins. An empty list gives end(), which TakeNext
    // rules out beforehand.
    return std::min_element(wishes_.begin(), wishes_.end(), [](const Entry& a, const Entry& b) {
        if (a.guests.size() != b.guests.size())
            return a.guests.size() > b.guests.size();
        return a.first < b.first;
    });
}

std::optional<std::int32_t> GuestWishes::TakeNext() {
    if (wishes_.empty())
        return std::nullopt;
    const auto best = Best();
    // Copied first, because erase ends the entry's life.
    const std::int32_t title = best->title;
    wishes_.erase(best);
    return title;
}

void GuestWishes::Remove(std::int32_t title) {
    std::erase_if(wishes_, [&](const Entry& w) { return w.title == title; });
}

void GuestWishes::Clear() {
    wishes_.clear();
}

std::vector<GuestWishShown> GuestWishes::Waiting() const {
    std::vector<const Entry*> order;
    for (const Entry& w : wishes_)
        order.push_back(&w);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
        if (a->guests.size() != b->guests.size())
            return a->guests.size() > b->guests.size();
        return a->first < b->first;
    });
    std::vector<GuestWishShown> shown;
    shown.reserve(order.size());
    for (const Entry* w : order)
        shown.push_back({w->title, w->text, static_cast<int>(w->guests.size())});
    return shown;
}

std::int32_t GuestWishes::WishOf(const std::string& guest, const std::string& address) const {
    for (const Entry& w : wishes_)
        if (std::find(w.guests.begin(), w.guests.end(), guest) != w.guests.end() ||
            std::find(w.addresses.begin(), w.addresses.end(), address) != w.addresses.end())
            return w.title;
    return -1;
}

std::unordered_map<std::string, std::int32_t> GuestWishes::ByGuest() const {
    std::unordered_map<std::string, std::int32_t> by;
    // Wish refuses a guest who has one open, so a guest stands under a single title and emplace
    // finds no earlier entry.
    for (const Entry& w : wishes_)
        for (const std::string& g : w.guests)
            by.emplace(g, w.title);
    return by;
}

std::unordered_map<std::string, std::int32_t> GuestWishes::ByAddress() const {
    std::unordered_map<std::string, std::int32_t> by;
    for (const Entry& w : wishes_)
        for (const std::string& a : w.addresses)
            by.emplace(a, w.title);
    return by;
}

std::vector<GuestFound> FindTitles(const TPlaylist& library, std::string_view query) {
    const QString wanted = QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size()))
                               .trimmed()
                               .toCaseFolded();
    std::vector<GuestFound> found;
    // Counted after trimming, in UTF-16 units: " a " finds nothing.
    if (wanted.size() < 2)
        return found;
    for (std::int32_t i = 0; i < library.Count() && found.size() < GuestWishes::kMaxFound; ++i) {
        const TPlaylistItem* item = library.GetItem(i);
        if (item && QString::fromStdString(item->Title).toCaseFolded().contains(wanted))
            found.push_back({item->Index, item->Title});
    }
    return found;
}

} // namespace zarnu
