// The settings dialog's page "Räume": the snapserver the Snapcast output sends
// to, and its clients, the rooms, with their volume and mute, live.
#include "ui/SettingsForm.h"

#include "common/JukeboxState.h"
#include "player/SnapRooms.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zarnu {

namespace {

// The order must match the header labels set in CreateRoomsPage, as these values serve as column
// indexes.
enum RoomColumn { kRoomName, kRoomConnected, kRoomVolume, kRoomMuted };

} // namespace

// Builds the page and its SnapRooms object without connecting; Connect is called when the page is
// opened or the dialog is filled with this page in front.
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
    ESnapControlPort = new QSpinBox(PRooms);
    ESnapControlPort->setObjectName(QStringLiteral("ESnapControlPort"));
    ESnapControlPort->setRange(1, 65535);
    DRooms = new QTreeWidget(PRooms);
    DRooms->setObjectName(QStringLiteral("DRooms"));
    DRooms->setRootIsDecorated(false);
    DRooms->setHeaderLabels({QStringLiteral("Raum"), QStringLiteral("Verbunden"),
                             QStringLiteral("Lautstärke"), QStringLiteral("Stumm")});
    // The name column takes the spare width. The last section must give up its default stretching,
    // or the mute column would take part of it.
    DRooms->header()->setSectionResizeMode(kRoomName, QHeaderView::Stretch);
    DRooms->header()->setStretchLastSection(false);
    LRoomsState = new QLabel(PRooms);
    LRoomsState->setObjectName(QStringLiteral("LRoomsState"));
    LRoomsState->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Snapcast-&Server:"), ESnapHost);
    form->addRow(QStringLiteral("P&ort der TCP-Quelle:"), ESnapPort);
    form->addRow(QStringLiteral("&Steuer-Port:"), ESnapControlPort);
    auto* page = new QVBoxLayout(PRooms);
    page->addLayout(form);
    page->addWidget(DRooms, 1);
    page->addWidget(LRoomsState);

    // The dialog is the parent, so Qt deletes the object together with it.
    rooms_ = new SnapRooms(this);
    connect(rooms_, &SnapRooms::RoomsChanged, this, &TSettingsForm::ShowRooms);
    // The server is asked only once the page is looked at: a user who never
    // plays in several rooms gets no connection attempts.
    connect(Pager, &QTabWidget::currentChanged, this, [this] {
        // Tab changes while the dialog is hidden are ignored; FillRoomsPage covers an opening that
        // starts on this page. The connection uses the values in state_, not unsaved edits.
        if (isVisible() && Pager->currentWidget() == PRooms)
            rooms_->Connect(state_.SnapHost, state_.SnapControlPort);
    });
    // textEdited fires for typing only, but valueChanged fires for setValue as well, which is why
    // FillRoomsPage sets filling_ around its calls.
    connect(ESnapHost, &QLineEdit::textEdited, this, &TSettingsForm::SoundChange);
    connect(ESnapPort, &QSpinBox::valueChanged, this, &TSettingsForm::SoundChange);
}

void TSettingsForm::FillRoomsPage() {
    // Filling them is no change by the user.
    filling_ = true;
    ESnapHost->setText(QString::fromStdString(state_.SnapHost));
    ESnapPort->setValue(state_.SnapPort);
    ESnapControlPort->setValue(state_.SnapControlPort);
    filling_ = false;
    // When the page is already the current one, currentChanged does not fire, so the connection
    // has to be started here.
    if (Pager->currentWidget() == PRooms)
        rooms_->Connect(state_.SnapHost, state_.SnapControlPort);
    ShowRooms();
}

// Brings the table in line with the room list in two steps: rows are rebuilt only when the ids or
// their order differ, then each row gets its current values. A mere volume change from 40 to 50
// thus keeps the spin box, and its focus, in place.
void TSettingsForm::ShowRooms() {
    const std::vector<SnapRoom>& rooms = rooms_->Rooms();
    bool same = DRooms->topLevelItemCount() == static_cast<int>(rooms.size());
    // A differing row count has already cleared same, so the loop never indexes past the end of
    // rooms.
    for (int i = 0; same && i < DRooms->topLevelItemCount(); ++i)
        same = DRooms->topLevelItem(i)->data(kRoomName, Qt::UserRole).toString().toStdString() ==
               rooms[static_cast<std::size_t>(i)].id;
    if (!same) {
        DRooms->clear();
        for (const SnapRoom& room : rooms) {
            auto* item = new QTreeWidgetItem(DRooms);
            // The id is kept apart from the visible text, so a renamed room still matches its row
            // and needs no rebuild.
            item->setData(kRoomName, Qt::UserRole, QString::fromStdString(room.id));
            auto* volume = new QSpinBox;
            volume->setObjectName(QStringLiteral("Volume"));
            volume->setRange(0, 100);
            volume->setSuffix(QStringLiteral(" %"));
            auto* muted = new QCheckBox;
            muted->setObjectName(QStringLiteral("Muted"));
            DRooms->setItemWidget(item, kRoomVolume, volume);
            DRooms->setItemWidget(item, kRoomMuted, muted);
            // The handlers below outlive this loop's reference to the room, so they hold their own
            // copy of the id.
            const std::string id = room.id;
            // Either control sends both values: ticking mute at volume 40 sends 40 and true.
            const auto change = [this, id, volume, muted] {
                rooms_->SetVolume(id, volume->value(), muted->isChecked());
            };
            connect(volume, &QSpinBox::valueChanged, this, change);
            connect(muted, &QCheckBox::toggled, this, change);
        }
    }
    // Row i belongs to rooms[i] here, either because the ids matched or because the rows were just
    // added in that order.
    for (int i = 0; i < DRooms->topLevelItemCount(); ++i) {
        const SnapRoom& room = rooms[static_cast<std::size_t>(i)];
        QTreeWidgetItem* item = DRooms->topLevelItem(i);
        item->setText(kRoomName, QString::fromStdString(room.name));
        item->setText(kRoomConnected,
                      room.connected ? QStringLiteral("ja") : QStringLiteral("nein"));
        auto* volume = qobject_cast<QSpinBox*>(DRooms->itemWidget(item, kRoomVolume));
        auto* muted = qobject_cast<QCheckBox*>(DRooms->itemWidget(item, kRoomMuted));
        // Values that come from the server must not trigger the change handler, which would send
        // them back as if the user had set them. The blockers last until the end of each pass.
        const QSignalBlocker volumeQuiet(volume);
        const QSignalBlocker mutedQuiet(muted);
        volume->setValue(room.volume);
        muted->setChecked(room.muted);
    }
    LRoomsState->setText(
        rooms_->Connected()
            ? QString()
            : QStringLiteral("Keine Verbindung zum Steuer-Port des Snapcast-Servers %1:%2.")
                  .arg(QString::fromStdString(state_.SnapHost))
                  .arg(state_.SnapControlPort));
}

} // namespace zarnu
