#include "ui/PlaylistForm.h"

#include "common/JukeboxState.h"
#include "guests/GuestService.h"
#include "player/MusicOffer.h"
#include "ui/ButtonPictures.h"
#include "ui/GuestForm.h"
#include "ui/HeaderPanel.h"
#include "ui/InputDiscard.h"
#include "ui/OneLine.h"
#include "ui/PopupMenu.h"
#include "ui/SeekPanel.h"
#include "ui/SettingsForm.h"
#include "ui/SignalClose.h"
#include "ui/StatusLine.h"
#include "ui/TitleListModel.h"
#include "ui/UpdateForm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace zarnu {

TPlaylistForm* PlaylistForm = nullptr;

namespace {

// QT_LOGGING_RULES="zarnu.raise.debug=true" tells when the window was raised.
Q_LOGGING_CATEGORY(lcRaise, "zarnu.raise", QtWarningMsg)

} // namespace

TPlaylistForm::TPlaylistForm(JukeboxState& state)
    : state_(state), player_(*this, state), guests_(std::make_unique<GuestService>(player_)) {
    BuildControls();
    retryTimer_.setSingleShot(true);
    displayNoticeTimer_.setSingleShot(true);
    connect(&displayNoticeTimer_, &QTimer::timeout, this, [this] {
        displayNotice_.clear();
        ShowTitleLabels();
    });
    ConnectControls();
}

TPlaylistForm::~TPlaylistForm() {
    // No vote may arrive while the jukebox shuts down.
    delete guestForm_;
    delete musicLook_;
    guests_.reset();
    // FormDestroy: only a window that started the jukebox owns its state.
    if (created_)
        player_.Shutdown();
    if (PlaylistForm == this)
        PlaylistForm = nullptr;
}

void TPlaylistForm::ConnectControls() {
    connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });
    connect(&retryTimer_, &QTimer::timeout, this, [this] { player_.RetryNext(); });
    rebuildTimer_.setInterval(100);
    connect(&rebuildTimer_, &QTimer::timeout, this, [this] { ShowRebuildProgress(); });
    for (QToolButton* button : {BVoteDown, BSkip, BVoteUp})
        connect(button, &QToolButton::clicked, this, [this, button] { BVoteClick(button); });
    connect(BPause, &QToolButton::clicked, this, [this] { BPauseClick(); });
    connect(BMenu, &QToolButton::clicked, this, [this] { BMenuClick(); });
    using Panel = JukeboxPlayer::SeekPanel;
    connect(PPos0, &SeekPanel::pressed, this, [this](int x) { PPosMouseDown(Panel::Track, x); });
    connect(PPos0, &SeekPanel::moved, this,
            [this](bool held, int x) { PPosMouseMove(Panel::Track, held, x); });
    connect(PPos1, &SeekPanel::pressed, this, [this](int x) { PPosMouseDown(Panel::Bar, x); });
    connect(PPos1, &SeekPanel::moved, this,
            [this](bool held, int x) { PPosMouseMove(Panel::Bar, held, x); });
    connect(Stats, &StatusLine::clicked, this, [this] { StatsClick(); });
    GInfo->installEventFilter(this);
    MInfo->viewport()->installEventFilter(this);
    connect(guests_.get(), &GuestService::stateChanged, this,
            [this] { ShowStatusLine(statusText_); });
    ConnectTitleList();
    ConnectMenuAndKeys();
}

bool TPlaylistForm::FormCreate(const std::function<bool()>& stopRequested) {
    // The rating header takes the width of the scroll bar in use.
    PlaceHeaders();
    startStop_ = stopRequested;
    const bool started = player_.Start([this] { RebuildLibrary(); }, stopRequested);
    startStop_ = nullptr;
    if (started)
        LookForMusic();

    SearchText.clear();
    created_ = true;
    // A port in use is told; the jukebox plays on.
    if (started)
        guests_->Apply();
    return started;
}

