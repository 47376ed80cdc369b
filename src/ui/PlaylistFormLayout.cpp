// The controls of the main window, placed at the design size of its client
// area (657 x 366) and anchored so that they follow the window's edges.
#include "ui/PlaylistForm.h"

#include "ui/Anchors.h"
#include "ui/ButtonPictures.h"
#include "ui/ElidedLabel.h"
#include "ui/FlatButton.h"
#include "ui/HeaderPanel.h"
#include "ui/PopupMenu.h"
#include "ui/SeekPanel.h"
#include "ui/StatusLine.h"
#include "ui/StatusPie.h"
#include "ui/TitleListDelegate.h"
#include "ui/TitleListModel.h"
#include "ui/TitleListView.h"
#include "ui/UpdateForm.h"
#include "ui/WindowFonts.h"

#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zarnu {

namespace {

// The pie beside the status line, as high as the line.
constexpr int kRebuildPieSize = 17;

const QColor kDisplayText(0, 192, 255); // the display strip's letters and the bar
const QColor kTrack(0, 96, 128);

QLabel* DisplayLabel(QWidget* parent, const QString& text, const QFont& font, Qt::Alignment align) {
    auto* label = new ElidedLabel(text, parent);
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kDisplayText);
    palette.setColor(QPalette::Window, Qt::black);
    label->setPalette(palette);
    return label;
}

// A screen reader names a button by its tooltip's first words ("Pause: …").
QString AccessibleNameOf(const QString& tip) {
    return tip.section(QLatin1Char(':'), 0, 0);
}

QToolButton* PictureButton(QWidget* parent, const char* picture, QSize pictureSize,
                           const QString& tip) {
    auto* button = new FlatButton(parent);
    button->setIcon(QIcon(ButtonPicture(QString::fromLatin1(picture), pictureSize)));
    button->setIconSize(pictureSize);
    button->setToolTip(tip);
    button->setAccessibleName(AccessibleNameOf(tip));
    return button;
}

// A panel with a single-line (sunken, two-pixel) border.
void SingleLineBorder(QFrame* frame) {
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

} // namespace

QString TPlaylistForm::PauseTip(bool paused) {
    return paused ? QStringLiteral("Weiter: spielt den Titel weiter (Leertaste)")
                  : QStringLiteral("Pause: hält den Titel an (Leertaste)");
}

