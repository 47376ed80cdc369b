#pragma once

#include "common/LoadSave.h"
#include "player/SettingsHost.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace zarnu {

class Anchors;
struct JukeboxState;
class SnapRooms;
class TDirSelectForm;
class WrappedText;

// The settings dialog: template, vote limit, fade-out, sound output and the
// two folder lists. Created hidden at start and kept; each opening refills it
// from the settings and the sound library, "O&K" takes the edits over.
// Show it with exec().
class TSettingsForm : public QDialog {
    Q_OBJECT

  public:
    // Asks for a folder to add; nothing when the user cancels.
    using FolderChooser = std::function<std::optional<std::string>()>;

    // Shows and changes the settings of state, which outlives it.
    TSettingsForm(JukeboxState& state, ISettingsHost& host, QWidget* parent = nullptr);
    ~TSettingsForm() override;

    // Replaces the folder chooser (by default the kept TDirSelectForm).
    void SetFolderChooser(FolderChooser chooser);
    // The configuration file written on "O&K".
    void SetConfigFile(std::string fileName);
    // Places the general page for the texts of its controls, widening the
    // dialog where they need more room than the design gives; each opening does.
    void PlaceMiscPage();
    // The kept folder chooser, nullptr before its first use.
    TDirSelectForm* DirSelectForm() const { return dirSelectForm_; }

    bool RebuildNeeded = false;
    bool SoundChanged = false;

    QTabWidget* Pager = nullptr;
    QWidget* PMisc = nullptr;
    QLabel* LTitleTemplate = nullptr;
    QLineEdit* ETitleTemplate = nullptr;
    QLabel* LTitleExpl = nullptr;
    QLabel* LMaxVotings = nullptr;
    QSpinBox* CMaxVotings = nullptr;  // the up-down with its edit
    QLineEdit* EMaxVotings = nullptr; // the edit inside CMaxVotings
    QLabel* LFadeout = nullptr;
    QComboBox* CFadeout = nullptr;
    QCheckBox* CNormalize = nullptr;
    QLabel* LCrossfade = nullptr;
    QSpinBox* CCrossfade = nullptr;
    QLabel* LDevice = nullptr;
    QComboBox* CDevice = nullptr;
    QLabel* LRate = nullptr;
    QComboBox* CRate = nullptr;
    QLabel* LOutput = nullptr;
    QComboBox* COutput = nullptr;

    QWidget* PDirs = nullptr;
    QSplitter* PDSplitter = nullptr;
    QWidget* PDInclude = nullptr;
    QLabel* LInclude = nullptr;
    QListWidget* DInclude = nullptr;
    QPushButton* BAddInclude = nullptr;
    QPushButton* BDelInclude = nullptr;
    QWidget* PDExclude = nullptr;
    QLabel* LExclude = nullptr;
    QListWidget* DExclude = nullptr;
    QPushButton* BAddExclude = nullptr;
    QPushButton* BDelExclude = nullptr;

    QWidget* PGuests = nullptr;
    QCheckBox* CGuestVoting = nullptr;
    QCheckBox* CGuestWishes = nullptr;
    QSpinBox* EGuestPort = nullptr;
    QSpinBox* EGuestQuorum = nullptr;
    QLineEdit* EGuestHost = nullptr;
    // The whole address, selectable, wrapping wherever it must.
    WrappedText* LGuestAddress = nullptr;
    QPushButton* BGuestToken = nullptr;
    QLabel* LGuestState = nullptr;

    QWidget* PRooms = nullptr;
    QLineEdit* ESnapHost = nullptr;
    QSpinBox* ESnapPort = nullptr;
    QSpinBox* ESnapControlPort = nullptr;
    QTreeWidget* DRooms = nullptr;
    QLabel* LRoomsState = nullptr;

    QPushButton* BCancel = nullptr;
    QPushButton* BOK = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void CreateMiscPage();
    void CreateDirsPage();
    void CreateGuestsPage();
    void FillGuestsPage();
    void ShowGuestAddress();
    void CreateRoomsPage();
    void FillRoomsPage();
    void ShowRooms();

    void FormShow();
    void FillSoundControls();
    void BOKClick();
    void SoundChange();
    void AddFolder(QListWidget* list);
    void DeleteFolder(QListWidget* list);
    std::optional<std::string> ChooseWithDirSelectForm();

    JukeboxState& state_;
    ISettingsHost& host_;
    FolderChooser chooser_;
    std::string configFile_ = ConfigFileName;
    TDirSelectForm* dirSelectForm_ = nullptr;
    Anchors* miscAnchors_ = nullptr;
    bool filling_ = false;
    bool splitterPlaced_ = false;
    std::string guestToken_;     // the access code the page shows, renewed by its button
    SnapRooms* rooms_ = nullptr; // the snapserver's clients on the page "Räume"
};

// The program's settings dialog, created hidden after the main window and kept
// until the end; the menu and Ctrl+P show it. Null while there is none.
extern TSettingsForm* SettingsForm;

} // namespace zarnu