void TPlaylistForm::closeEvent(QCloseEvent* event) {
    player_.Close();
    // The votes are written now, while the window can still say that they
    // were not; a logout or kill (a signal) is not kept waiting by a box.
    exitSaveFailed_ = created_ && !player_.FinalSave();
    if (exitSaveFailed_ && !property(kClosedBySignal).toBool()) {
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                        QStringLiteral("Die Bewertungen dieser Sitzung konnten nicht gespeichert "
                                       "werden:\n") +
                            QString::fromStdString(player_.SaveFailure().value_or("")),
                        QMessageBox::Ok, this);
        box.exec();
    }
    event->accept();
    // The guests' window does not outlive the jukebox it belongs to.
    if (guestForm_)
        guestForm_->close();
    emit closed();
}

void TPlaylistForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TPlaylistForm::FormResize() {
    GInfo->setVisible(height() >= kInfoPanelHeight);
    const bool wide = width() >= kWideTitleWidth;
    LTitle->setVisible(wide);
    LMiniTitle->setVisible(!wide);
    // The anchors have placed every control for this size already.
    const bool listFits = PList->width() >= kMinListWidth;
    PList->setVisible(listFits);
    if (!listFits)
        PDisp->resize(PDisp->width(), height());
    // Over the grown strip the controls keep the window's background.
    for (QWidget* control :
         std::initializer_list<QWidget*>{BVoteDown, BSkip, BVoteUp, BPause, BMenu, GInfo, Stats})
        control->setAutoFillBackground(!listFits);
}

QPoint TPlaylistForm::MenuPoint() const {
    return mapToGlobal(QPoint(width() - 1, BMenu->y() + BMenu->height()));
}

void TPlaylistForm::BMenuClick() {
    PopupRightAligned(*PopupMenu, MenuPoint());
}

void TPlaylistForm::RaiseWindow() {
    // Only the minimized state goes: a maximized or resized window stays so.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    qCDebug(lcRaise) << "raised";
}

void TPlaylistForm::MenuByKey() {
    BMenuClick();
    // Opened by a key, it is walked by keys: the first entry is active.
    const QList<QAction*> entries = PopupMenu->actions();
    if (!entries.isEmpty())
        PopupMenu->setActiveAction(entries.first());
}

void TPlaylistForm::BVoteClick(QToolButton* sender) {
    const std::int32_t v = sender->property("Tag").toInt();
    // A vote the limit refuses says so instead of doing nothing.
    if (player_.VoteRefused(v)) {
        ShowDisplayNotice(state_.MaxVotings == 1
                              ? QStringLiteral("Höchstens 1 Stimme pro Titel")
                              : QStringLiteral("Höchstens %1 Stimmen pro Titel")
                                    .arg(std::max<std::int32_t>(state_.MaxVotings, 0)));
        return;
    }
    player_.Vote(v);
}

void TPlaylistForm::ShowDisplayNotice(const QString& text) {
    displayNotice_ = text;
    displayNoticeTimer_.start(kDisplayNoticeTime);
    ShowTitleLabels();
}

void TPlaylistForm::ShowTitleLabels() {
    QString text = titleText_;
    if (!displayNotice_.isEmpty())
        text = displayNotice_;
    else if (paused_)
        text = QStringLiteral("Pause \u2013 ") + titleText_;
    LTitle->setText(text);
    LMiniTitle->setText(text);
}

void TPlaylistForm::UpdateTimerTimer() {
    player_.Tick();
}

void TPlaylistForm::BPauseClick() {
    player_.TogglePause();
}

void TPlaylistForm::PPosMouseDown(JukeboxPlayer::SeekPanel sender, int x) {
    player_.SeekToBar(sender, x);
}

void TPlaylistForm::PPosMouseMove(JukeboxPlayer::SeekPanel sender, bool leftHeld, int x) {
    player_.DragOnBar(sender, leftHeld, x);
}

void TPlaylistForm::StatsClick() {
    player_.ShowStatistics();
}

void TPlaylistForm::UpdateStatusLine() {
    player_.UpdateStatusLine();
}

void TPlaylistForm::RebuildLibrary(const ReleasedFolders& released) {
    // The rebuild behind the start reads what the settings change.
    player_.CancelBackgroundRebuild();
    // A read under way must not outlive the records it reads into.
    player_.FinishTitleReads();
    // The rebuild has the disk to itself; the measurements go on after it.
    player_.PauseAnalysis();
    RebuildOptions options;
    options.released = released;
    const RebuildStats stats = RunUpdatePlaylist(
        state_, [this](std::int32_t count) { LListRows->ResetRows(count); }, options, startStop_);
    // The caller draws the next title; nothing from before the rebuild may.
    CancelRetry();
    DiscardWaitingInput(*this);
    player_.RebuildDone(stats.unchanged);
    player_.SetMissingFolders(stats.unlistableIncludeDirs, stats.unreadableFolders);
    player_.FollowFolders(stats);
}

