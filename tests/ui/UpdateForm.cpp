// The progress window of the library rebuild, on the offscreen platform.
#include "ui/UpdateForm.h"
#include "ui/StatusPie.h"
#include "update/Update.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "fixtures/Fixtures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zarnu {
namespace {

// Tests the rebuild's progress pie from single points up to whole library rebuilds. The pie is
// first painted into plain images, whose magenta ground differs from both pie colours and so
// reveals untouched pixels. The form is then stepped by hand under a clock that the test moves,
// which makes its paint limit countable. Finally real rebuilds over temporary folders drive it:
// UpdatePlaylist reports to an observer handed in, while RunUpdatePlaylist has a window of its own
// behind the global UpdateForm and can be cancelled.
const QColor kFill(0, 192, 255);
const QColor kRest(0, 96, 128);
const QColor kBackground(255, 0, 255);

QImage PaintedPie(std::int32_t progress) {
    QImage image(kStatusPieSize, kStatusPieSize, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    PaintStatusPie(painter, progress, kFill, kRest);
    return image;
}

TEST(StatusPieTest, RadialPointRoundsToEvenPixels) {
    // The points lie on a circle of radius 24 around (20, 20), clockwise from 12 o'clock at 3.6
    // degrees for each step of progress. They fall outside the 40 pixel square on purpose of the
    // radial's length: the disc's radius is 20, so a line to such a point crosses its edge.
    // Progress 10 is 36 degrees, which gives 20 + 14 = 34 and 20 - 19 = 1.
    EXPECT_EQ(StatusPiePoint(0), QPoint(20, -4));
    EXPECT_EQ(StatusPiePoint(25), QPoint(44, 20));
    EXPECT_EQ(StatusPiePoint(50), QPoint(20, 44));
    EXPECT_EQ(StatusPiePoint(75), QPoint(-4, 20));
    EXPECT_EQ(StatusPiePoint(10), QPoint(34, 1)); // 14.11 and 19.42 rounded
}

TEST(StatusPieTest, QuartersOfTheDisc) {
    // Probes in the four quarters, clear of the radials: top right, bottom
    // right, bottom left, top left.
    const QPoint quarters[4] = {{30, 8}, {30, 32}, {10, 32}, {10, 8}};
    struct Case {
        std::int32_t progress;
        int filledQuarters; // counted clockwise from 12 o'clock
    };
    // Progress 0 is the edge case: both radials coincide, and the whole disc has to show the rest
    // colour, not the fill.
    for (const Case c : {Case{0, 0}, Case{25, 1}, Case{50, 2}, Case{75, 3}}) {
        SCOPED_TRACE(c.progress);
        const QImage image = PaintedPie(c.progress);
        // The probes are listed clockwise, so at progress 50 quarters 0 and 1 have the fill
        // colour, 2 and 3 the rest.
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(image.pixelColor(quarters[q]), q < c.filledQuarters ? kFill : kRest)
                << "quarter " << q;
        // Outside the disc nothing is painted; the centre column is inside it.
        EXPECT_EQ(image.pixelColor(0, 0), kBackground);
        // This corner is about 27 pixels from the centre, beyond the radius of 20; the two points
        // below are 19 and 18 away.
        EXPECT_EQ(image.pixelColor(39, 39), kBackground);
        EXPECT_NE(image.pixelColor(20, 1), kBackground);
        EXPECT_NE(image.pixelColor(20, 38), kBackground);
    }
}

TEST(StatusPieTest, EveryPixelIsOneOfTheTwoColours) {
    // Steps of 7 give mostly slanted radials, where smoothed edges would produce blended colours
    // and fail the check.
    for (std::int32_t progress = 0; progress < 100; progress += 7) {
        const QImage image = PaintedPie(progress);
        // Progress 49, for example, expects about 616 filled pixels, and the tolerance of 40
        // leaves room for the pixel steps along the edges.
        int fill = 0;
        for (int y = 0; y < kStatusPieSize; ++y)
            for (int x = 0; x < kStatusPieSize; ++x) {
                const QColor c = image.pixelColor(x, y);
                ASSERT_TRUE(c == kFill || c == kRest || c == kBackground)
                    << progress << " at " << x << "," << y;
                fill += c == kFill ? 1 : 0;
            }
        // The filled share grows with the angle: about progress % of the ~1257 disc pixels.
        EXPECT_NEAR(fill, 1257.0 * progress / 100.0, 40.0) << progress;
    }
}

class UpdateFormTest : public ::testing::Test {
  protected:
    JukeboxState state;

    // A clock that only moves when told to.
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    // The lambda reads the fixture's now at each call, so a form that already exists sees the time
    // move when a test adds to it.
    TUpdateForm::Clock clock = [this] { return now; };
};

TEST_F(UpdateFormTest, LayoutAndLook) {
    TUpdateForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("zarnu::UpdatePlaylist"));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.Client->size(), QSize(132, 48));
    EXPECT_EQ(form.Client->geometry().topLeft(), QPoint(form.frameWidth(), form.frameWidth()));
    // The client area keeps its size and the frame is added on both sides: a frame 2 wide would
    // make the form 136 by 52.
    EXPECT_EQ(form.size(), QSize(132 + 2 * form.frameWidth(), 48 + 2 * form.frameWidth()));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Aktualisiere"));
    EXPECT_EQ(form.Label1->pos(), QPoint(8, 10));
    EXPECT_EQ(form.Label2->text(), QString::fromUtf8("Playlist \xE2\x80\xA6"));
    EXPECT_EQ(form.Label2->pos(), QPoint(8, 23));
    EXPECT_EQ(form.StatusPie->geometry(), QRect(88, 4, 40, 40));
    EXPECT_EQ(form.Label1->font().pixelSize(), 11);
    EXPECT_TRUE(form.Label1->font().bold());
    EXPECT_EQ(form.Label1->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
    EXPECT_EQ(form.Progress, 0);
    EXPECT_EQ(form.FillColor, kFill);
    EXPECT_EQ(form.RestColor, kRest);

    form.ShowNow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One pixel of play, because the centre of a rectangle with an even side is rounded to a whole
    // pixel.
    EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(form.geometry().center().y() - screen.center().y()), 1);
    // The test runs no event loop after ShowNow, so the painting has to happen within that call.
    EXPECT_GE(form.StatusPie->PaintCount(), 1) << "painted before the rebuild starts";
}

