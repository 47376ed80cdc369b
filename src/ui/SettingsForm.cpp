/*
 * Builds the settings dialog, fills it from the program state and hands the user's edits back as
 * one bundle. Each opening by the program refills the controls through FormShow, so edits left by
 * a cancelled visit are dropped. While the dialog is open, changes live in the controls and in the
 * flags RebuildNeeded and SoundChanged; state_ is not written here. BOKClick collects everything
 * into SettingsEdits and passes it to TakeOverSettings. Control positions are design rectangles
 * held by Anchors, with the first page measured again whenever its sound controls are refilled.
 */
#include "ui/SettingsForm.h"

#include "common/JukeboxState.h"
#include "player/FolderEntry.h"
#include "player/OutputSystems.h"
#include "player/SettingsTakeOver.h"
#include "sound/Sound.h"
#include "ui/Anchors.h"
#include "ui/DirSelectForm.h"
#include "ui/WindowFonts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zarnu {

namespace {

using Edge = Anchors::Edge;

constexpr QSize ClientSize(376, 266);
constexpr QSize PageSize(360, 198); // inside the page control
// Two panels and the handle fill the page exactly: 97 + 4 + 97 = 198.
constexpr QSize FolderPanelSize(360, 97);
constexpr int FolderPanelMinHeight = 73;
constexpr int SplitterHandle = 4;

// The folder lists draw their rows 13 px high, as many as the panel shows.
class RowHeightDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced; the width still follows the text.
        size.setHeight(13);
        return size;
    }
};

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression.
template <class Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = Named(new QPushButton(text, parent), name);
    // No default button: Enter and Escape are handled in keyPressEvent, and
    // the buttons keep their look.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
    return Named(new QLabel(text, parent), name);
}

// A label's design rectangle, widened when the font in use needs more room.
QRect LabelRect(const QLabel* label, int x, int y, int width, int height) {
    // A design width of 0 means that the text alone decides.
    return {x, y, std::max(width, label->sizeHint().width()), height};
}

// The width that shows the longest item whole, measured each time: a combo
// box's own size hint is kept from its first showing, and its policy that
// follows the items would resize it away from its anchored place.
int ComboBoxWidth(const QComboBox& combo) {
    // Stays 0 for a combo box without items, which leaves just the style's frame and arrow.
    int text = 0;
    for (int i = 0; i < combo.count(); ++i)
        text = std::max(text, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    const QSize contents(text, combo.fontMetrics().height());
    // The style adds its frame, margins and arrow to the bare text size, so the result fits the
    // whole control.
    return combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, &combo).width();
}

void MakeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// Carries the pointers out of CreateFolderPanel. It owns nothing: the widgets belong to their Qt
// parents.
struct FolderPanel {
    QWidget* panel;
    QLabel* label;
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
};

FolderPanel CreateFolderPanel(QWidget* parent, const char* panelName, const char* labelName,
                              const QString& labelText, const char* listName, const char* addName,
                              const char* removeName) {
    FolderPanel p{};
    p.panel = Named(new QWidget(parent), panelName);
    p.panel->setMinimumHeight(FolderPanelMinHeight);
    p.panel->resize(FolderPanelSize);
    p.label = Label(p.panel, labelName, labelText);
    MakeBold(p.label);
    p.list = Named(new QListWidget(p.panel), listName);
    // A view does not take ownership of its delegate, so the list is also made its parent and
    // deletes it.
    p.list->setItemDelegate(new RowHeightDelegate(p.list));
    p.list->setUniformItemSizes(true);
    p.list->setSelectionMode(QAbstractItemView::SingleSelection);
    p.add = Button(p.panel, addName, QStringLiteral("Hinzufügen ..."));
    p.remove = Button(p.panel, removeName, QStringLiteral("Entfernen"));

    auto* anchors = new Anchors(p.panel, FolderPanelSize);
    anchors->Add(p.label, LabelRect(p.label, 4, 4, 0, 13));
    // The list grows in both directions with the panel, while the two buttons keep their size and
    // follow the right edge.
    anchors->Add(p.list, QRect(4, 20, 268, 73), Anchors::All);
    anchors->Add(p.add, QRect(277, 20, 79, 23), Edge::Top | Edge::Right);
    anchors->Add(p.remove, QRect(277, 46, 79, 23), Edge::Top | Edge::Right);
    return p;
}

