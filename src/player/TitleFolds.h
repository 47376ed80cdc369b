#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnu {

class TPlaylist;
struct JukeboxState;

// Lower case for the search text: only the letters A to Z change; every
// other byte, umlauts and all UTF-8 sequences included, stays as it is.
std::string LowerAsciiAZ(std::string_view text);

// Case folding of the whole of Unicode ("ÜBER" becomes "über", "ß" stays);
// for ASCII that is A to Z alone.
std::string FoldedForSearch(std::string_view text);

// Every title of one library case folded for the search. Folding is most of
// a search's cost, so it is done once per version of the titles (the
// library's TitlesStamp) instead of on every key.
class TitleFolds {
  public:
    TitleFolds() = default;
    // Folds every title; any thread may do it while the library stays unchanged.
    explicit TitleFolds(const TPlaylist& list);

    // Whether these are the folds of the library's titles as they are now.
    bool IsFor(const TPlaylist& list) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(folded_.size()); }
    std::string_view At(std::int32_t pos) const { return folded_[static_cast<std::size_t>(pos)]; }

    // Gives one title another Title, folding only that one when these folds
    // were current: a title read again must not cost a fold of all titles.
    void SetTitle(TPlaylist& list, std::int32_t pos, std::string title);

  private:
    std::uint64_t stamp_ = 0; // no library has it
    std::vector<std::string> folded_;
};

// The folds of MainPlaylist, made anew when its titles changed (GUI thread only).
const TitleFolds& MainTitleFolds(const JukeboxState& state);
// Sets a title of MainPlaylist, keeping MainTitleFolds current.
void SetMainTitle(JukeboxState& state, std::int32_t pos, std::string title);

} // namespace zarnu
