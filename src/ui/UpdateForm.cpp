/*
 * Shows rebuild progress from within the busy GUI thread. RunUpdatePlaylist creates the form,
 * shows it and passes it to UpdatePlaylist as observer; Step then advances the pie, repaints it
 * when enough time has passed and polls for cancellation. A cancellation leaves as an exception
 * through UpdatePlaylist, and unwinding closes the window. ShowNow has to come before the rebuild,
 * because later repaints need a window that is already on screen.
 */
#include "ui/UpdateForm.h"

#include "ui/StatusPie.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <thread>
#include <utility>

namespace zarnu {

TUpdateForm* UpdateForm = nullptr;

TStatusPie::TStatusPie(QWidget* parent, std::function<void(QPainter&)> paint)
    : QWidget(parent), paint_(std::move(paint)) {}

void TStatusPie::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    paint_(painter);
}

TUpdateForm::TUpdateForm(RowsResetHandler rowsReset, Clock clock)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      rowsReset_(std::move(rowsReset)), clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] { return std::chrono::steady_clock::now(); };
    setWindowTitle(QStringLiteral("zarnu::UpdatePlaylist"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(kFrameWidth);
    // The frame is added around the client area: 132 x 48 with a frame of 1 gives 134 x 50.
    setFixedSize(kClientWidth + 2 * kFrameWidth, kClientHeight + 2 * kFrameWidth);

    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    font.setBold(true);
    setFont(font);

    Client = new QWidget(this);
    Client->setGeometry(kFrameWidth, kFrameWidth, kClientWidth, kClientHeight);
    Label1 = new QLabel(QStringLiteral("Aktualisiere"), Client);
    Label1->move(8, 10);
    Label1->adjustSize();
    Label2 = new QLabel(QStringLiteral("Playlist \u2026"), Client);
    Label2->move(8, 23);
    Label2->adjustSize();
    StatusPie = new TStatusPie(Client, [this](QPainter& painter) { StatusPiePaint(painter); });
    StatusPie->setGeometry(88, 4, kStatusPieSize, kStatusPieSize);
    FormCreate();
}

void TUpdateForm::FormCreate() {
    Progress = 0;
    FillColor = QColor(0, 192, 255);
    RestColor = QColor(0, 96, 128);
}

void TUpdateForm::StatusPiePaint(QPainter& painter) {
    PaintStatusPie(painter, Progress, FillColor, RestColor);
}

void TUpdateForm::ShowNow() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added because with several screens the primary one need not
        // start at (0, 0).
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    show();
    // The rebuild that follows dispatches nothing, and a window the window
    // system has not exposed yet cannot be painted; so let it map and expose
    // the window now, before the library is touched. User input and timers
    // wait for the event loop.
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                           QEventLoop::X11ExcludeTimers;
    // Measured on the steady clock itself, not on clock_: a supplied clock that stands still would
    // never reach the deadline.
    const auto deadline = std::chrono::steady_clock::now() + kExposeTimeout;
    QCoreApplication::processEvents(flags);
    // Leaves as soon as the window is exposed; after the timeout the rebuild goes ahead anyway, so
    // a slow window system delays it but cannot block it.
    while (!(windowHandle() != nullptr && windowHandle()->isExposed()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents(flags);
    }
    // Paints synchronously, labels included; PaintPie later refreshes the pie alone.
    repaint();
    painted_ = true;
    lastPaint_ = clock_();
}

void TUpdateForm::PaintPie(std::chrono::steady_clock::time_point now) {
    lastPaint_ = now;
    painted_ = true;
    StatusPie->repaint();
}

void TUpdateForm::Step() {
    Progress += 1;
    // At 99 the next step wraps to 0 and swaps the colours. Progress 0 draws the disc in RestColor
    // alone, which is now the colour that had just filled it, so the pie turns on without a jump.
    if (Progress >= 100) {
        Progress -= 100;
        std::swap(FillColor, RestColor);
    }
    const auto now = clock_();
    // With the last painting at 0 ms, steps at 5 and 10 ms only advance the state and one at 16 ms
    // paints. The cancel check below counts only the steps that do not paint, since a painting
    // step asks anyway.
    const bool paint = !painted_ || now - lastPaint_ >= kPaintInterval;
    if (paint)
        PaintPie(now);
    // Often enough for a quick walk too, seldom enough to cost nothing.
    if (cancelled_ && (paint || ++unchecked_ % kCancelCheckSteps == 0) && cancelled_())
        throw RebuildCancelled();
}

void TUpdateForm::RowsReset(std::int32_t count) {
    if (rowsReset_)
        rowsReset_(count);
}

RebuildStats RunUpdatePlaylist(JukeboxState& state, TUpdateForm::RowsResetHandler rowsReset,
                               const RebuildOptions& options, std::function<bool()> cancelled) {
    TUpdateForm form(std::move(rowsReset));
    form.SetCancelCheck(std::move(cancelled));
    // Clears the global pointer on return and on an exception alike. Declared after form, it is
    // destroyed first, so UpdateForm never points to a destroyed window.
    struct Current {
        explicit Current(TUpdateForm* form) { UpdateForm = form; }
        ~Current() { UpdateForm = nullptr; }
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;
    } current(&form);
    form.ShowNow();
    return UpdatePlaylist(state, &form, options);
}

} // namespace zarnu
