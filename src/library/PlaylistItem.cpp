/*
 * Turns the raw numbers of a record into its display texts and applies votes to them. LengthText
 * and RatingText are derived from Length, Rating and Plays, so code that changes one of these has
 * to call UpdateItemTexts afterwards, as InitItem and ApplyVote do.
 */
#include "library/PlaylistItem.h"

#include "library/Weight.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zarnu {

namespace {

constexpr const char* EmDash = "\u2014";
constexpr const char* PlusMinus = "\u00B1";
constexpr std::size_t LengthTextChars = 7;
constexpr std::size_t RatingTextChars = 15;

void AppendNumber(std::string& out, std::int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec; // 24 characters always hold a 64-bit number
    out.append(buffer, end);
}

} // namespace

// The cut falls before the first byte of the character after the last one wanted, so no sequence
// is split: one character of an em dash followed by "a" keeps all three bytes of the dash.
std::string Utf8Prefix(const std::string& text, std::size_t chars) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that does not continue a sequence starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == chars)
            return text.substr(0, i);
    }
    return text;
}

void InitItem(TPlaylistItem& item) {
    item.Index = -1;
    item.Left = -1;
    item.Right = -1;
    item.FileName.clear();
    item.FileTime = 0;
    item.FileSize = 0;
    item.Length = 0;
    item.Title.clear();
    item.Rating = NotRated;
    item.Plays = 0;
    UpdateItemTexts(item);
}

std::string FormatDuration(std::int32_t ms) {
    if (ms == 0)
        return EmDash;
    std::string text = " ";
    // In 64 bits the lowest 32-bit value can be negated without overflow.
    std::int64_t magnitude = ms;
    if (magnitude < 0) {
        text += '-';
        magnitude = -magnitude;
    }
    AppendNumber(text, magnitude / 60000);
    text += ':';
    // For 754321 ms the minutes are 12, the tens 75 % 6 = 3 and the units 754 % 10 = 4: " 12:34".
    text += static_cast<char>('0' + magnitude / 10000 % 6);
    text += static_cast<char>('0' + magnitude / 1000 % 10);
    return text;
}

void UpdateItemTexts(TPlaylistItem& item) {
    // 60000000 ms formats as " 1000:00", eight characters, and is cut to " 1000:0".
    item.LengthText = Utf8Prefix(FormatDuration(item.Length), LengthTextChars);

    std::string text;
    if (item.Rating == NotRated) {
        text = "---";
    } else {
        if (item.Rating == 0)
            text = PlusMinus;
        else if (item.Rating > 0)
            text = "+";
        // A negative rating brings its own minus sign, so only zero and positive ones get a prefix
        // above: -2 in 5 runs reads "-2/5".
        AppendNumber(text, item.Rating);
        text += '/';
        AppendNumber(text, item.Plays);
    }
    item.RatingText = Utf8Prefix(text, RatingTextChars);
}

std::int32_t RatingAfterVote(std::int32_t rating, std::int32_t v) {
    // An unrated title counts from 0, so even a vote of 0 makes it rated. The sum is taken in 64
    // bits and clamped before it is narrowed.
    const std::int64_t base = rating == NotRated ? 0 : rating;
    const auto sum = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(base + v, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));
    if (sum != NotRated)
        return sum;
    // A rating of 201526 with a vote of 1 would reach 201527 and read as unrated; it becomes
    // 201528.
    return v > 0 ? NotRated + 1 : NotRated - 1;
}

std::int32_t PlaysAfterRun(std::int32_t plays) {
    return plays == std::numeric_limits<std::int32_t>::max() ? plays : plays + 1;
}

void ApplyVote(TPlaylistItem& item, std::int32_t v, bool newRun) {
    item.Rating = RatingAfterVote(item.Rating, v);
    if (newRun)
        item.Plays = PlaysAfterRun(item.Plays);
    UpdateItemTexts(item);
}

double ItemWeight(const TPlaylistItem& item) {
    // ChooseRandom calls the same WeightOf, so this is the weight a title has in a draw unless it
    // is excluded.
    return WeightOf(item.Rating, item.Plays);
}

} // namespace zarnu