void FillList(QListWidget* list, const std::vector<std::string>& folders) {
    // The lists are refilled at each opening; without this the folders would appear twice.
    list->clear();
    for (const std::string& folder : folders) {
        list->addItem(QString::fromStdString(folder));
    }
}

// The reverse of FillList: the folders come back in row order, as UTF-8.
std::vector<std::string> ListItems(const QListWidget* list) {
    std::vector<std::string> folders;
    folders.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) {
        folders.push_back(list->item(row)->text().toStdString());
    }
    return folders;
}

bool HasSelectedRow(const QListWidget* list) {
    return !list->selectedItems().isEmpty();
}

} // namespace

TSettingsForm::TSettingsForm(JukeboxState& state, ISettingsHost& host, QWidget* parent)
    : QDialog(parent), state_(state), host_(host) {
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("zarnu::Einstellungen"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont());
    setFixedSize(ClientSize);

    // The page functions add their tabs to Pager, so it has to exist before they run, and their
    // order is the order of the tabs.
    Pager = Named(new QTabWidget(this), "Pager");
    CreateMiscPage();
    CreateDirsPage();
    CreateGuestsPage();
    CreateRoomsPage();
    Pager->setCurrentWidget(PMisc);

    BCancel = Button(this, "BCancel", QStringLiteral("A&bbrechen"));
    BOK = Button(this, "BOK", QStringLiteral("O&K"));
    MakeBold(BOK);

    auto* anchors = new Anchors(this, ClientSize);
    anchors->Add(Pager, QRect(4, 4, 368, 226), Anchors::All);
    anchors->Add(BCancel, QRect(217, 237, 75, 25), Edge::Right | Edge::Bottom);
    anchors->Add(BOK, QRect(297, 237, 75, 25), Edge::Right | Edge::Bottom);

    // The default way to pick a folder; SetFolderChooser can replace it.
    chooser_ = [this] { return ChooseWithDirSelectForm(); };

    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BOK, &QPushButton::clicked, this, &TSettingsForm::BOKClick);
    // Connected after the pages are built, so the items added there do not count as a change.
    // Later refills are covered by filling_.
    connect(CDevice, &QComboBox::currentIndexChanged, this, &TSettingsForm::SoundChange);
    connect(COutput, &QComboBox::currentIndexChanged, this, &TSettingsForm::SoundChange);
    // The rate can be typed as well as picked, and the edit text changes in both cases.
    connect(CRate, &QComboBox::editTextChanged, this, &TSettingsForm::SoundChange);
    connect(BAddInclude, &QPushButton::clicked, this, [this] { AddFolder(DInclude); });
    connect(BAddExclude, &QPushButton::clicked, this, [this] { AddFolder(DExclude); });
    connect(BDelInclude, &QPushButton::clicked, this, [this] { DeleteFolder(DInclude); });
    connect(BDelExclude, &QPushButton::clicked, this, [this] { DeleteFolder(DExclude); });
    // Keeps the remove button enabled only while a row is selected.
    connect(DInclude, &QListWidget::itemSelectionChanged, this,
            [this] { BDelInclude->setEnabled(HasSelectedRow(DInclude)); });
    connect(DExclude, &QListWidget::itemSelectionChanged, this,
            [this] { BDelExclude->setEnabled(HasSelectedRow(DExclude)); });
}

TSettingsForm* SettingsForm = nullptr;

