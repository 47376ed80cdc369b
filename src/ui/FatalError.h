#pragma once

#include <string>

namespace zarnu {

// Tells why the jukebox cannot go on: on standard error and in a message box,
// which a SIGTERM, SIGINT or SIGHUP closes as its button does. Returns the
// exit status for it, 1. Needs the application object.
int ReportFatalError(const std::string& reason);
// The same for a second start in a folder where the jukebox runs already:
// nothing has been read or written. Returns 1.
int ReportAlreadyRunning();

} // namespace zarnu