void TPlaylistForm::OpenFolderSettings() {
    if (SettingsForm == nullptr)
        return;
    SettingsForm->Pager->setCurrentWidget(SettingsForm->PDirs);
    MSettingsClick();
}

void TPlaylistForm::PlayNext() {
    player_.PlayNext();
}

void TPlaylistForm::InitSound() {
    player_.InitSound();
}

void TPlaylistForm::PlayTitle(std::int32_t index) {
    player_.PlayTitle(index);
}

void TPlaylistForm::FinishTitleReads() {
    // Before the settings change what the rebuild behind the jukebox reads;
    // it starts again after them unless they rebuild the library themselves.
    player_.HoldBackgroundRebuild();
    player_.FinishTitleReads();
}

void TPlaylistForm::SettingsTakenOver() {
    player_.ResumeBackgroundRebuild();
}

void TPlaylistForm::GuestSettingsChanged() {
    guests_->Apply();
}

std::string TPlaylistForm::GuestServerError() const {
    return guests_->Error();
}

void TPlaylistForm::MRescanClick() {
    if (!created_)
        return;
    player_.ReadFoldersAgain();
}

void TPlaylistForm::BackgroundRebuildStarted() {
    RebuildPie->show();
    rebuildTimer_.start();
}

void TPlaylistForm::MGuestsClick() {
    if (!guestForm_)
        guestForm_ = new TGuestForm(*guests_);
    guestForm_->Refresh();
    guestForm_->show();
    guestForm_->raise();
    guestForm_->activateWindow();
}

// IPlayerView

void TPlaylistForm::ShowInfo(const InfoPanel& info) {
    // Whatever replaces the welcome takes its offer away.
    if (BPlayMusic != nullptr)
        BPlayMusic->hide();
    GInfo->setTitle(QString::fromStdString(info.caption));
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(info.lines.size()));
    for (const std::string& line : info.lines)
        lines.append(QString::fromStdString(line));
    MInfo->setPlainText(lines.join('\n'));
    if (GInfo->isVisible())
        GInfo->repaint();
}

InfoPanel TPlaylistForm::Info() const {
    InfoPanel info{GInfo->title().toStdString(), {}};
    const QString text = MInfo->toPlainText();
    if (!text.isEmpty()) {
        for (const QString& line : text.split('\n'))
            info.lines.push_back(line.toStdString());
    }
    return info;
}

void TPlaylistForm::ShowTitle(const std::string& title, const std::string& total,
                              const std::string& caption) {
    titleText_ = OneLineText(QString::fromStdString(title));
    // A new title ends a notice about the one before.
    displayNotice_.clear();
    displayNoticeTimer_.stop();
    ShowTitleLabels();
    LTotal->setText(QString::fromStdString(total));
    // On Linux the window list shows the window's caption, which is thus
    // also the taskbar text.
    setWindowTitle(QString::fromStdString(caption));
}

void TPlaylistForm::ShowVolume(std::int32_t percent) {
    ShowDisplayNotice(QStringLiteral("Lautstärke: %1 %").arg(percent));
}

void TPlaylistForm::ShowElapsed(const std::string& text) {
    if (text == elapsedText_)
        return;
    elapsedText_ = text;
    LElapsed->setText(QString::fromStdString(text));
}

void TPlaylistForm::ShowBar(std::int32_t width) {
    if (width == barWidth_ && PPos1->isVisibleTo(PPos0) == (width > 0))
        return;
    barWidth_ = width;
    if (width > 0) {
        PPos1->resize(width, PPos1->height());
        PPos1->show();
    } else {
        PPos1->hide();
    }
}

std::int32_t TPlaylistForm::TrackWidth() const {
    return PPos0->width() - 2;
}