// Clears the global pointer so that it does not dangle, but only when it refers to this form:
// destroying a second instance must leave it alone.
TSettingsForm::~TSettingsForm() {
    if (SettingsForm == this) {
        SettingsForm = nullptr;
    }
}

void TSettingsForm::CreateMiscPage() {
    // Created without a parent: addTab puts the page into the tab widget, which becomes its owner.
    PMisc = Named(new QWidget, "PMisc");
    Pager->addTab(PMisc, QStringLiteral("Allgemein"));
    PMisc->resize(PageSize);

    LTitleTemplate = Label(PMisc, "LTitleTemplate", QStringLiteral("Titelformat:"));
    ETitleTemplate = Named(new QLineEdit(PMisc), "ETitleTemplate");
    LTitleExpl = Label(PMisc, "LTitleExpl",
                       QStringLiteral("Ersetzt werden: $title, $artist, $album, $track, $year, "
                                      "$genre, $comment"));
    LMaxVotings = Label(PMisc, "LMaxVotings",
                        QStringLiteral("Max. Anzahl positiver Bewertungen pro Titel und "
                                       "Durchlauf:"));
    CMaxVotings = Named(new QSpinBox(PMisc), "CMaxVotings");
    // setValue clamps to this range, so a stored 0 shows as 1 and 120 as 99.
    CMaxVotings->setRange(1, 99);
    CMaxVotings->setWrapping(false);
    // The spin box's own inner editor, not an additional control.
    EMaxVotings = CMaxVotings->findChild<QLineEdit*>();
    LFadeout = Label(PMisc, "LFadeout", QStringLiteral("Fade-Out beim Beenden:"));
    CFadeout = Named(new QComboBox(PMisc), "CFadeout");
    CFadeout->addItems({QStringLiteral("kein Fade-Out"), QStringLiteral("nur akustisch"),
                        QStringLiteral("optisch und akustisch")});
    CNormalize = Named(new QCheckBox(QStringLiteral("Lautstärke angleichen"), PMisc), "CNormalize");
    LCrossfade = Label(PMisc, "LCrossfade", QStringLiteral("Überblenden:"));
    CCrossfade = Named(new QSpinBox(PMisc), "CCrossfade");
    CCrossfade->setRange(0, MaxCrossfade);
    CCrossfade->setSuffix(QStringLiteral(" s"));
    LDevice = Label(PMisc, "LDevice", QStringLiteral("Ausgabegerät:"));
    CDevice = Named(new QComboBox(PMisc), "CDevice");
    LRate = Label(PMisc, "LRate", QStringLiteral("Samplerate:"));
    CRate = Named(new QComboBox(PMisc), "CRate");
    CRate->setEditable(true);
    // Typed text stays as typed: no completion, and Enter adds no item.
    CRate->setCompleter(nullptr);
    CRate->setInsertPolicy(QComboBox::NoInsert);
    CRate->addItems({QStringLiteral("22050"), QStringLiteral("24000"), QStringLiteral("32000"),
                     QStringLiteral("44100"), QStringLiteral("48000")});
    LOutput = Label(PMisc, "LOutput", QStringLiteral("Soundsystem:"));
    COutput = Named(new QComboBox(PMisc), "COutput");
    // The item index is turned into an output code and back by OutputCodeOfItem and
    // OutputItemOfCode, so the items follow the table's order without gaps.
    for (const OutputSystem& system : OutputSystems) {
        COutput->addItem(QString::fromUtf8(system.text));
    }

    PlaceMiscPage();
}

