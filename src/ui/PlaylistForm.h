#pragma once

#include "player/Player.h"
#include "player/PlayerView.h"
#include "player/SettingsHost.h"
#include "ui/HeaderPanel.h"
#include "ui/PostedTasks.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zarnu {

class TStatusPie;

class SeekPanel;
class StatusLine;
class GuestService;
class MusicFolderLook;
class TGuestForm;
class TitleListModel;
class WindowKeys;

// The jukebox's main window: the display strip with title, times and
// position bar, the vote, pause and menu buttons, the information panel, the
// title list and the status line. It is a thin view over JukeboxPlayer.
class TPlaylistForm : public QWidget, public ISettingsHost, private IPlayerView {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 657;
    static constexpr int kClientHeight = 366;
    // The window's outer minimum, and the frame of a sizeable window that it
    // was measured with (4 px borders, 19 px caption).
    static constexpr int kMinOuterWidth = 196;
    static constexpr int kMinOuterHeight = 150;
    static constexpr int kFrameWidth = 8;
    static constexpr int kFrameHeight = 27;
    // Below these client sizes the compact layout applies.
    static constexpr int kWideTitleWidth = 320;
    static constexpr int kInfoPanelHeight = 160;
    // Below this width the list cannot show a title: it is hidden and the
    // display strip takes its room.
    static constexpr int kMinListWidth = 80;

    // Builds the window at its design size; FormCreate starts the jukebox,
    // which plays from state (it outlives the window).
    explicit TPlaylistForm(JukeboxState& state);
    ~TPlaylistForm() override;

    // Start-up: settings, library file, sound, rebuild, first title. False
    // when stopRequested cut it short (JukeboxPlayer::Start).
    bool FormCreate(const std::function<bool()>& stopRequested = {});

    JukeboxPlayer& Player() { return player_; }
    JukeboxState& Jukebox() { return state_; }
    const JukeboxState& Jukebox() const { return state_; }
    GuestService& Guests() { return *guests_; }
    // The save when the window closed failed: the program ends with status 1.
    bool ExitSaveFailed() const { return exitSaveFailed_; }
    // A second start in this folder asked for the window: out of the task
    // bar, in front and active, in the size it had.
    void RaiseWindow();

    // Controls
    QFrame* PDisp;
    QLabel* LTitle;
    QLabel* LMiniTitle;
    QLabel* LElapsed;
    QLabel* LTotal;
    SeekPanel* PPos0;
    SeekPanel* PPos1;
    QToolButton* BVoteDown;
    QToolButton* BSkip;
    QToolButton* BVoteUp;
    QToolButton* BPause;
    QToolButton* BMenu;
    QGroupBox* GInfo;
    QPlainTextEdit* MInfo;
    // In the welcome: plays the user's music folder, when it holds audio files.
    QPushButton* BPlayMusic = nullptr;
    QFrame* PList;
    QFrame* PHeaders;
    HeaderPanel* HTitle;
    HeaderPanel* HRating;
    QListView* LList;
    TitleListModel* LListRows;
    StatusLine* Stats;
    // Beside the status line while the folders are read behind the start.
    TStatusPie* RebuildPie;
    QTimer* UpdateTimer;
    QMenu* PopupMenu;
    QAction* MVoteUp;
    QAction* MVoteDown;
    QAction* MSkip;
    QAction* MPause;
    QAction* MFind;
    QAction* MFindNext;
    QAction* N1;
    QAction* MSettings;
    QAction* MRescan;
    QAction* MGuests;
    QAction* MQuit;
    // Key preview: Ctrl+F, F3, Ctrl+P, the vote and pause keys, F10 and Alt+M
    // whatever control has the focus.
    WindowKeys* Keys;

    // The last search text, lowered (letters A to Z only).
    std::string SearchText;

    // Handlers
    void FormResize();
    void UpdateTimerTimer();
    void BPauseClick();
    void PPosMouseDown(JukeboxPlayer::SeekPanel sender, int x);
    void PPosMouseMove(JukeboxPlayer::SeekPanel sender, bool leftHeld, int x);
    void BMenuClick();
    // The menu from the keyboard, its first entry active.
    void MenuByKey();
    // How long a short word in the display strip stays (a refused vote).
    static constexpr std::chrono::milliseconds kDisplayNoticeTime{2000};
    // The pause button's tooltip, playing or paused.
    static QString PauseTip(bool paused);
    void BVoteClick(QToolButton* sender);
    void StatsClick();
    void UpdateStatusLine();
    // Where the menu opens: its top-right corner, in screen coordinates.
    QPoint MenuPoint() const;