TEST_F(UpdateFormTest, StepTurnsThePieAndSwapsTheColoursEveryHundred) {
    TUpdateForm form({}, clock);
    for (int i = 0; i < 99; ++i)
        form.Step();
    EXPECT_EQ(form.Progress, 99);
    EXPECT_EQ(form.FillColor, kFill);
    // The hundredth step returns to 0 and swaps the colours. The disc that was just filled becomes
    // the rest of the next round, so the picture goes on without a jump.
    form.Step();
    EXPECT_EQ(form.Progress, 0);
    EXPECT_EQ(form.FillColor, kRest);
    EXPECT_EQ(form.RestColor, kFill);
}

TEST_F(UpdateFormTest, PaintsAtMostOncePerInterval) {
    TUpdateForm form({}, clock);
    form.ShowNow();
    const int shown = form.StatusPie->PaintCount();
    // The steps still count while nothing is painted: 1000 of them make ten rounds, which bring
    // Progress back to 0 and the colours back to where they began.
    for (int i = 0; i < 1000; ++i)
        form.Step();
    EXPECT_EQ(form.StatusPie->PaintCount(), shown) << "no time passed, nothing to show";
    // Exactly one interval is enough for the next painting; it need not be exceeded.
    now += TUpdateForm::kPaintInterval;
    form.Step();
    EXPECT_EQ(form.StatusPie->PaintCount(), shown + 1);
    for (int i = 0; i < 10; ++i) {
        now += TUpdateForm::kPaintInterval;
        form.Step();
    }
    EXPECT_EQ(form.StatusPie->PaintCount(), shown + 11);
    // The painted state is the current one (Progress 11: 23,5 lies at 10 degrees).
    QImage grabbed = form.StatusPie->grab().toImage();
    // After 1011 steps the filled sector reaches 11 * 3.6 = 39.6 degrees and covers this pixel. At
    // progress 0 it would still have the rest colour.
    EXPECT_EQ(grabbed.pixelColor(23, 5), form.FillColor) << "Progress " << form.Progress;
}

// Forwards to the form and notes every swap of its colours.
class SwapCounter : public IRebuildObserver {
  public:
    explicit SwapCounter(TUpdateForm& form) : form_(form), fill_(form.FillColor) {}
    void Step() override {
        form_.Step();
        // A step swaps the colours at most once, so comparing after each one misses no swap. The
        // form must outlive this counter, which only refers to it.
        if (form_.FillColor != fill_) {
            fill_ = form_.FillColor;
            ++swaps;
        }
    }
    // Passed on so that the form's own callback still learns the row count.
    void RowsReset(std::int32_t count) override { form_.RowsReset(count); }
    int swaps = 0;

  private:
    TUpdateForm& form_;
    QColor fill_;
};

