#pragma once

#include "update/Update.h"

#include <QColor>
#include <QFrame>

#include <chrono>
#include <cstdint>
#include <functional>

class QLabel;

namespace zarnu {

// The paint box of the progress window; its painting is the form's StatusPiePaint.
class TStatusPie : public QWidget {
    Q_OBJECT
  public:
    TStatusPie(QWidget* parent, std::function<void(QPainter&)> paint);
    int PaintCount() const { return paintCount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(QPainter&)> paint_;
    int paintCount_ = 0;
};

// The small window that shows a turning pie while the library is rebuilt:
// frameless but for a thin frame, on top, centred on the screen. The rebuild
// keeps the GUI thread busy, so the pie is painted directly, not by the event
// loop; since a file takes far less than a screen refresh, it is painted at
// most once per kPaintInterval, while its state advances on every Step.
class TUpdateForm : public QFrame, public IRebuildObserver {
    Q_OBJECT
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using RowsResetHandler = std::function<void(std::int32_t)>;

    static constexpr std::chrono::milliseconds kPaintInterval{16};
    // How long showing waits at most for the window system to expose the window.
    static constexpr std::chrono::milliseconds kExposeTimeout{250};
    static constexpr int kClientWidth = 132;
    static constexpr int kClientHeight = 48;
    static constexpr int kFrameWidth = 1;

    // rowsReset refills the title list when the rebuild is done; the clock
    // paces the painting (the steady clock when empty).
    explicit TUpdateForm(RowsResetHandler rowsReset = {}, Clock clock = {});

    QWidget* Client;
    QLabel* Label1;
    QLabel* Label2;
    TStatusPie* StatusPie;
    std::int32_t Progress = 0;
    QColor FillColor;
    QColor RestColor;

    void FormCreate();
    void StatusPiePaint(QPainter& painter);
    // Shows the window centred on the screen and paints it at once; the only
    // place that lets the event loop run (window-system events, no input, no timers).
    void ShowNow();

    void Step() override;
    void RowsReset(std::int32_t count) override;
    // Asked at every painting and every kCancelCheckSteps files; true ends
    // the rebuild (RebuildCancelled).
    static constexpr std::uint32_t kCancelCheckSteps = 256;
    void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }

  private:
    void PaintPie(std::chrono::steady_clock::time_point now);

    RowsResetHandler rowsReset_;
    Clock clock_;
    std::chrono::steady_clock::time_point lastPaint_{};
    bool painted_ = false;
    std::function<bool()> cancelled_;
    std::uint32_t unchecked_ = 0;
};

// The progress window while a rebuild runs, else null.
extern TUpdateForm* UpdateForm;

// UpdatePlaylist behind the progress window: shows it, rebuilds, hands the
// new row count to rowsReset, and closes the window again.
// A true `cancelled` ends it early with RebuildCancelled.
RebuildStats RunUpdatePlaylist(JukeboxState& state, TUpdateForm::RowsResetHandler rowsReset,
                               const RebuildOptions& options = {},
                               std::function<bool()> cancelled = {});

} // namespace zarnu
