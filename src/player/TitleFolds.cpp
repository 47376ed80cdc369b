/*
 * Keeps case folded copies of a library's titles and tells by its TitlesStamp and title count
 * whether they still match. A single static set serves the main playlist: MainTitleFolds rebuilds
 * it whole when it no longer matches, while SetMainTitle replaces one entry and takes over the new
 * stamp. That set has no lock.
 */
#include "player/TitleFolds.h"

#include "common/JukeboxState.h"
#include "library/Playlist.h"

#include <QString>

namespace zarnu {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without
        // the cast.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

TitleFolds& MainFolds() {
    static TitleFolds folds;
    return folds;
}

} // namespace

std::string LowerAsciiAZ(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

std::string FoldedForSearch(std::string_view text) {
    if (IsAscii(text))
        return LowerAsciiAZ(text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toCaseFolded()
        .toStdString();
}

TitleFolds::TitleFolds(const TPlaylist& list) : stamp_(list.TitlesStamp()) {
    folded_.reserve(static_cast<std::size_t>(list.Count()));
    for (std::int32_t pos = 0; pos < list.Count(); ++pos)
        folded_.push_back(FoldedForSearch(list.GetItem(pos)->Title));
}

bool TitleFolds::IsFor(const TPlaylist& list) const {
    return stamp_ == list.TitlesStamp() && Count() == list.Count();
}

void TitleFolds::SetTitle(TPlaylist& list, std::int32_t pos, std::string title) {
    // Asked before the list changes, because afterwards the stamps may differ even for folds that
    // were current. Stale folds keep their old stamp, so the next MainTitleFolds folds everything.
    const bool current = IsFor(list);
    std::string folded = current ? FoldedForSearch(title) : std::string();
    list.SetTitle(pos, std::move(title));
    if (current && pos >= 0 && pos < Count()) {
        folded_[static_cast<std::size_t>(pos)] = std::move(folded);
        stamp_ = list.TitlesStamp();
    }
}

const TitleFolds& MainTitleFolds(const JukeboxState& state) {
    TitleFolds& folds = MainFolds();
    if (state.MainPlaylist && !folds.IsFor(*state.MainPlaylist))
        folds = TitleFolds(*state.MainPlaylist);
    return folds;
}

void SetMainTitle(JukeboxState& state, std::int32_t pos, std::string title) {
    if (state.MainPlaylist)
        MainFolds().SetTitle(*state.MainPlaylist, pos, std::move(title));
}

} // namespace zarnu
