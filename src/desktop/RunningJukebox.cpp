/*
 * Finds a jukebox on the session bus that works in this process's folder and calls Raise on it.
 * The search goes by bus name, then process id, then working folder. This process is not left out
 * of the search, so it has to run before an MprisService here takes a name.
 */
#include "desktop/RunningJukebox.h"

#include "desktop/MprisService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <sys/stat.h>

#include <string>

namespace zarnu {

namespace {

constexpr int kRaiseTimeoutMs = 5000;

// The process works in this process's working folder: it plays its library.
bool WorksHere(uint pid) {
    // Device and inode together identify a folder however its path is spelled. A process that is
    // gone or may not be inspected makes stat fail and counts as elsewhere.
    struct stat here {};
    struct stat there {};
    const std::string cwd = "/proc/" + std::to_string(pid) + "/cwd";
    return ::stat(".", &here) == 0 && ::stat(cwd.c_str(), &there) == 0 &&
           here.st_dev == there.st_dev && here.st_ino == there.st_ino;
}

} // namespace

bool RaiseRunningJukebox(const QDBusConnection& bus) {
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    const QString ours = QString::fromLatin1(MprisService::kServiceName);
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        // The first jukebox holds the plain name, others one with their process id.
        if (name != ours && !name.startsWith(ours + QStringLiteral(".instance")))
            continue;
        // A failed query yields 0, for instance when the name's owner has just left the bus.
        const uint pid = bus.interface()->servicePid(name).value();
        if (pid == 0 || !WorksHere(pid))
            continue;
        const QDBusMessage call = QDBusMessage::createMethodCall(
            name, QString::fromLatin1(MprisService::kObjectPath),
            QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise"));
        // The first match decides: an error or a timeout returns false and no further name is
        // tried.
        return bus.call(call, QDBus::Block, kRaiseTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

} // namespace zarnu