    // Title list
    void HClick(int tag);
    void LListClick();
    void LListDblClick();
    // The selected row of the title list, -1 when none is selected.
    std::int32_t SelectedRow() const;

    // Menu, keys and search
    void MSettingsClick(); // the settings dialog, modally
    void MRescanClick();   // the folders read again behind the jukebox
    void MGuestsClick();   // the guests' window with the QR code
    void FindTitle();
    void FindNext();
    void FindFrom(std::int32_t startRow);

    // ISettingsHost
    void RebuildLibrary(const ReleasedFolders& released = {}) override;
    void PlayNext() override;
    void InitSound() override;
    void PlayTitle(std::int32_t index) override;
    void FinishTitleReads() override;
    void SettingsTakenOver() override;
    void GuestSettingsChanged() override;
    void ApplyLevelling() override { player_.ApplyLevelling(); }
    std::string GuestServerError() const override;

  signals:
    // The window has closed, its library saved: the program ends.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;   // FormClose
    void resizeEvent(QResizeEvent* event) override; // FormResize
    // Enter in the list (LListKeyPress), double clicks and presses on its rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    // The title labels: a short notice while one stands, else the title,
    // marked while paused.
    void ShowTitleLabels();
    void ShowDisplayNotice(const QString& text);
    void PlaceHeaders();
    void ConnectControls();
    void ConnectTitleList();
    void ConnectMenuAndKeys();
    // The welcome's offer of the music folder (PlaylistFormWelcome.cpp).
    void LookForMusic();
    void OfferMusic(bool holdsAudio);
    void BPlayMusicClick();

    // IPlayerView
    void ShowInfo(const InfoPanel& info) override;
    InfoPanel Info() const override;
    void ShowTitle(const std::string& title, const std::string& total,
                   const std::string& caption) override;
    void ShowElapsed(const std::string& text) override;
    void ShowBar(std::int32_t width) override;
    std::int32_t TrackWidth() const override;
    void ShowStatusLine(const std::string& text) override;
    void ShowVolume(std::int32_t percent) override;
    void TitleChanged(std::int32_t index) override;
    void SelectRow(std::int32_t row) override;
    void LibraryReplacing() override;
    void BackgroundRebuildStarted() override;
    void LibraryReplaced(std::int32_t count) override;
    void ShowPaused(bool paused) override;
    void SetOpacity(int opacity) override;
    void OpenFolderSettings() override;
    void SetTimerActive(bool active) override;
    bool TimerActive() const override;
    void ScheduleRetry(std::chrono::milliseconds delay) override;
    void CancelRetry() override;
    void Post(std::function<void()> task) override;

    JukeboxState& state_;
    PostedTasks postedTasks_; // before the player, whose reading thread posts here
    JukeboxPlayer player_;
    std::unique_ptr<GuestService> guests_;
    MusicFolderLook* musicLook_ = nullptr; // off the GUI thread, joined with the window
    QPointer<TGuestForm> guestForm_;       // a window of its own, closed with this one
    std::string statusText_;               // the status line without the guests' note
    QTimer retryTimer_;
    std::string elapsedText_;
    QString titleText_ = QStringLiteral("Zarnu-Jukebox");
    QString displayNotice_; // shown instead of the title until its timer ends
    QTimer displayNoticeTimer_;
    bool paused_ = false;
    std::int32_t barWidth_ = 0;
    bool created_ = false;
    bool exitSaveFailed_ = false;
    // While the start runs: a stop signal that ends its rebuild early.
    std::function<bool()> startStop_;
    // The program selects a row (a new title, a re-sort, a match): no LListClick.
    bool selectingRow_ = false;
    // Turns RebuildPie while the rebuild behind the start runs, and hides it after.
    void ShowRebuildProgress();
    QTimer rebuildTimer_;
    // The titles selected and at the top of the list while the library is replaced.
    std::string selectedPath_;
    std::string topPath_;
    // The selection changed since the last mouse press on the list.
    bool selectionChangedByPress_ = false;
};

// The main window, set by the main routine before its FormCreate runs.
extern TPlaylistForm* PlaylistForm;

} // namespace zarnu
