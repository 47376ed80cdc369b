#include "common/Statistics.h"

#include "common/TextFormat.h"

#include <string>

namespace zarnu {

namespace {

constexpr std::int64_t SecondsPerAudioDisc = 4800;   // 80 minutes
constexpr std::int64_t BytesPerDataDisc = 734003200; // 700 MiB
// A disc in a stack is 0.135 cm high: counts are multiplied by 135 / 1000.
constexpr std::int64_t DiscHeightThousandthsCm = 135;

std::string Percentage(std::int32_t n, std::int32_t titles) {
    // An empty library has no shares; 0.0 reads better than a not-a-number text.
    if (titles == 0)
        return FormatOneDecimal(0, 1);
    return FormatOneDecimal(std::int64_t{n} * 100, titles);
}

std::string CountLine(const char* label, std::int32_t n, std::int32_t titles) {
    return label + std::to_string(n) + " (" + Percentage(n, titles) + "%)";
}

// "%d:%2d:%2d" with the padding blanks shown as "." (3725 s gives 1:.2:.5).
std::string ClockText(std::int64_t t) {
    auto padded = [](std::int64_t v) {
        const std::string digits = std::to_string(v);
        return digits.size() < 2 ? "." + digits : digits;
    };
    return std::to_string(t / 3600) + ":" + padded((t / 60) % 60) + ":" + padded(t % 60);
}

std::string DiscText(std::int64_t count, const char* kind) {
    return std::to_string(count) + kind + FormatOneDecimal(count * DiscHeightThousandthsCm, 1000) +
           " cm)";
}

std::string SizeText(std::int64_t b) {
    struct Unit {
        std::int64_t size;
        const char* name;
    };
    static constexpr Unit units[] = {
        {1024LL, " KiB"}, {1048576LL, " MiB"}, {1073741824LL, " GiB"}, {1099511627776LL, " TiB"}};
    if (b < 1024)
        return std::to_string(b) + " Bytes";
    for (std::size_t i = 0; i + 1 < std::size(units); ++i)
        if (b < units[i + 1].size)
            return FormatOneDecimal(b, units[i].size) + units[i].name;
    return FormatOneDecimal(b, units[3].size) + units[3].name;
}

// Ceiling division for the non-negative totals, as (t + d - 1) div d; the sum
// is taken in unsigned arithmetic so that totals near the 64-bit limit cannot overflow.
std::int64_t DiscCount(std::int64_t total, std::int64_t perDisc) {
    if (total < 0)
        return (total + perDisc - 1) / perDisc;
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(total) + static_cast<std::uint64_t>(perDisc) - 1) /
        static_cast<std::uint64_t>(perDisc));
}

} // namespace

std::string StatusLineText(const TPlaylist& list) {
    std::string text =
        " " + std::to_string(list.Count()) + " Titel, ca. " + FormatTimeSpan(list.TotalSeconds());
    // Titles of folders out of reach are not in the count, but not lost either.
    if (list.DormantCount() > 0)
        text += " (" + std::to_string(list.DormantCount()) + " aufbewahrt)";
    return text;
}

std::vector<std::string> StatisticsLines(const TPlaylist& list) {
    TPlaylistStats s;
    list.GetStatistics(s);
    return {
        std::to_string(s.Titles) + " Titel in der Playlist",
        CountLine("Positiv bewertet: ", s.PositiveCount, s.Titles),
        CountLine("Mittelmäßig bewertet: ", s.NeutralCount, s.Titles),
        CountLine("Negativ bewertet: ", s.NegativeCount, s.Titles),
        CountLine("Unbewertet: ", s.UnratedCount, s.Titles),
        "Bewertungen abgegeben: " + std::to_string(s.TotalVotes),
        "Titel abgespielt: " + std::to_string(s.TotalPlays),
        "",
        "Gesamtspielzeit: ca. " + FormatTimeSpan(s.TotalLength),
        "  = " + ClockText(s.TotalLength),
        "  = " + DiscText(DiscCount(s.TotalLength, SecondsPerAudioDisc), " Audio-CDs (ca. "),
        "",
        "Gesamtdatengröße: " + SizeText(s.TotalSize),
        "  = " + FormatThousands(s.TotalSize) + " Bytes",
        "  = " + DiscText(DiscCount(s.TotalSize, BytesPerDataDisc), " Daten-CDs (ca. "),
    };
}

} // namespace zarnu
