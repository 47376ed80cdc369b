#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarnu {

class TPlaylist;

// A title the guests wish, as the page and the window show it.
struct GuestWishShown {
    std::int32_t title = -1; // the title's place in the library
    std::string text;        // its display title
    int count = 0;           // how many guests wish it
};

// A title the guests' search found: its place in the library and its display
// title, nothing of its file.
struct GuestFound {
    std::int32_t title = -1;
    std::string text;
};

// The titles the guests wish, on the GUI thread: one open wish per guest (by
// browser and by address), at most kMaxWaiting titles waiting. The next title
// is the most wished one, ties going to the one wished first.
class GuestWishes {
  public:
    static constexpr std::size_t kMaxWaiting = 20;
    static constexpr std::size_t kMaxFound = 20;

    enum class Verdict { Registered, Off, Full, AlreadyWished, NoSuchTitle };
    // The guest's words for a verdict that is no registration.
    static std::string_view Reason(Verdict verdict);

    void SetOn(bool on);
    bool On() const noexcept { return on_; }

    Verdict Wish(const std::string& guest, const std::string& address, std::int32_t title,
                 std::string text);
    // The most wished title, taken from the wishes; none while none waits.
    std::optional<std::int32_t> TakeNext();
    // The host's removal in the window; also when the title played.
    void Remove(std::int32_t title);
    // When the library changes under the wishes: places mean other titles.
    void Clear();

    // Most wished first.
    std::vector<GuestWishShown> Waiting() const;
    // The title this guest (browser or address) wishes, or -1.
    std::int32_t WishOf(const std::string& guest, const std::string& address) const;
    // Each wishing browser's and address's title.
    std::unordered_map<std::string, std::int32_t> ByGuest() const;
    std::unordered_map<std::string, std::int32_t> ByAddress() const;

  private:
    struct Entry {
        std::int32_t title;
        std::string text;
        std::uint64_t first; // the order of its first wish
        std::vector<std::string> guests;
        std::vector<std::string> addresses;
    };
    std::vector<Entry>::const_iterator Best() const;

    bool on_ = true;
    std::uint64_t order_ = 0;
    std::vector<Entry> wishes_;
};

// Up to GuestWishes::kMaxFound titles of the library whose display title
// contains `query`, folded for case over the whole of Unicode, in library
// order; none for a query of fewer than two letters.
std::vector<GuestFound> FindTitles(const TPlaylist& library, std::string_view query);

} // namespace zarnu
