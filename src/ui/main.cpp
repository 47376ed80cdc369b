// The jukebox: one main window that plays the library of the working folder.
#include "ui/PlaylistForm.h"
#include "ui/SettingsForm.h"
#include "ui/SignalClose.h"
#include "ui/WindowFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnu-Jukebox"));
    zarnu::RegisterWindowFonts();

    zarnu::TPlaylistForm form;
    zarnu::PlaylistForm = &form;
    // A logout, shutdown or kill closes the window as its close box does, so
    // the votes of the session are written.
    zarnu::SignalClose signalClose(&form);
    form.FormCreate();
    // The settings dialog comes after the main window has started, hidden; it
    // is shown centred over the window.
    zarnu::TSettingsForm settings(form, &form);
    zarnu::SettingsForm = &settings;
    form.show();
    return app.exec();
}