TEST_F(UpdateFormTest, TwoHundredFiftyFilesLeaveThePieAt51) {
    fixtures::TempDir dir;
    // Empty files will do, since the test is about their number; each still becomes a row.
    for (int i = 0; i < 250; ++i)
        fixtures::WriteBytes(dir.file("t" + std::to_string(i) + ".mp3"), "");
    InitGlobals(state);
    state.TitleTemplate = DefaultTitleTemplate;
    state.IncludeDirs = {dir.path()};

    std::int32_t rows = -1;
    TUpdateForm form([&](std::int32_t count) { rows = count; }, clock);
    form.ShowNow();
    // The main window's timer must not fire while the rebuild runs.
    bool timerFired = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { timerFired = true; });
    // With an interval of 0 the timer is due at once, so any handling of timer events during the
    // rebuild would set the flag.
    timer.start(0);
    SwapCounter counter(form);
    // Both worker counts have to lead to the same picture and the same rows.
    for (int workers : {0, 2}) {
        SCOPED_TRACE(workers);
        // Puts the pie back to its start, otherwise the second round would go on from 51.
        form.FormCreate();
        counter.swaps = 0;
        RebuildOptions options;
        options.workers = workers;
        UpdatePlaylist(state, &counter, options);
        // Starting at 0, two swaps and a rest of 51 mean 251 steps, one more than there are files.
        // The even number of swaps leaves the first fill colour in place.
        EXPECT_EQ(form.Progress, 51);
        EXPECT_EQ(counter.swaps, 2);
        EXPECT_EQ(form.FillColor, kFill);
        EXPECT_EQ(rows, 250);
    }
    EXPECT_FALSE(timerFired);
    InitGlobals(state);
}

TEST_F(UpdateFormTest, RunUpdatePlaylistShowsTheWindowOnlyWhileItRuns) {
    fixtures::TempDir dir;
    fixtures::WriteBytes(dir.file("a.mp3"), "");
    InitGlobals(state);
    state.IncludeDirs = {dir.path()};
    bool visibleAtReset = false;
    std::int32_t rows = -1;
    EXPECT_EQ(UpdateForm, nullptr);
    const RebuildStats stats = RunUpdatePlaylist(state, [&](std::int32_t count) {
        rows = count;
        // The callback runs in the middle of the rebuild, so the window can be seen from here. The
        // pointer is tested before it is used, because it is null outside a run.
        visibleAtReset = UpdateForm != nullptr && UpdateForm->isVisible();
    });
    EXPECT_TRUE(visibleAtReset);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(stats.files, 1);
    EXPECT_EQ(UpdateForm, nullptr);
    EXPECT_TRUE(
        QApplication::topLevelWidgets().isEmpty() ||
        std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                     [](QWidget* w) { return w->windowTitle() == "zarnu::UpdatePlaylist"; }));
    InitGlobals(state);
}

TEST_F(UpdateFormTest, ACancelledRebuildEndsEarlyAndLeavesTheLibraryAsItWas) {
    fixtures::TempDir dir;
    for (int i = 0; i < 300; ++i)
        fixtures::WriteBytes(dir.file("t" + std::to_string(i) + ".mp3"), "");
    InitGlobals(state);
    state.IncludeDirs = {dir.path()};
    RunUpdatePlaylist(state, {});
    ASSERT_EQ(state.MainPlaylist->Count(), 300);
    // A mark on the old library: finding it again after the cancelled run shows that the items
    // were kept along with their count.
    state.MainPlaylist->GetItem(7)->Rating = 3;
    // With 600 files on disk, a count of 300 after the cancelled run can't come from a finished
    // rebuild.
    for (int i = 300; i < 600; ++i)
        fixtures::WriteBytes(dir.file("t" + std::to_string(i) + ".mp3"), "");
    // Asked at paintings and every 256 files: the first time it lets it go on.
    int asked = 0;
    // The first call makes asked 1 and returns false, the second makes it 2 and returns true,
    // which ends the run with the exception.
    EXPECT_THROW(RunUpdatePlaylist(state, {}, {}, [&] { return ++asked > 1; }), RebuildCancelled);
    EXPECT_EQ(asked, 2) << "the rebuild stops at the first check that says so";
    EXPECT_EQ(UpdateForm, nullptr);
    ASSERT_EQ(state.MainPlaylist->Count(), 300) << "the library before the rebuild";
    EXPECT_EQ(state.MainPlaylist->GetItem(7)->Rating, 3);
    // A check that never says stop lets the next run read all 600 files, so the cancelled one does
    // not stand in its way.
    EXPECT_EQ(RunUpdatePlaylist(state, {}, {}, [] { return false; }).files, 600);
    InitGlobals(state);
}

} // namespace
} // namespace zarnu
