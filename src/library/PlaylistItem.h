#pragma once

#include <cstdint>
#include <string>

namespace zarnu {

// The rating of a title that was never voted on. Reserved: every test for an
// unrated title compares with exactly this value.
inline constexpr std::int32_t NotRated = 201527;

// One title of the library. Texts are UTF-8.
struct TPlaylistItem {
    std::int32_t Index = -1;        // position in its library's array, -1 outside one
    std::int32_t Left = -1;         // path index: child that sorts before, -1 for none
    std::int32_t Right = -1;        // path index: child that sorts after, -1 for none
    std::string FileName;           // full path, key of the path index
    std::int32_t FileTime = 0;      // packed DOS date (high 16 bits) and time (low 16 bits)
    std::int32_t FileSize = 0;      // low 32 bits of the size
    std::int32_t Length = 0;        // milliseconds, 0 while unknown
    std::string LengthText;         // FormatDuration(Length), at most 7 characters
    std::string Title;              // display title
    std::int32_t Rating = NotRated; // sum of all votes
    std::int32_t Plays = 0;         // runs with at least one vote
    std::string RatingText;         // the verdict as text, at most 15 characters
};

// Resets every field; the texts become "—" and "---".
void InitItem(TPlaylistItem& item);
// " m:ss" (blank, whole minutes, seconds truncated); "—" for 0. A negative
// duration, which only damaged data can carry, gets a minus sign before its
// magnitude: " -1:01" for -61000.
std::string FormatDuration(std::int32_t ms);
// Recomputes LengthText and RatingText from Length, Rating and Plays.
void UpdateItemTexts(TPlaylistItem& item);
// The rating after a vote of v: v on an unrated title, else the sum, held at
// the ends of the 32-bit range. A sum equal to NotRated steps on past it (to
// NotRated + 1 going up, NotRated - 1 going down): a vote never unrates a title.
std::int32_t RatingAfterVote(std::int32_t rating, std::int32_t v);
// Plays + 1, held at the largest 32-bit value.
std::int32_t PlaysAfterRun(std::int32_t plays);
// Registers vote v on the item, counting a run when newRun is set, and
// refreshes its texts.
void ApplyVote(TPlaylistItem& item, std::int32_t v, bool newRun);
// Selection weight: 201527 unrated, 1 neutral, else Rating/Plays + 1 floored
// at 0. A rated record with Plays of 0 or less (damaged data) counts Plays as 1.
double ItemWeight(const TPlaylistItem& item);

// The first `chars` characters (UTF-8 code points) of text.
std::string Utf8Prefix(const std::string& text, std::size_t chars);

} // namespace zarnu
