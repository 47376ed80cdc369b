// zarnu-screenshots FOLDER: starts the jukebox from the working folder, as the
// program does, and saves PNG pictures of its main window into FOLDER: at its
// design size, in the compact layout and with the statistics shown.
#include "ui/PlaylistForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>

#include <cstdio>

namespace {

// Lets the window settle: exposure, layout, a few timer ticks.
void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(zarnu::TPlaylistForm& form, const QString& file) {
    Settle(400);
    const bool ok = form.grab().save(file, "PNG");
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "could not write", qPrintable(file),
                form.width(), form.height());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnu-Jukebox"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarnu-screenshots FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;

    zarnu::TPlaylistForm form;
    zarnu::PlaylistForm = &form;
    form.FormCreate();
    form.show();
    bool ok = Save(form, out.filePath("main.png"));

    form.resize(300, 140);
    ok = Save(form, out.filePath("compact.png")) && ok;

    form.resize(zarnu::TPlaylistForm::kClientWidth, zarnu::TPlaylistForm::kClientHeight);
    form.StatsClick();
    ok = Save(form, out.filePath("statistics.png")) && ok;

    form.close();
    zarnu::PlaylistForm = nullptr;
    return ok ? 0 : 1;
}
