#pragma once

#include <string>

namespace zarnu {

// Tells why the jukebox cannot go on: on standard error and in a message box,
// which a SIGTERM, SIGINT or SIGHUP closes as its button does. Returns the
// exit status for it, 1. Needs the application object.
int ReportFatalError(const std::string& reason);

} // namespace zarnu
