// zarnu-screenshots FOLDER [NAME]: starts the jukebox from the working folder,
// as the program does, and saves PNG pictures of its main window into FOLDER:
// at its design size, in the compact layout, with the statistics shown, with
// votes of every kind given and the list sorted by rating, the settings
// dialog and the folder chooser. With NAME only the window just after its
// start, as NAME.png; with --scaled NAME the window with a title paused and
// the settings dialog, as NAME.png and NAME-settings.png (for a run under
// QT_SCALE_FACTOR).
#include "ui/DirSelectForm.h"
#include "ui/PlaylistForm.h"
#include "ui/SettingsForm.h"
#include "ui/WindowFonts.h"

#include "common/JukeboxState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTabWidget>

#include <cstdio>
#include <cstring>

namespace {

// Lets the window settle: exposure, layout, a few timer ticks.
void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool SaveWidget(QWidget& widget, const QString& file) {
    Settle(400);
    const bool ok = widget.grab().save(file, "PNG");
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "could not write", qPrintable(file),
                widget.width(), widget.height());
    return ok;
}

bool Save(zarnu::TPlaylistForm& form, const QString& file) {
    return SaveWidget(form, file);
}

// Ratings that show every kind of row: a bar clamped at either end, short
// bars, the zero line, and titles never voted on.
void GiveVotes(zarnu::JukeboxState& state) {
    struct Votes {
        std::int32_t rating, plays;
    };
    const Votes votes[] = {{3, 2}, {1, 1}, {2, 5}, {0, 5}, {1, 100}, {-1, 100}, {-2, 3}, {-5, 0}};
    const std::int32_t count = state.MainPlaylist ? state.MainPlaylist->Count() : 0;
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(std::size(votes)); ++i) {
        zarnu::TPlaylistItem* item = state.MainPlaylist->GetItem(i);
        item->Rating = votes[i].rating;
        item->Plays = votes[i].plays;
        zarnu::UpdateItemTexts(*item);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnu-Jukebox"));
    zarnu::RegisterWindowFonts();
    const bool scaled = argc == 4 && std::strcmp(argv[2], "--scaled") == 0;
    if (argc != 2 && argc != 3 && !scaled) {
        std::fprintf(stderr, "usage: zarnu-screenshots FOLDER [[--scaled] NAME]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;

    zarnu::JukeboxState state;
    zarnu::TPlaylistForm form(state);
    zarnu::PlaylistForm = &form;
    form.FormCreate();
    form.show();
    if (scaled) {
        const QString name = QString::fromLocal8Bit(argv[3]);
        form.Player().TogglePause();
        bool ok = Save(form, out.filePath(name + ".png"));
        zarnu::TSettingsForm settings(state, form, &form);
        settings.show();
        ok = SaveWidget(settings, out.filePath(name + "-settings.png")) && ok;
        settings.hide();
        form.close();
        zarnu::PlaylistForm = nullptr;
        return ok ? 0 : 1;
    }
    if (argc == 3) {
        // One picture of the window just after its start, as NAME.png.
        const bool ok = Save(form, out.filePath(QString::fromLocal8Bit(argv[2]) + ".png"));
        form.close();
        zarnu::PlaylistForm = nullptr;
        return ok ? 0 : 1;
    }
    bool ok = Save(form, out.filePath("main.png"));

    form.resize(300, 140);
    ok = Save(form, out.filePath("compact.png")) && ok;

    form.resize(zarnu::TPlaylistForm::kClientWidth, zarnu::TPlaylistForm::kClientHeight);
    form.StatsClick();
    ok = Save(form, out.filePath("statistics.png")) && ok;

    // A paused title: the display strip says so, the button offers to play on.
    form.Player().TogglePause();
    ok = Save(form, out.filePath("paused.png")) && ok;
    form.Player().TogglePause();

    GiveVotes(state);
    form.HClick(1);
    ok = Save(form, out.filePath("rated.png")) && ok;

    // The settings dialog, both pages; shown without its modal loop.
    zarnu::TSettingsForm settings(state, form, &form);
    settings.show();
    ok = SaveWidget(settings, out.filePath("settings.png")) && ok;
    settings.Pager->setCurrentIndex(1);
    ok = SaveWidget(settings, out.filePath("settings-folders.png")) && ok;
    settings.hide();

    // The folder chooser as "Hinzufügen ..." opens it, over the settings dialog.
    zarnu::TDirSelectForm chooser(&settings);
    chooser.show();
    ok = SaveWidget(chooser, out.filePath("chooser.png")) && ok;
    chooser.hide();

    form.close();
    zarnu::PlaylistForm = nullptr;
    return ok ? 0 : 1;
}
