// The title list with 100,000 titles: painting a screenful of rows, a re-sort
// with its repaint, and a search through all titles, each beside a reference
// measured in the same run (plain fills, a plain sort, a plain scan).
#include "common/JukeboxState.h"
#include "library/DisplayOrder.h"
#include "player/TitleSearch.h"
#include "ui/RowPainter.h"
#include "ui/TitleListDelegate.h"
#include "ui/TitleListView.h"
#include "ui/WindowFonts.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <numeric>
#include <random>

using namespace zarnu;

namespace {

// The jukebox state these benchmarks share, as one session would.
JukeboxState& BenchState() {
    // Built on the first call and kept until after main returns, so it outlives the QApplication;
    // main empties it before that.
    static JukeboxState jukebox;
    return jukebox;
}

constexpr int Titles = 100'000;
constexpr int ListWidth = 465;
constexpr int ScreenRows = 20;

// UTF-8 text. Some literals are split because a hex escape takes every hex digit that follows:
// unsplit, the "e" after \x9F would be read as part of the escape.
const char* const Words[] = {"Love",
                             "Night",
                             "Blue",
                             "Stra\xC3\x9F"
                             "e",
                             "Dream",
                             "Fire",
                             "M\xC3\xA4"
                             "dchen",
                             "Road",
                             "Heart",
                             "Sommer",
                             "Rain",
                             "Gold",
                             "\xC3\x9C"
                             "ber",
                             "Time",
                             "River",
                             "Light"};

// Fills the shared state that every benchmark here reads, so main calls it before running them.
void MakeLibrary() {
    // A fixed seed gives the same library on every run. Adding, removing or reordering a draw
    // below changes all titles after it.
    std::mt19937 random(20240611);
    auto list = std::make_unique<TPlaylist>();
    for (int i = 0; i < Titles; ++i) {
        TPlaylistItem item;
        InitItem(item);
        item.FileName = "/music/" + std::to_string(random()) + "/" + std::to_string(i) + ".mp3";
        item.Title = "Artist " + std::to_string(random() % 5000) + " - ";
        // Two to six words, as the remainder is 0 to 4.
        const int words = 2 + static_cast<int>(random() % 5);
        for (int w = 0; w < words; ++w) {
            item.Title += Words[random() % std::size(Words)];
            item.Title += ' ';
        }
        item.Length = static_cast<std::int32_t>(60'000 + random() % 400'000);
        // Remainders 3 to 9 pass, so about seven titles in ten get plays and a rating; the others
        // keep what InitItem set.
        if (random() % 10 >= 3) {
            item.Plays = static_cast<std::int32_t>(1 + random() % 20);
            // The cast comes before the subtraction because the generator's numbers are unsigned:
            // a remainder of 2 gives -3 instead of wrapping. Ratings run from -5 to 5.
            item.Rating = static_cast<std::int32_t>(random() % 11) - 5;
        }
        UpdateItemTexts(item);
        list->AddItem(item);
    }
    // The list moves into the state first, since SetSortOrder is given only the state.
    BenchState().MainPlaylist = std::move(list);
    SetSortOrder(BenchState(), 0);
}

const QBrush Background(Qt::white);
const QColor Text(Qt::black);

// Looks up and builds each row anew, so the measured time covers MakeTitleRow as well as the
// painting. Rows wrap at the end of the list: from firstRow 99,990, the last ten rows show display
// rows 0 to 9.
void PaintScreenful(QPainter& painter, const RowPainter& rows, int firstRow) {
    for (int r = 0; r < ScreenRows; ++r) {
        const QRect rect(0, r * TitleListDelegate::RowHeight, ListWidth,
                         TitleListDelegate::RowHeight);
        const TitleRow row = MakeTitleRow(*TitleForRow(BenchState(), (firstRow + r) % Titles));
        rows.paint(painter, rect, &row, Background, Text);
    }
}

void BM_Screenful_RowPainter(benchmark::State& state) {
    QImage image(ListWidth, ScreenRows * TitleListDelegate::RowHeight,
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const RowPainter rows(WindowFont());
    int first = 0;
    for (auto _ : state) {
        PaintScreenful(painter, rows, first);
        // 7919 shares no factor with 100,000, so every start row comes up once before one repeats.
        // After 95,028 comes 102,947, which wraps to 2,947.
        first = (first + 7919) % Titles;
    }
}
BENCHMARK(BM_Screenful_RowPainter)->Unit(benchmark::kMicrosecond);

// Reference: the same rectangles filled with a plain colour.
void BM_Screenful_PlainFill(benchmark::State& state) {
    // Same size and pixel format as in BM_Screenful_RowPainter, so the two times can be compared.
    QImage image(ListWidth, ScreenRows * TitleListDelegate::RowHeight,
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (auto _ : state) {
        for (int r = 0; r < ScreenRows; ++r) {
            painter.fillRect(
                QRect(0, r * TitleListDelegate::RowHeight, ListWidth, TitleListDelegate::RowHeight),
                Background);
        }
    }
}
BENCHMARK(BM_Screenful_PlainFill)->Unit(benchmark::kMicrosecond);

// A real list view over the whole library, scrolled and repainted.
struct ListFixture {
    ListFixture() {
        view.setFont(WindowFont());
        // Lets the view take one row's size for all instead of asking the delegate about each of
        // the 100,000.
        view.setUniformItemSizes(true);
        model.ResetRows(BenchState().MainPlaylist->Count());
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(ListWidth, ScreenRows * TitleListDelegate::RowHeight + 2);
        view.show();
        QApplication::processEvents();
        // The viewport has its final size only once the window is shown and its events are
        // handled.
        image = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Renders at once into the image, without waiting for a paint event.
    void Repaint() { view.viewport()->render(&image); }

    // The view owns neither model nor delegate. Declared after them, it is destroyed before them.
    TitleListModel model{BenchState()};
    TitleListDelegate delegate;
    TitleListView view;
    QImage image;
};

void BM_ListView_ScrollAndRepaint(benchmark::State& state) {
    ListFixture list;
    QScrollBar* bar = list.view.verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // The max keeps the modulo from dividing by zero when there is nothing to scroll. With a
        // maximum of 5 the values run 1, 2, 3, 4, 0.
        value = (value + 1) % std::max(1, bar->maximum());
        bar->setValue(value);
        list.Repaint();
    }
}
BENCHMARK(BM_ListView_ScrollAndRepaint)->Unit(benchmark::kMicrosecond);

// A header click: the new display order, then the repaint of the list.
void BM_HeaderClick_ResortAndRepaint(benchmark::State& state) {
    ListFixture list;
    const auto order = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        SetSortOrder(BenchState(), order);
        list.model.OrderChanged();
        list.Repaint();
    }
    // Puts back the order MakeLibrary set, so later benchmarks don't depend on which argument ran
    // last.
    SetSortOrder(BenchState(), 0);
}
BENCHMARK(BM_HeaderClick_ResortAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: a plain sort of the positions by one integer field.
void BM_Reference_PlainSort(benchmark::State& state) {
    // Copied out before timing, so the sort compares plain integers without going through the
    // playlist.
    std::vector<std::int32_t> ratings(Titles);
    for (int i = 0; i < Titles; ++i) {
        ratings[static_cast<std::size_t>(i)] = BenchState().MainPlaylist->GetItem(i)->Rating;
    }
    std::vector<std::int32_t> order(Titles);
    for (auto _ : state) {
        // Refilled on each pass; otherwise every pass after the first would sort positions already
        // in order.
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
            return ratings[static_cast<std::size_t>(a)] < ratings[static_cast<std::size_t>(b)];
        });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_Reference_PlainSort)->Unit(benchmark::kMillisecond);

// A search that tests every title: the text occurs in none.
void BM_Search_AllTitles(benchmark::State& state) {
    for (auto _ : state) {
        // "Road" is among the words but "Zzyzx" is not, so no title can match in full.
        const FindResult result = FindFrom(BenchState(), -1, "Zzyzx Road");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Search_AllTitles)->Unit(benchmark::kMillisecond);

// Reference: a plain case-sensitive scan of the titles in library order.
void BM_Reference_PlainScan(benchmark::State& state) {
    const std::string_view needle = "zzyzx road";
    for (auto _ : state) {
        int found = -1;
        // The early exit never happens with this needle, so each pass reads all 100,000 titles.
        for (int i = 0; i < Titles && found < 0; ++i) {
            if (BenchState().MainPlaylist->GetItem(i)->Title.find(needle) != std::string::npos) {
                found = i;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Reference_PlainScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform when constructed. The 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Qt took the C locale from the environment: flags and figures use ".".
    std::setlocale(LC_NUMERIC, "C");
    RegisterWindowFonts();
    MakeLibrary();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before the titles it may point into are freed.
    BenchState().CurItem = nullptr;
    BenchState().MainPlaylist.reset();
    return 0;
}
