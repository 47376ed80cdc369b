#pragma once

#include <QDBusConnection>

namespace zarnu {

// A second start in a folder whose jukebox runs: asks that jukebox, found on
// the session bus by its working folder, to raise its window. True when one
// answered the request.
bool RaiseRunningJukebox(const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace zarnu
