// The settings dialog's page "Räume": the snapserver the Snapcast output sends to.
#include "ui/SettingsForm.h"

#include "common/Globals.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zarnu {

void TSettingsForm::CreateRoomsPage() {
    PRooms = new QWidget;
    PRooms->setObjectName(QStringLiteral("PRooms"));
    Pager->addTab(PRooms, QStringLiteral("Räume"));

    ESnapHost = new QLineEdit(PRooms);
    ESnapHost->setObjectName(QStringLiteral("ESnapHost"));
    ESnapHost->setPlaceholderText(QString::fromUtf8(DefaultSnapHost));
    ESnapPort = new QSpinBox(PRooms);
    ESnapPort->setObjectName(QStringLiteral("ESnapPort"));
    ESnapPort->setRange(1, 65535);
    LSnapHint = new QLabel(
        QStringLiteral("Gilt für das Soundsystem „Snapcast (mehrere Räume)“: Zarnu schickt "
                       "den Klang an die TCP-Quelle des Snapcast-Servers."),
        PRooms);
    LSnapHint->setObjectName(QStringLiteral("LSnapHint"));
    LSnapHint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Snapcast-&Server:"), ESnapHost);
    form->addRow(QStringLiteral("P&ort:"), ESnapPort);
    auto* page = new QVBoxLayout(PRooms);
    page->addLayout(form);
    page->addWidget(LSnapHint);
    page->addStretch(1);

    connect(ESnapHost, &QLineEdit::textEdited, this, &TSettingsForm::SoundChange);
    connect(ESnapPort, &QSpinBox::valueChanged, this, &TSettingsForm::SoundChange);
}

void TSettingsForm::FillRoomsPage() {
    ESnapHost->setText(QString::fromStdString(SnapHost));
    ESnapPort->setValue(SnapPort);
}

} // namespace zarnu
