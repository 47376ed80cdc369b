/*
 * Builds a top-level window that mirrors a GuestService: its address as QR code and text, the
 * count of recent voters and the list of wishes. State changes, applied votes and a ten-second
 * timer lead to Refresh(), which reads everything anew; a change of the wishes rebuilds only their
 * list. The window changes the service in one place, the button that removes the chosen wish.
 */
#include "ui/GuestForm.h"

#include "guests/GuestService.h"
#include "ui/OneLine.h"
#include "ui/QrView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarnu {

// One guest needs a sentence of its own in German: 1 gives "hat 1 Gast abgestimmt", while 0 and 5
// take the plural with the number filled in.
QString VotersText(int guests) {
    if (guests == 1)
        return QStringLiteral("In den letzten zehn Minuten hat 1 Gast abgestimmt.");
    return QStringLiteral("In den letzten zehn Minuten haben %1 Gäste abgestimmt.").arg(guests);
}

// The service is held by reference and read on every timer tick, so it must outlive the window.
TGuestForm::TGuestForm(GuestService& guests, QWidget* parent)
    : QWidget(parent, Qt::Window), guests_(guests) {
    setObjectName(QStringLiteral("GuestForm"));
    setWindowTitle(QStringLiteral("zarnu::Gäste-Abstimmung"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Mit dem Handy abstimmen: Code scannen"), this);
    QFont big = heading->font();
    big.setPointSize(big.pointSize() * 2);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    QR = new QrView(this);
    QR->setObjectName(QStringLiteral("QR"));
    LAddress = new QLabel(this);
    LAddress->setObjectName(QStringLiteral("LAddress"));
    LAddress->setAlignment(Qt::AlignCenter);
    LAddress->setWordWrap(true);
    LAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LVoters = new QLabel(this);
    LVoters->setObjectName(QStringLiteral("LVoters"));
    LVoters->setAlignment(Qt::AlignCenter);
    BFullScreen = new QPushButton(QStringLiteral("&Vollbild"), this);
    BFullScreen->setObjectName(QStringLiteral("BFullScreen"));
    layout->addWidget(heading);
    layout->addWidget(QR, 1);
    layout->addWidget(LAddress);
    layout->addWidget(LVoters);
    LWishes = new QLabel(QStringLiteral("&Wünsche der Gäste:"), this);
    LWishes->setObjectName(QStringLiteral("LWishes"));
    LWishList = new QListWidget(this);
    LWishList->setObjectName(QStringLiteral("LWishList"));
    // At most about six text lines high, so a long list scrolls instead of taking the height from
    // the QR code.
    LWishList->setMaximumHeight(LWishList->fontMetrics().height() * 6);
    LWishes->setBuddy(LWishList);
    BRemoveWish = new QPushButton(QStringLiteral("Wunsch &entfernen"), this);
    BRemoveWish->setObjectName(QStringLiteral("BRemoveWish"));
    layout->addWidget(BFullScreen, 0, Qt::AlignCenter);
    layout->addWidget(LWishes);
    layout->addWidget(LWishList);
    layout->addWidget(BRemoveWish, 0, Qt::AlignLeft);
    resize(520, 640);

    connect(BFullScreen, &QPushButton::clicked, this, [this] { ToggleFullScreen(); });
    connect(&guests_, &GuestService::stateChanged, this, [this] { Refresh(); });
    connect(&guests_, &GuestService::voteApplied, this, [this] { Refresh(); });
    connect(&guests_, &GuestService::wishesChanged, this, [this] { ShowWishes(); });
    connect(LWishList, &QListWidget::currentRowChanged, this,
            [this] { BRemoveWish->setEnabled(LWishList->currentItem() != nullptr); });
    // The wish is named by the title number stored in its item, not by its row, because rows can
    // shift whenever the list is rebuilt.
    connect(BRemoveWish, &QPushButton::clicked, this, [this] {
        if (const QListWidgetItem* item = LWishList->currentItem())
            guests_.RemoveWish(item->data(Qt::UserRole).toInt());
    });
    // The count of the last ten minutes also falls while nobody votes.
    refresh_.setInterval(10000);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    refresh_.start();
    // Fills the controls at once; the first timer tick comes only after ten seconds.
    Refresh();
}

void TGuestForm::Refresh() {
    const std::string address = guests_.Address();
    QR->SetText(address);
    // The first case that holds wins: an address, then an error, then running without an address,
    // then switched off. An error is therefore shown here only while the address is empty.
    if (!address.empty())
        LAddress->setText(QString::fromStdString(address));
    else if (!guests_.Error().empty())
        LAddress->setText(QStringLiteral("Die Abstimmung per Handy läuft nicht: ") +
                          QString::fromStdString(guests_.Error()));
    else if (guests_.Running())
        LAddress->setText(
            QStringLiteral("Dieser Rechner hat keine Netzwerkadresse; "
                           "in den Einstellungen, Seite „Gäste“, einen Namen angeben."));
    else
        LAddress->setText(QStringLiteral("Die Abstimmung per Handy ist aus: in den "
                                         "Einstellungen, Seite „Gäste“, einschalten."));
    // Without a running service the line stays empty rather than reporting 0 guests.
    LVoters->setText(guests_.Running() ? VotersText(guests_.RecentVoters()) : QString());
    ShowWishes();
}

void TGuestForm::ShowWishes() {
    // Read before clear(), which deletes the items. -1 stands for no choice.
    const int chosen =
        LWishList->currentItem() ? LWishList->currentItem()->data(Qt::UserRole).toInt() : -1;
    LWishList->clear();
    for (const GuestWishShown& wish : guests_.Wishes()) {
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(OneLineText(QString::fromStdString(wish.text)) +
                                             QStringLiteral(" (%1)").arg(wish.count),
                                         LWishList);
        item->setData(Qt::UserRole, wish.title);
        // The choice follows the title, not the row: if title 7 was chosen in row 0 and now comes
        // second, row 1 is chosen. A title no longer wished for is not chosen again.
        if (wish.title == chosen)
            LWishList->setCurrentItem(item);
    }
    // Set here as well because a list that was empty and stays empty, as on the first fill,
    // signals no row change.
    BRemoveWish->setEnabled(LWishList->currentItem() != nullptr);
}

void TGuestForm::ToggleFullScreen() {
    // Flips only the full-screen bit, so a maximized window is still maximized after leaving full
    // screen.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void TGuestForm::keyPressEvent(QKeyEvent* event) {
    // F11 switches both ways, Escape only leaves full screen; in a normal window Escape goes on to
    // QWidget like other keys.
    if (event->key() == Qt::Key_F11 ||
        (event->key() == Qt::Key_Escape && (windowState() & Qt::WindowFullScreen))) {
        ToggleFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TGuestForm::mouseDoubleClickEvent(QMouseEvent*) {
    ToggleFullScreen();
}

} // namespace zarnu