// The design positions, where the texts fit in them with the fonts in use;
// otherwise the controls are widened and the controls to their right move
// on, and the dialog grows by what the page needs beyond its design width.
void TSettingsForm::PlaceMiscPage() {
    // Never less than the design width. Combo boxes are measured by ComboBoxWidth because their
    // own hint may be out of date.
    const auto fit = [](const QWidget* control, int designWidth) {
        const auto* combo = qobject_cast<const QComboBox*>(control);
        return std::max(designWidth, combo ? ComboBoxWidth(*combo) : control->sizeHint().width());
    };
    const int expl = fit(LTitleExpl, 352);
    const int maxVotingsLabel = fit(LMaxVotings, 286);
    // At the design width this gives 4 + 286 + 6 = 296. A label of 300 moves the spin box to 310.
    const int maxVotingsX = std::max(296, 4 + maxVotingsLabel + 6);
    const int maxVotings = fit(CMaxVotings, 40);
    const int fadeoutLabel = fit(LFadeout, 120);
    const int fadeoutX = std::max(128, 4 + fadeoutLabel + 4);
    const int fadeout = fit(CFadeout, 129);
    // Both sound combo boxes share one left edge, set by the wider label: 4 + 72 + 4 = 80 for the
    // device against 4 + 68 + 4 = 76 for the output.
    const int soundX = std::max({80, 4 + fit(LDevice, 72) + 4, 4 + fit(LOutput, 68) + 4});
    const int sound = std::max(fit(CDevice, 153), fit(COutput, 153));
    const int rateLabel = fit(LRate, 58);
    const int rate = fit(CRate, 53);
    // The widest row decides. At design widths the explanation gives 4 + 352 + 4 = 360, the
    // votings row 296 + 40 + 24 = 360 and the sound row 80 + 153 + 8 + 58 + 5 + 53 + 3 = 360, so
    // the page stays at 360 until a text needs more.
    const int width =
        std::max({PageSize.width(), 4 + expl + 4, maxVotingsX + maxVotings + 24,
                  fadeoutX + fadeout + 3, soundX + sound + 8 + rateLabel + 5 + rate + 3});

    // The device row is laid out from the right: at width 360 the rate box starts at 360 - 3 - 53
    // = 304, its label at 304 - 5 - 58 = 241, and the sound boxes get 241 - 8 - 80 = 153. When
    // another row widens the page, the sound boxes take up the extra space.
    const int rateX = width - 3 - rate;
    const int rateLabelX = rateX - 5 - rateLabel;
    const int soundWidth = rateLabelX - 8 - soundX;
    // This function runs at construction and again after each filling of the sound controls, so
    // the earlier set is replaced rather than joined by a second one for the same controls.
    delete miscAnchors_;
    // The rectangles below are meant for a page of this size, which is why the widened width is
    // given here and not PageSize.
    miscAnchors_ = new Anchors(PMisc, QSize(width, PageSize.height()));
    Anchors* anchors = miscAnchors_;
    anchors->Add(LTitleTemplate, LabelRect(LTitleTemplate, 4, 4, 56, 13));
    anchors->Add(ETitleTemplate, QRect(4, 18, width - 8, 21), Edge::Left | Edge::Top | Edge::Right);
    anchors->Add(LTitleExpl, QRect(4, 40, width - 8, 13));
    anchors->Add(LMaxVotings, QRect(4, 64, maxVotingsLabel, 13));
    anchors->Add(CMaxVotings, QRect(maxVotingsX, 61, maxVotings, 21));
    anchors->Add(LFadeout, QRect(4, 89, fadeoutLabel, 13));
    anchors->Add(CFadeout, QRect(fadeoutX, 85, fadeout, 21));
    // Ends 4 px before the combo box: with soundX = 80 the label covers 4 to 75.
    anchors->Add(LDevice, QRect(4, 120, soundX - 8, 13));
    anchors->Add(CDevice, QRect(soundX, 117, soundWidth, 21), Edge::Left | Edge::Top | Edge::Right);
    anchors->Add(LRate, QRect(rateLabelX, 120, rateLabel, 13), Edge::Top | Edge::Right);
    anchors->Add(CRate, QRect(rateX, 117, rate, 21), Edge::Top | Edge::Right);
    anchors->Add(LOutput, QRect(4, 144, soundX - 8, 13));
    anchors->Add(COutput, QRect(soundX, 141, soundWidth, 21), Edge::Left | Edge::Top | Edge::Right);
    const int normalize = fit(CNormalize, 200);
    anchors->Add(CNormalize, QRect(4, 170, normalize, 17));
    const int crossfadeLabel = fit(LCrossfade, 70);
    // The crossfade controls follow the check box: with widths of 200 and 70 the label starts at
    // 212 and the spin box at 286, 4 px after the label's end.
    anchors->Add(LCrossfade, QRect(normalize + 12, 172, crossfadeLabel, 13));
    anchors->Add(CCrossfade, QRect(normalize + 16 + crossfadeLabel, 168, fit(CCrossfade, 50), 21));
    // Measured from the design size, not from the current one, so repeated calls do not add up. A
    // page width of 400 gives a dialog of 376 + 400 - 360 = 416, and a later return to 360 shrinks
    // it again.
    setFixedSize(ClientSize.width() + width - PageSize.width(), ClientSize.height());
}