void TPlaylistForm::BuildControls() {
    setFont(WindowFont());
    setWindowTitle(QStringLiteral("Zarnu-Jukebox"));
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kMinOuterWidth - kFrameWidth, kMinOuterHeight - kFrameHeight);
    // The menu opens from its button only, never on a right click.
    setContextMenuPolicy(Qt::NoContextMenu);

    auto* window = new Anchors(this, QSize(kClientWidth, kClientHeight));

    // Display strip
    PDisp = new QFrame(this);
    PDisp->setObjectName("PDisp");
    SingleLineBorder(PDisp);
    PDisp->setAutoFillBackground(true);
    {
        QPalette palette = PDisp->palette();
        palette.setColor(QPalette::Window, Qt::black);
        PDisp->setPalette(palette);
    }
    window->Add(PDisp, {0, 0, 657, 51}, Anchors::LeftTopRight);
    const int border = PDisp->frameWidth();
    auto* disp = new Anchors(PDisp, QSize(657 - 2 * border, 51 - 2 * border));

    LTitle = DisplayLabel(PDisp, QStringLiteral("Zarnu-Jukebox"), TitleFont(), Qt::AlignHCenter);
    disp->Add(LTitle, {0, 2, 653, 23}, Anchors::LeftTopRight);
    LMiniTitle = DisplayLabel(PDisp, QString(), MiniTitleFont(), Qt::AlignHCenter);
    LMiniTitle->setAutoFillBackground(true);
    disp->Add(LMiniTitle, {0, 7, 653, 13}, Anchors::LeftTopRight);
    LMiniTitle->hide();
    LElapsed = DisplayLabel(PDisp, QStringLiteral("\u2014"), TimeFont(), Qt::AlignRight);
    disp->Add(LElapsed, {0, 27, 50, 16}, Anchors::LeftTop);
    LTotal = DisplayLabel(PDisp, QStringLiteral("\u2014"), TimeFont(), Qt::AlignRight);
    disp->Add(LTotal, {600, 27, 50, 16}, Anchors::TopRight);

    PPos0 = new SeekPanel(PDisp, kTrack);
    PPos0->setObjectName("PPos0");
    disp->Add(PPos0, {56, 28, 545, 16}, Anchors::LeftTopRight);
    // Anchored left and top, its width set by the timer alone.
    PPos1 = new SeekPanel(PPos0, kDisplayText);
    PPos1->setObjectName("PPos1");
    PPos1->setGeometry(1, 1, 8, 14);
    PPos1->hide();

    // Buttons
    BVoteDown =
        PictureButton(this, kPictureVoteDown, {48, 48},
                      QStringLiteral("Dagegen: der Titel kommt seltener und endet (Strg+↓)"));
    BVoteDown->setProperty("Tag", -1);
    window->Add(BVoteDown, {469, 54, 50, 50}, Anchors::TopRight);
    BSkip = PictureButton(
        this, kPictureSkip, {48, 48},
        QStringLiteral("Überspringen: weiter zum nächsten Titel, ohne Stimme (Strg+→)"));
    BSkip->setProperty("Tag", 0);
    window->Add(BSkip, {523, 54, 50, 50}, Anchors::TopRight);
    BVoteUp =
        PictureButton(this, kPictureVoteUp, {48, 48},
                      QStringLiteral("Dafür: der Titel kommt öfter und spielt weiter (Strg+↑)"));
    BVoteUp->setProperty("Tag", 1);
    window->Add(BVoteUp, {577, 54, 50, 50}, Anchors::TopRight);
    BPause = PictureButton(this, kPicturePause, {24, 24}, PauseTip(false));
    BPause->setCheckable(true);
    window->Add(BPause, {631, 54, 26, 26}, Anchors::TopRight);
    BMenu = new MenuButton(this);
    BMenu->setToolTip(QStringLiteral("Menü öffnen (F10, Alt+M)"));
    window->Add(BMenu, {631, 84, 26, 20}, Anchors::TopRight);

    // Information panel
    GInfo = new QGroupBox(QStringLiteral("Willkommen!"), this);
    QFont bold = WindowFont();
    bold.setBold(true);
    GInfo->setFont(bold);
    window->Add(GInfo, {469, 108, 188, 239}, Anchors::Top | Anchors::Right | Anchors::Bottom);
    auto* info = new Anchors(GInfo, QSize(188, 239));
    MInfo = new QPlainTextEdit(GInfo);
    MInfo->setFont(WindowFont());
    MInfo->setReadOnly(true);
    MInfo->setFrameShape(QFrame::NoFrame);
    // Long lines (paths, albums) wrap instead of being cut at the panel's
    // edge; a path without blanks wraps wherever it must.
    MInfo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MInfo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    MInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MInfo->setTabChangesFocus(false);
    MInfo->setTabStopDistance(8 * MInfo->fontMetrics().averageCharWidth());
    MInfo->document()->setDocumentMargin(0);
    {
        QPalette palette = MInfo->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        MInfo->setPalette(palette);
    }
    MInfo->setPlainText(QStringLiteral("Willkommen zu\nZarnu-Jukebox!"));
    info->Add(MInfo, {5, 15, 181, 222}, Anchors::All);

    // Title list
    PList = new QFrame(this);
    PList->setObjectName("PList");
    SingleLineBorder(PList);
    window->Add(PList, {0, 53, 465, 313}, Anchors::All);
    auto* listLayout = new QVBoxLayout(PList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);

    PHeaders = new QFrame(PList);
    PHeaders->setFixedHeight(17);
    // HRating keeps to the right edge, over the rows' rating area and the
    // scroll bar; HTitle fills the rest (PlaceHeaders, on every resize).
    HTitle = new HeaderPanel(QStringLiteral("Titel"), 0, PHeaders);
    HTitle->setObjectName("HTitle");
    HRating = new HeaderPanel(QStringLiteral("Bewertung"), 1, PHeaders);
    HRating->setObjectName("HRating");
    HRating->setToolTip(QStringLiteral("Summe der Stimmen / wie oft gespielt: "
                                       "+2/1 heißt 2 Stimmen mehr dafür als dagegen, "
                                       "einmal gespielt"));
    PHeaders->installEventFilter(this);
    PlaceHeaders();
    listLayout->addWidget(PHeaders);

    LList = new TitleListView(PList);
    LList->setObjectName("LList");
    LList->setFrameShape(QFrame::NoFrame);
    LList->setUniformItemSizes(true);
    LList->setSelectionMode(QAbstractItemView::SingleSelection);
    LList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LList->setItemDelegate(new TitleListDelegate(LList));
    LListRows = new TitleListModel(state_, LList);
    LList->setModel(LListRows);
    listLayout->addWidget(LList, 1);

    Stats = new StatusLine(this);
    window->Add(Stats, {469, 347, 188, 19}, Anchors::Right | Anchors::Bottom);
    RebuildPie = new TStatusPie(this, [this](QPainter& painter) {
        // The progress window's pie, drawn at the height of the status line.
        painter.scale(kRebuildPieSize / static_cast<double>(kStatusPieSize),
                      kRebuildPieSize / static_cast<double>(kStatusPieSize));
        const std::int32_t turns = player_.BackgroundRebuildProgress() / 100;
        const QColor fill(0, 192, 255), rest(0, 96, 128);
        PaintStatusPie(painter, player_.BackgroundRebuildProgress() % 100,
                       turns % 2 == 0 ? fill : rest, turns % 2 == 0 ? rest : fill);
    });
    RebuildPie->setObjectName("RebuildPie");
    // At the line's right end, which its text leaves free.
    window->Add(RebuildPie,
                {469 + 188 - kRebuildPieSize - 1, 348, kRebuildPieSize, kRebuildPieSize},
                Anchors::Right | Anchors::Bottom);
    RebuildPie->hide();

    UpdateTimer = new QTimer(this);
    UpdateTimer->setInterval(100);

    PopupMenu = new QMenu(this);
    const PopupMenuActions entries = BuildPopupMenu(*PopupMenu);
    MVoteUp = entries.MVoteUp;
    MVoteDown = entries.MVoteDown;
    MSkip = entries.MSkip;
    MPause = entries.MPause;
    MFind = entries.MFind;
    MFindNext = entries.MFindNext;
    N1 = entries.N1;
    MSettings = entries.MSettings;
    MRescan = entries.MRescan;
    MGuests = entries.MGuests;
    MQuit = entries.MQuit;

    PList->setFocus();
}

} // namespace zarnu

namespace zarnu {

void TPlaylistForm::PlaceHeaders() {
    const int width = PHeaders->width();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Over the rows' rating area, which gives way in a narrow list so that the
    // titles keep the left half of the rows (TitleListDelegate).
    const int rows = width - scrollBar;
    const int rating = std::min(scrollBar + 144, std::max(0, rows - rows / 2) + scrollBar);
    HRating->setFixedWidth(rating);
    HRating->setGeometry(width - rating, 0, rating, PHeaders->height());
    HTitle->setGeometry(0, 0, std::max(0, width - rating), PHeaders->height());
}

} // namespace zarnu
