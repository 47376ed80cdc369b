/*
 * Checks the statistics lines and the status line of a playlist against exact German texts.
 * Library turns short rows of numbers into a playlist, which the tests hand to StatisticsLines or
 * StatusLineText. Several tests pick single lines by index, so they depend on the order of the
 * fifteen lines that the first test spells out; a line added in the middle shifts those indexes.
 */
#include "common/Statistics.h"

#include "common/TextFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnu {
namespace {

// One title as a row in braces, so the order of the fields matters to the tests below. Length is
// in milliseconds and size in bytes.
struct Title {
    std::int32_t rating;
    std::int32_t plays;
    std::int32_t lengthMs;
    std::int32_t size;
};

TPlaylist Library(const std::vector<Title>& titles) {
    TPlaylist list;
    int n = 0;
    for (const Title& t : titles) {
        TPlaylistItem item;
        InitItem(item);
        // The counter gives each title a file name of its own, so that no two in a list share one.
        item.FileName = "/m/" + std::to_string(n++) + ".mp3";
        item.Rating = t.rating;
        item.Plays = t.plays;
        item.Length = t.lengthMs;
        item.FileSize = t.size;
        UpdateItemTexts(item);
        list.AddItem(item);
    }
    return list;
}

// Votes are summed by magnitude: 3 + 0 + 2 gives 5, and the unrated title adds nothing. A rating
// of 0 counts as middling, apart from unrated. The lengths make 3725 s, which is 1 h 2 min 5 s,
// with a dot in place of the leading zero.
TEST(Statistics, WorkedExample) {
    const TPlaylist list = Library({{3, 2, 1000000, 1000000},
                                    {0, 1, 1000000, 2000000},
                                    {-2, 3, 1000000, 1000000},
                                    {NotRated, 0, 725000, 1000000}});
    const std::vector<std::string> expected = {
        "4 Titel in der Playlist",
        "Positiv bewertet: 1 (25.0%)",
        "Mittelmäßig bewertet: 1 (25.0%)",
        "Negativ bewertet: 1 (25.0%)",
        "Unbewertet: 1 (25.0%)",
        "Bewertungen abgegeben: 5",
        "Titel abgespielt: 6",
        "",
        "Gesamtspielzeit: ca. 1.0 Stunden",
        "  = 1:.2:.5",
        "  = 1 Audio-CDs (ca. 0.1 cm)",
        "",
        "Gesamtdatengröße: 4.8 MiB",
        "  = 5'000'000 Bytes",
        "  = 1 Daten-CDs (ca. 0.1 cm)",
    };
    EXPECT_EQ(StatisticsLines(list), expected);
    EXPECT_EQ(StatusLineText(list), " 4 Titel, ca. 1.0 Stunden");
}

// With no titles the shares have no divisor, yet they must read 0.0% and not the NAN that
// FormatOneDecimal gives for 0 / 0.
TEST(Statistics, EmptyLibraryShowsZeroEverywhere) {
    const TPlaylist list;
    const std::vector<std::string> expected = {
        "0 Titel in der Playlist",
        "Positiv bewertet: 0 (0.0%)",
        "Mittelmäßig bewertet: 0 (0.0%)",
        "Negativ bewertet: 0 (0.0%)",
        "Unbewertet: 0 (0.0%)",
        "Bewertungen abgegeben: 0",
        "Titel abgespielt: 0",
        "",
        "Gesamtspielzeit: ca. 0 Sekunden",
        "  = 0:.0:.0",
        "  = 0 Audio-CDs (ca. 0.0 cm)",
        "",
        "Gesamtdatengröße: 0 Bytes",
        "  = 0 Bytes",
        "  = 0 Daten-CDs (ca. 0.0 cm)",
    };
    EXPECT_EQ(StatisticsLines(list), expected);
    EXPECT_EQ(StatusLineText(list), " 0 Titel, ca. 0 Sekunden");
}

TEST(Statistics, PercentagesOfThree) {
    const auto lines = StatisticsLines(Library({{1, 1, 0, 0}, {2, 1, 0, 0}, {0, 1, 0, 0}}));
    EXPECT_EQ(lines[1], "Positiv bewertet: 2 (66.7%)");
    EXPECT_EQ(lines[2], "Mittelmäßig bewertet: 1 (33.3%)");
    // 1 of 16 is 6.25 %, whose half goes up.
    std::vector<Title> sixteen(16, Title{0, 1, 0, 0});
    sixteen[0].rating = -1;
    EXPECT_EQ(StatisticsLines(Library(sixteen))[3], "Negativ bewertet: 1 (6.3%)");
}

// Neither 0.35 nor 1.05 has an exact binary form, so a share worked out in floating point could
// land on the wrong side of the half.
TEST(Statistics, ExactHalvesRoundAwayFromZero) {
    // 7 of 2000 titles are 0.35 %, 21 of 2000 1.05 %: exact halves.
    std::vector<Title> titles(2000, Title{0, 1, 0, 0});
    // Titles 0 to 6 become unrated and titles 7 to 27 positive, which leaves 1972 with a rating of
    // 0.
    for (int i = 0; i < 7; ++i)
        titles[static_cast<std::size_t>(i)].rating = NotRated;
    for (int i = 7; i < 28; ++i)
        titles[static_cast<std::size_t>(i)].rating = 1;
    const auto lines = StatisticsLines(Library(titles));
    EXPECT_EQ(lines[1], "Positiv bewertet: 21 (1.1%)");
    EXPECT_EQ(lines[4], "Unbewertet: 7 (0.4%)");
    // 63 s are 1.05 minutes.
    EXPECT_EQ(StatusLineText(Library({{NotRated, 0, 63000, 0}})), " 1 Titel, ca. 1.1 Minuten");
}

// The three votes make 3000000000 by magnitude, above the signed 32-bit range. The plays make
// 2147483647 + 2147483647 + 2 = 4294967296, exactly 2^32, which would wrap to 0 in 32 bits.
TEST(Statistics, SumsOfVotesAndPlaysBeyondThirtyTwoBits) {
    const auto lines = StatisticsLines(Library({{1'000'000'000, 2'147'483'647, 0, 0},
                                                {-1'000'000'000, 2'147'483'647, 0, 0},
                                                {1'000'000'000, 2, 0, 0}}));
    EXPECT_EQ(lines[5], "Bewertungen abgegeben: 3000000000");
    EXPECT_EQ(lines[6], "Titel abgespielt: 4294967296");
}

TEST(Statistics, PlayTimeLines) {
    struct Case {
        std::int32_t ms;
        const char* clock;
        const char* discs;
    };
    // A disc holds 80 minutes, so 4800 s fill one and one second more starts a second.
    // Milliseconds are rounded to whole seconds before discs are counted: 499 gives none, 500
    // gives one. The heights agree with 0.135 cm per disc, so ten make 1.35 cm, shown as 1.4.
    const Case cases[] = {
        {4800000, "  = 1:20:.0", "  = 1 Audio-CDs (ca. 0.1 cm)"},
        {4801000, "  = 1:20:.1", "  = 2 Audio-CDs (ca. 0.3 cm)"},
        {36000000, "  = 10:.0:.0", "  = 8 Audio-CDs (ca. 1.1 cm)"},
        {45296000, "  = 12:34:56", "  = 10 Audio-CDs (ca. 1.4 cm)"},
        {499, "  = 0:.0:.0", "  = 0 Audio-CDs (ca. 0.0 cm)"},
        {500, "  = 0:.0:.1", "  = 1 Audio-CDs (ca. 0.1 cm)"},
    };
    for (const Case& c : cases) {
        const auto lines = StatisticsLines(Library({{NotRated, 0, c.ms, 0}}));
        EXPECT_EQ(lines[9], c.clock) << c.ms;
        EXPECT_EQ(lines[10], c.discs) << c.ms;
    }
}

TEST(Statistics, SizeLines) {
    struct Case {
        std::vector<std::int32_t> sizes;
        const char* size;
        const char* discs;
    };
    // The unit is chosen before rounding, so 1048575 bytes stay in KiB and read 1024.0. A data
    // disc holds 734003200 bytes, which is 700 MiB, and a single byte more needs another one.
    const Case cases[] = {
        {{1023}, "Gesamtdatengröße: 1023 Bytes", "  = 1 Daten-CDs (ca. 0.1 cm)"},
        {{1024}, "Gesamtdatengröße: 1.0 KiB", "  = 1 Daten-CDs (ca. 0.1 cm)"},
        {{1048575}, "Gesamtdatengröße: 1024.0 KiB", "  = 1 Daten-CDs (ca. 0.1 cm)"},
        {{1048576}, "Gesamtdatengröße: 1.0 MiB", "  = 1 Daten-CDs (ca. 0.1 cm)"},
        {{734003200}, "Gesamtdatengröße: 700.0 MiB", "  = 1 Daten-CDs (ca. 0.1 cm)"},
        {{734003200, 1}, "Gesamtdatengröße: 700.0 MiB", "  = 2 Daten-CDs (ca. 0.3 cm)"},
        {{1073741824}, "Gesamtdatengröße: 1.0 GiB", "  = 2 Daten-CDs (ca. 0.3 cm)"},
        // Sizes are signed 32-bit: the low bits of a file above 2 GiB can be negative.
        {{-1000}, "Gesamtdatengröße: -1000 Bytes", "  = 0 Daten-CDs (ca. 0.0 cm)"},
    };
    for (const Case& c : cases) {
        std::vector<Title> titles;
        for (std::int32_t s : c.sizes)
            titles.push_back({NotRated, 0, 0, s});
        const auto lines = StatisticsLines(Library(titles));
        EXPECT_EQ(lines[12], c.size);
        EXPECT_EQ(lines[14], c.discs);
    }
}

TEST(Statistics, TebibytesFromManyLargeFiles) {
    std::vector<Title> titles(600, Title{NotRated, 0, 0, 2147483647});
    const auto lines = StatisticsLines(Library(titles));
    EXPECT_EQ(lines[12], "Gesamtdatengröße: 1.2 TiB");
    // The LL suffix makes this a 64-bit product; 1288490188200 does not fit into an int.
    EXPECT_EQ(lines[13], "  = " + FormatThousands(600LL * 2147483647) + " Bytes");
    EXPECT_EQ(lines[14], "  = 1756 Daten-CDs (ca. 237.1 cm)");
}

} // namespace
TEST(Statistics, TheStatusLineNamesTheKeptTitlesBesideTheCount) {
    TPlaylist list = Library({{1, 1, 60000, 0}, {2, 1, 60000, 0}});
    TPlaylistItem kept;
    InitItem(kept);
    // An hour for each kept title would lift the total from two minutes to over three hours if it
    // were counted.
    kept.Length = 3600000;
    for (int i = 0; i < 3; ++i) {
        kept.FileName = "/media/party/weg" + std::to_string(i) + ".mp3";
        list.AddDormant(kept);
    }
    // Count and time are the live titles'.
    EXPECT_EQ(StatusLineText(list), " 2 Titel, ca. 2.0 Minuten (3 aufbewahrt)");
}

} // namespace zarnu
