// The settings dialog's page "Gäste": the guests' votes from their phones.
#include "ui/SettingsForm.h"

#include "common/JukeboxState.h"
#include "guests/GuestAddress.h"
#include "guests/GuestBallot.h"
#include "guests/GuestToken.h"
#include "ui/WrappedText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zarnu {

// Builds the controls and leaves their values to FillGuestsPage. The address row is derived: port,
// host name and access code each lead to ShowGuestAddress, so it follows the edits while the user
// is still typing.
void TSettingsForm::CreateGuestsPage() {
    PGuests = new QWidget;
    PGuests->setObjectName(QStringLiteral("PGuests"));
    Pager->addTab(PGuests, QStringLiteral("Gäste"));

    CGuestVoting = new QCheckBox(QStringLiteral("Abstimmung per &Handy erlauben"), PGuests);
    CGuestVoting->setObjectName(QStringLiteral("CGuestVoting"));
    CGuestWishes = new QCheckBox(QStringLiteral("&Wünsche der Gäste annehmen"), PGuests);
    CGuestWishes->setObjectName(QStringLiteral("CGuestWishes"));
    EGuestPort = new QSpinBox(PGuests);
    EGuestPort->setObjectName(QStringLiteral("EGuestPort"));
    EGuestPort->setRange(1, 65535);
    EGuestQuorum = new QSpinBox(PGuests);
    EGuestQuorum->setObjectName(QStringLiteral("EGuestQuorum"));
    EGuestQuorum->setRange(GuestBallot::kMinQuorum, GuestBallot::kMaxQuorum);
    EGuestHost = new QLineEdit(PGuests);
    EGuestHost->setObjectName(QStringLiteral("EGuestHost"));
    LGuestAddress = new WrappedText(PGuests);
    LGuestAddress->setObjectName(QStringLiteral("LGuestAddress"));
    BGuestToken = new QPushButton(QStringLiteral("&Zugangscode erneuern"), PGuests);
    BGuestToken->setObjectName(QStringLiteral("BGuestToken"));
    // A push button in a dialog is auto-default unless told otherwise, so Enter could press it;
    // the access code must change only on a deliberate click.
    BGuestToken->setAutoDefault(false);
    LGuestState = new QLabel(PGuests);
    LGuestState->setObjectName(QStringLiteral("LGuestState"));
    LGuestState->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Port:"), EGuestPort);
    form->addRow(QStringLiteral("&Nein-Stimmen zum Weiterschalten:"), EGuestQuorum);
    form->addRow(QStringLiteral("&Rechnername:"), EGuestHost);
    form->addRow(QStringLiteral("Adresse:"), LGuestAddress);
    auto* page = new QVBoxLayout(PGuests);
    page->addWidget(CGuestVoting);
    page->addWidget(CGuestWishes);
    page->addLayout(form);
    page->addWidget(BGuestToken, 0, Qt::AlignLeft);
    page->addWidget(LGuestState);
    page->addStretch(1);

    // Both signals also fire when FillGuestsPage sets a new value, not only on the user's edits.
    connect(EGuestPort, &QSpinBox::valueChanged, this, [this] { ShowGuestAddress(); });
    connect(EGuestHost, &QLineEdit::textChanged, this, [this] { ShowGuestAddress(); });
    connect(BGuestToken, &QPushButton::clicked, this, [this] {
        // The new code goes into guestToken_ alone; state_.GuestToken keeps the old one here.
        guestToken_ = NewGuestToken();
        ShowGuestAddress();
    });
}

void TSettingsForm::FillGuestsPage() {
    CGuestVoting->setChecked(state_.GuestVoting);
    // A stored value outside the spin box's range is clamped: 0 would show as port 1.
    EGuestPort->setValue(state_.GuestPort);
    EGuestQuorum->setValue(state_.GuestQuorum);
    CGuestWishes->setChecked(state_.GuestWishesOn);
    EGuestHost->setText(QString::fromStdString(state_.GuestHost));
    // The placeholder is only a hint: while the field is empty, text() stays empty and
    // ShowGuestAddress passes on an empty host name.
    EGuestHost->setPlaceholderText(QString::fromStdString(FirstNetworkAddress()));
    // The code is made here if there is none yet, so the address can be shown.
    guestToken_ = IsGuestToken(state_.GuestToken) ? state_.GuestToken : NewGuestToken();
    // Needed although the signals call it too: they stay silent when port and host are unchanged,
    // and those that fired above ran before guestToken_ was set.
    ShowGuestAddress();
    const std::string error = host_.GuestServerError();
    LGuestState->setText(error.empty()
                             ? QString()
                             : QStringLiteral("Läuft nicht: ") + QString::fromStdString(error));
}

void TSettingsForm::ShowGuestAddress() {
    // Reads the controls rather than state_, so the address shown belongs to the edits. The host
    // name is trimmed to keep stray blanks out of it.
    const std::string address =
        GuestAddress(EGuestHost->text().trimmed().toStdString(), EGuestPort->value(), guestToken_);
    LGuestAddress->setText(address.empty()
                               ? QStringLiteral("(keine Netzwerkadresse: Rechnername angeben)")
                               : QString::fromStdString(address));
}

} // namespace zarnu