void TSettingsForm::CreateDirsPage() {
    PDirs = Named(new QWidget, "PDirs");
    Pager->addTab(PDirs, QStringLiteral("Playlist-Ordner"));

    PDSplitter = Named(new QSplitter(Qt::Vertical, PDirs), "PDSplitter");
    PDSplitter->setHandleWidth(SplitterHandle);
    // Dragging the handle cannot hide a panel; each keeps at least its minimum height of 73.
    PDSplitter->setChildrenCollapsible(false);
    PDSplitter->setOpaqueResize(true);
    auto* layout = new QVBoxLayout(PDirs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PDSplitter);

    const FolderPanel include =
        CreateFolderPanel(PDSplitter, "PDInclude", "LInclude",
                          QStringLiteral("Diese Verzeichnisse in die Playlist aufnehmen:"),
                          "DInclude", "BAddInclude", "BDelInclude");
    const FolderPanel exclude =
        CreateFolderPanel(PDSplitter, "PDExclude", "LExclude",
                          QStringLiteral("Diese Verzeichnisse aus der Playlist ausschließen:"),
                          "DExclude", "BAddExclude", "BDelExclude");
    PDInclude = include.panel;
    LInclude = include.label;
    DInclude = include.list;
    BAddInclude = include.add;
    BDelInclude = include.remove;
    PDExclude = exclude.panel;
    LExclude = exclude.label;
    DExclude = exclude.list;
    BAddExclude = exclude.add;
    BDelExclude = exclude.remove;
    // A splitter numbers its widgets in the order they are added. Include goes first to be the
    // upper panel, and index 0 and 1 below rely on that.
    PDSplitter->addWidget(PDInclude);
    PDSplitter->addWidget(PDExclude);
    // The upper panel keeps its height when the page changes size.
    PDSplitter->setStretchFactor(0, 0);
    PDSplitter->setStretchFactor(1, 1);
}

// The chooser returns the picked folder, or nothing for a cancel. It must hold a callable:
// AddFolder calls it without a check, and an empty std::function throws.
void TSettingsForm::SetFolderChooser(FolderChooser chooser) {
    chooser_ = std::move(chooser);
}

void TSettingsForm::SetConfigFile(std::string fileName) {
    configFile_ = std::move(fileName);
}

void TSettingsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Refilling then would throw away what the user has entered so far.
    if (event->spontaneous()) {
        return;
    }
    if (!splitterPlaced_) {
        // Only now is the page's height known; later openings keep the
        // position the user left.
        const int total = PDSplitter->height() - PDSplitter->handleWidth();
        // With a page height of 198 the total is 194, which gives both panels 97.
        PDSplitter->setSizes({FolderPanelSize.height(), total - FolderPanelSize.height()});
        splitterPlaced_ = true;
    }
    FormShow();
}

