// The jukebox: one main window that plays the library of the working folder.
#include "common/JukeboxState.h"
#include "common/LoadSave.h"
#include "desktop/MprisService.h"
#include "desktop/RunningJukebox.h"
#include "desktop/SleepInhibitor.h"
#include "ui/FatalError.h"
#include "ui/PlaylistForm.h"
#include "ui/SettingsForm.h"
#include "ui/SignalClose.h"
#include "ui/StartOptions.h"
#include "ui/WindowFonts.h"
#include "util/InstanceLock.h"

#include <QApplication>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A second start that raised the running jukebox: a word on a terminal only,
// the window itself is the answer.
int ReportRaised() {
    if (::isatty(STDERR_FILENO))
        std::cerr << "zarnu: Zarnu läuft für diese Musik bereits; sein Fenster ist vorn.\n";
    return 0;
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Answers --help and --version; anything else is left to the window.
int Answer(const zarnu::StartOptions& options) {
    switch (options.action) {
    case zarnu::StartOptions::Action::Help:
        std::cout << zarnu::StartUsage();
        return 0;
    case zarnu::StartOptions::Action::Version:
        std::cout << "zarnu " << ZARNU_VERSION << '\n';
        return 0;
    default:
        std::cerr << "zarnu: " << options.error << '\n';
        return 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Beyond a file size limit a write fails with EFBIG, which the saves
    // report; the signal would end the program mid-save without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // Help and version come before Qt, which needs a display to start.
    if (zarnu::AsksHelpOrVersion(Arguments(argc, argv)))
        return Answer(zarnu::ParseStartOptions(Arguments(argc, argv), std::getenv));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnu-Jukebox"));
    QApplication::setApplicationVersion(QStringLiteral(ZARNU_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("zarnu"));

    // QApplication has taken its own options out of argv.
    const zarnu::StartOptions options =
        zarnu::ParseStartOptions(Arguments(argc, argv), std::getenv);
    if (options.action != zarnu::StartOptions::Action::Run)
        return Answer(options);
    if (std::string error; !zarnu::EnterWorkingFolder(options, error)) {
        std::cerr << "zarnu: " << error << '\n';
        return 2;
    }
    zarnu::RegisterWindowFonts();

    // One jukebox per folder, for its whole life: a second one would play too
    // and overwrite the first one's votes with its own at its end.
    zarnu::InstanceLock lock;
    if (lock.Acquire(zarnu::LockFileBeside(zarnu::LibraryFileName), zarnu::LibraryFileName) ==
        zarnu::InstanceLock::Result::Busy)
        return zarnu::RaiseRunningJukebox() ? ReportRaised() : zarnu::ReportAlreadyRunning();

    // Whatever stops the start or the session ends the program with a word
    // and a failure status, not in std::terminate.
    try {
        // The jukebox's one state: the window, its player, the settings
        // dialog and the desktop's services all work on it.
        zarnu::JukeboxState state;
        zarnu::TPlaylistForm form(state);
        zarnu::PlaylistForm = &form;
        // A lock that could not be taken is tried again before each save.
        form.Player().GuardSaves(std::move(lock));
        // A logout, shutdown or kill closes the window as its close box does, so
        // the votes of the session are written. One during the start ends it
        // after the step it came in.
        zarnu::SignalClose signalClose(&form);
        signalClose.Defer();
        if (!form.FormCreate([&signalClose] { return signalClose.Received(); })) {
            signalClose.CloseWindow();
            return form.ExitSaveFailed() ? 1 : 0;
        }
        // The settings dialog comes after the main window has started, hidden; it
        // is shown centred over the window.
        zarnu::TSettingsForm settings(state, form, &form);
        zarnu::SettingsForm = &settings;
        // The desktop's media controls and the sleep lock; both leave before
        // the window, which closes the stream.
        zarnu::MprisService mpris(form.Player());
        // A second start in this folder asks for the window through the bus.
        mpris.SetRaise([&form] { form.RaiseWindow(); });
        zarnu::SleepInhibitor inhibitor(form.Player());
        // The program ends with its main window, whatever other windows
        // (the guests' code, a dialog) are open then.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&form, &zarnu::TPlaylistForm::closed, &app,
                         [] { QCoreApplication::exit(0); });
        form.show();
        signalClose.Resume();
        const int status = app.exec();
        // Votes that could not be written are a failure, however the window closed.
        return form.ExitSaveFailed() ? 1 : status;
    } catch (const std::exception& error) {
        return zarnu::ReportFatalError(error.what());
    } catch (...) {
        return zarnu::ReportFatalError("unbekannter Fehler");
    }
}
