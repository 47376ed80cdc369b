/*
 * Checks that numbers keep the same characters in every text whatever locale the process runs
 * under. A table pairs a call that makes a text with the text expected from it. The test switches
 * from one locale to the next and runs the whole table under each, so a decimal comma or a foreign
 * thousands mark shows up as a difference.
 */
#include "common/Statistics.h"
#include "common/TextFormat.h"
#include "library/Playlist.h"

#include "support/ProcessLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zarnu {
namespace {

// Lengths add up to 90 s, shown as 1.5 Minuten, and sizes to 4'500'000 bytes, shown as 4.3 MiB.
// The rating stays as InitItem leaves it, which the statistics count as unrated.
TPlaylist ThreeUnratedTitles() {
    TPlaylist list;
    for (int i = 0; i < 3; ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/m/" + std::to_string(i) + ".mp3";
        item.Length = 30000;
        item.FileSize = 1'500'000;
        list.AddItem(item);
    }
    return list;
}

std::string RatingText(std::int32_t rating, std::int32_t plays) {
    TPlaylistItem item;
    InitItem(item);
    item.Rating = rating;
    item.Plays = plays;
    // RatingText is a stored field, so it has to be rebuilt after Rating and Plays change and
    // before it is read.
    UpdateItemTexts(item);
    return item.RatingText;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(NumberTexts, AreTheSameInEveryLocale) {
    struct Case {
        const char* what;
        // Held as a callable so that the text is made inside the locale loop and not while the
        // table is built.
        std::function<std::string()> text;
        const char* expected;
    };
    const Case cases[] = {
        {"one decimal", [] { return FormatOneDecimal(3, 2); }, "1.5"},
        {"negative", [] { return FormatOneDecimal(-625, 100); }, "-6.3"},
        {"exponent form", [] { return FormatOneDecimal(-98765432109, 1); }, "-9.876543E+10"},
        {"time span", [] { return FormatTimeSpan(90); }, "1.5 Minuten"},
        {"days", [] { return FormatTimeSpan(129600); }, "1.5 Tage"},
        {"thousands", [] { return FormatThousands(-1234567); }, "-1'234'567"},
        {"duration", [] { return FormatDuration(3723000); }, " 62:03"},
        {"rating", [] { return RatingText(-2, 4); }, "-2/4"},
        {"neutral rating", [] { return RatingText(0, 7); }, "\u00B10/7"},
        {"status line", [] { return StatusLineText(ThreeUnratedTitles()); },
         " 3 Titel, ca. 1.5 Minuten"},
        {"statistics", [] { return Joined(StatisticsLines(ThreeUnratedTitles())); },
         "3 Titel in der Playlist\n"
         "Positiv bewertet: 0 (0.0%)\n"
         "Mittelmäßig bewertet: 0 (0.0%)\n"
         "Negativ bewertet: 0 (0.0%)\n"
         "Unbewertet: 3 (100.0%)\n"
         "Bewertungen abgegeben: 0\n"
         "Titel abgespielt: 0\n"
         "\n"
         "Gesamtspielzeit: ca. 1.5 Minuten\n"
         "  = 0:.1:30\n"
         "  = 1 Audio-CDs (ca. 0.1 cm)\n"
         "\n"
         "Gesamtdatengröße: 4.3 MiB\n"
         "  = 4'500'000 Bytes\n"
         "  = 1 Daten-CDs (ca. 0.1 cm)\n"},
    };
    for (const char* name : test::kLocales) {
        const test::ProcessLocale locale(name);
        // A locale that did not become active is skipped without a failure.
        if (!locale.Active())
            continue;
        for (const Case& c : cases)
            EXPECT_EQ(c.text(), c.expected) << c.what << " in " << name;
    }
}

} // namespace
} // namespace zarnu