void TSettingsForm::keyPressEvent(QKeyEvent* event) {
    // Controls that take Enter (a list's row, a multi-line text) have used it
    // before it gets here. A focused button is pressed by it, as by the space
    // bar; from any other control it is "O&K". Escape cancels (QDialog).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier, which would otherwise fail the test for
    // no modifiers.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        event->accept();
        // BOK is left out because the other branch does its work directly. With Ctrl, Shift or Alt
        // held, the key goes on to QDialog instead.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button != BOK)
            button->click();
        else
            BOKClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSettingsForm::FormShow() {
    // Both flags describe the current visit only, so they start over with the refilled controls.
    RebuildNeeded = false;
    SoundChanged = false;
    FillList(DInclude, state_.IncludeDirs);
    // Set directly, because a list that had no selection before sends no signal when it is
    // refilled, and the button would keep its old state.
    BDelInclude->setEnabled(HasSelectedRow(DInclude));
    FillList(DExclude, state_.ExcludeDirs);
    BDelExclude->setEnabled(HasSelectedRow(DExclude));
    ETitleTemplate->setText(QString::fromStdString(state_.TitleTemplate));
    CMaxVotings->setValue(state_.MaxVotings);
    // An unknown stored value selects nothing: with three items, 3 becomes -1. BOKClick then keeps
    // the stored value.
    CFadeout->setCurrentIndex(state_.Fadeout < CFadeout->count() ? state_.Fadeout : -1);
    CNormalize->setChecked(state_.Normalize);
    CCrossfade->setValue(state_.Crossfade);
    FillSoundControls();
    FillGuestsPage();
    FillRoomsPage();
}

// The sound controls show what the sound library uses, which may differ from
// the stored settings; filling them is no change by the user.
void TSettingsForm::FillSoundControls() {
    // Clearing and filling send the same signals as the user's choices; SoundChange ignores them
    // while this is set.
    filling_ = true;
    CDevice->clear();
    const int drivers = FSOUND_GetNumDrivers();
    for (int i = 0; i < drivers; ++i) {
        const char* name = FSOUND_GetDriverName(i);
        // A driver without a name still gets an item, so that the item index stays equal to the
        // driver number.
        CDevice->addItem(QString::fromUtf8(name != nullptr ? name : ""));
    }
    const int driver = FSOUND_GetDriver();
    CDevice->setCurrentIndex(driver >= 0 && driver < drivers ? driver : -1);

    const QString rate = QString::number(FSOUND_GetOutputRate());
    // A rate that is not in the list gives -1, which empties the edit field. The text is therefore
    // set afterwards, so that a rate such as 96000 is shown as well.
    CRate->setCurrentIndex(CRate->findText(rate));
    CRate->setEditText(rate);

    COutput->setCurrentIndex(OutputItemOfCode(FSOUND_GetOutput()));
    filling_ = false;
    // Comes last, as the device names just added can need a wider combo box.
    PlaceMiscPage();
}

// Only raises the flag: choosing the old value again does not lower it, the next FormShow does.
void TSettingsForm::SoundChange() {
    if (!filling_) {
        SoundChanged = true;
    }
}

// The folder dialog is created at first use and kept for later ones. As a child of this form it is
// deleted along with it.
std::optional<std::string> TSettingsForm::ChooseWithDirSelectForm() {
    if (dirSelectForm_ == nullptr) {
        dirSelectForm_ = new TDirSelectForm(this);
    }
    if (dirSelectForm_->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dirSelectForm_->SelectedDir();
}

// Serves both lists. The new folder goes into the list widget alone, so a cancel of the dialog
// leaves the stored folders as they were.
void TSettingsForm::AddFolder(QListWidget* list) {
    const std::optional<std::string> chosen = chooser_();
    if (!chosen) {
        return;
    }
    // The last argument tells which list is meant, true for the excluded folders. The outcome
    // decides between a notice, adding, and doing nothing.
    const FolderEntry entry = ChooseFolderEntry(ListItems(list), *chosen, list == DExclude);
    if (entry.outcome == FolderEntry::Outcome::Duplicate) {
        QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                        QString::fromStdString(entry.notice), QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.exec();
        return;
    }
    if (entry.outcome != FolderEntry::Outcome::Add) {
        return;
    }
    // The folder from the entry is added, not the chosen text, as ChooseFolderEntry may return it
    // in another form.
    list->addItem(QString::fromStdString(entry.folder));
    RebuildNeeded = true;
}

void TSettingsForm::DeleteFolder(QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // takeItem only detaches the row and passes it to the caller, so it has to be deleted here.
    delete list->takeItem(list->row(selected.front()));
    // The view would move the selection on to the next row, and a second press
    // would then remove a folder nobody picked. No row stays selected, so the
    // button goes grey instead of doing nothing.
    list->clearSelection();
    RebuildNeeded = true;
}

// Reads every page into one SettingsEdits, hides the dialog, lets TakeOverSettings apply the
// bundle, and closes as accepted.
void TSettingsForm::BOKClick() {
    // Text still being edited may not be the spin box's value yet, and Enter gets here without
    // moving the focus away. The same holds for the other spin boxes below.
    CMaxVotings->interpretText();
    SettingsEdits edits;
    edits.includeDirs = ListItems(DInclude);
    edits.excludeDirs = ListItems(DExclude);
    edits.titleTemplate = ETitleTemplate->text().toStdString();
    edits.maxVotings = CMaxVotings->value();
    const int fadeout = CFadeout->currentIndex();
    // Without a selection the index is -1, which the cast would turn into 255; the stored value is
    // kept instead.
    edits.fadeout = fadeout < 0 ? state_.Fadeout : static_cast<std::uint8_t>(fadeout);
    edits.normalize = CNormalize->isChecked();
    CCrossfade->interpretText();
    edits.crossfade = CCrossfade->value();
    // The device is passed on by name, and as an empty text when none is selected.
    edits.soundDevice = CDevice->currentIndex() >= 0 ? CDevice->currentText().toStdString() : "";
    // Passed on as typed, since the field is editable and need not hold a number.
    edits.rateText = CRate->currentText().toStdString();
    edits.outputCode = OutputCodeOfItem(COutput->currentIndex());
    edits.rebuildNeeded = RebuildNeeded;
    edits.soundChanged = SoundChanged;
    EGuestPort->interpretText();
    EGuestQuorum->interpretText();
    edits.guestVoting = CGuestVoting->isChecked();
    edits.guestPort = EGuestPort->value();
    edits.guestQuorum = EGuestQuorum->value();
    edits.guestWishes = CGuestWishes->isChecked();
    // Spaces around a typed or pasted host name are dropped, here and for the other host.
    edits.guestHost = EGuestHost->text().trimmed().toStdString();
    edits.guestToken = guestToken_;
    ESnapPort->interpretText();
    edits.snapHost = ESnapHost->text().trimmed().toStdString();
    edits.snapPort = ESnapPort->value();
    ESnapControlPort->interpretText();
    edits.snapControlPort = ESnapControlPort->value();

    // The dialog is gone before a rebuild starts, which keeps the program busy.
    hide();
    const TakeOverResult result = TakeOverSettings(state_, edits, host_, configFile_);
    // From here on the flag tells whether a rebuild took place, no longer whether one was asked
    // for. It keeps that meaning until the next FormShow.
    RebuildNeeded = result.rebuilt;
    if (result.saveError) {
        // The settings hold in memory and the sound is back; the user learns
        // that they will not survive a restart.
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                        QString::fromStdString(*result.saveError), QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.exec();
    }
    // Also reached after a failed save, because the settings are in effect. hide() has already
    // told a running exec() to end, but that returns only after this function, so it still reports
    // Accepted.
    accept();
}

} // namespace zarnu
