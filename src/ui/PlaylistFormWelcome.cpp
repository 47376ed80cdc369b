// The welcome of a start without folders offers the user's music folder in
// one click, when a look off the GUI thread finds audio files in it.
#include "ui/PlaylistForm.h"

#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "player/MusicOffer.h"
#include "ui/Anchors.h"
#include "ui/WindowFonts.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zarnu {

namespace {

bool LibraryEmpty(const JukeboxState& state) {
    return !state.MainPlaylist || state.MainPlaylist->Count() == 0;
}

} // namespace

void TPlaylistForm::LookForMusic() {
    if (!player_.ShowsWelcome())
        return;
    const std::string folder = OfferedMusicFolder(state_);
    if (folder.empty())
        return;
    musicLook_ = new MusicFolderLook(folder, {}, this);
    connect(musicLook_, &MusicFolderLook::finished, this,
            [this](bool holdsAudio) { OfferMusic(holdsAudio); });
}

void TPlaylistForm::OfferMusic(bool holdsAudio) {
    // Meanwhile a title may have started or folders been chosen.
    if (!holdsAudio || !musicLook_ || !player_.ShowsWelcome() || !state_.IncludeDirs.empty() ||
        !LibraryEmpty(state_))
        return;
    if (BPlayMusic == nullptr) {
        BPlayMusic = new QPushButton(GInfo);
        BPlayMusic->setObjectName(QStringLiteral("BPlayMusic"));
        BPlayMusic->setFont(WindowFont());
        BPlayMusic->setAutoDefault(false);
        // At the panel's foot, below the welcome's lines.
        auto* anchors = new Anchors(GInfo, QSize(188, 239));
        anchors->Add(BPlayMusic, {5, 209, 178, 25},
                     Anchors::Left | Anchors::Right | Anchors::Bottom);
        connect(BPlayMusic, &QPushButton::clicked, this, [this] { BPlayMusicClick(); });
    }
    const QString folder = QString::fromStdString(musicLook_->Folder());
    const QString text = QString::fromStdString(MusicOfferText(musicLook_->Folder()));
    // A long path is shortened in its middle; the tip names it whole.
    const int room = BPlayMusic->width() - 12;
    BPlayMusic->setText(BPlayMusic->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
    BPlayMusic->setToolTip(folder);
    BPlayMusic->show();
}

void TPlaylistForm::BPlayMusicClick() {
    if (!musicLook_)
        return;
    const std::string folder = musicLook_->Folder();
    BPlayMusic->hide();
    const TakeOverResult result = AddIncludeFolder(state_, folder, *this, ConfigFileName);
    if (result.saveError) {
        // The folder plays for this session; the user learns it is not kept.
        QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                        QString::fromStdString(*result.saveError), QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        box.exec();
    }
}

} // namespace zarnu
