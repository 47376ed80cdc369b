// zarnu-snapctl: the stream plug-in that snapserver starts for the jukebox's
// source (its controlscript), so Snapcast's clients show the playing title
// and steer the jukebox. It speaks to snapserver over its standard input and
// output and to the jukebox over the session bus.
#include "SnapPlugin.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    // snapserver passes --stream=<name> and, in later versions, its own
    // address; the jukebox is the one on this user's session bus either way.
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        std::fprintf(stderr, "zarnu-snapctl: no session bus, the stream shows no title\n");
    zarnu::snapctl::SnapPlugin plugin(bus, QStringLiteral("org.mpris.MediaPlayer2.zarnu"),
                                      STDIN_FILENO, STDOUT_FILENO);
    return QCoreApplication::exec();
}