void TPlaylistForm::ShowStatusLine(const std::string& text) {
    statusText_ = text;
    std::string shown = text;
    // The guests' server goes first when the window is destroyed, before the
    // reads still under way are finished.
    if (guests_ && !guests_->Error().empty())
        shown += " \u2013 Gäste-Abstimmung: " + guests_->Error();
    Stats->setText(QString::fromStdString(shown));
}

void TPlaylistForm::TitleChanged(std::int32_t index) {
    LListRows->TitleChanged(index);
}

void TPlaylistForm::SelectRow(std::int32_t row) {
    const QModelIndex index = LListRows->index(row);
    if (!index.isValid())
        return;
    // The listener did not pick this row: its file is not read (LListClick).
    selectingRow_ = true;
    LList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    selectingRow_ = false;
    LList->scrollTo(index);
}

namespace {

// The path of the title shown in the row, empty for none.
std::string PathOfRow(const JukeboxState& state, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= state.ViewOrder.size())
        return {};
    const TPlaylistItem* item =
        state.MainPlaylist->GetItem(state.ViewOrder[static_cast<std::size_t>(row)]);
    return item ? item->FileName : std::string();
}

// The row that shows the title with the path, -1 for none.
int RowOfPath(const JukeboxState& state, const std::string& path) {
    if (path.empty())
        return -1;
    const std::int32_t position = state.MainPlaylist->FindItem(path);
    if (position < 0)
        return -1;
    const auto it = std::find(state.ViewOrder.begin(), state.ViewOrder.end(), position);
    return it == state.ViewOrder.end() ? -1 : static_cast<int>(it - state.ViewOrder.begin());
}

} // namespace

void TPlaylistForm::LibraryReplacing() {
    const QModelIndexList selected = LList->selectionModel()->selectedIndexes();
    selectedPath_ = selected.isEmpty() ? std::string() : PathOfRow(state_, selected.front().row());
    topPath_ = PathOfRow(state_, LList->indexAt(QPoint(0, 0)).row());
}

void TPlaylistForm::LibraryReplaced(std::int32_t count) {
    LListRows->ResetRows(count);
    selectingRow_ = true;
    if (const int row = RowOfPath(state_, selectedPath_); row >= 0)
        LList->selectionModel()->select(LListRows->index(row), QItemSelectionModel::ClearAndSelect);
    selectingRow_ = false;
    if (const int row = RowOfPath(state_, topPath_); row >= 0)
        LList->scrollTo(LListRows->index(row), QAbstractItemView::PositionAtTop);
    selectedPath_.clear();
    topPath_.clear();
}

void TPlaylistForm::ShowRebuildProgress() {
    if (player_.BackgroundRebuildRunning()) {
        RebuildPie->update();
    } else {
        RebuildPie->hide();
        rebuildTimer_.stop();
    }
}

void TPlaylistForm::ShowPaused(bool paused) {
    BPause->setChecked(paused);
    if (paused == paused_)
        return;
    paused_ = paused;
    // While paused the button shows what a click does: play on.
    BPause->setIcon(QIcon(ButtonPicture(paused ? kPicturePlay : kPicturePause, {24, 24})));
    BPause->setToolTip(PauseTip(paused));
    BPause->setAccessibleName(PauseTip(paused).section(QLatin1String(":"), 0, 0));
    ShowTitleLabels();
}

void TPlaylistForm::SetOpacity(int opacity) {
    const bool first = windowOpacity() >= 1.0 && opacity == 255;
    setWindowOpacity(opacity / 255.0);
    if (first)
        repaint();
    // The fade-out runs inside the close handler, where no event loop turn
    // sends the new opacity to the X server: without this the window would
    // stay opaque until it is gone. The round trip makes each step reach the
    // server before the next pause.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t* connection = x11->connection();
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

void TPlaylistForm::SetTimerActive(bool active) {
    if (active)
        UpdateTimer->start();
    else
        UpdateTimer->stop();
}

bool TPlaylistForm::TimerActive() const {
    return UpdateTimer->isActive();
}

void TPlaylistForm::ScheduleRetry(std::chrono::milliseconds delay) {
    retryTimer_.start(delay);
}

void TPlaylistForm::CancelRetry() {
    retryTimer_.stop();
}

void TPlaylistForm::Post(std::function<void()> task) {
    postedTasks_.Post(std::move(task));
}

} // namespace zarnu
