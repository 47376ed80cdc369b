#pragma once

#include <QFont>

namespace zarnu {

// Tahoma comes from Debian's fonts-wine, which does not register it with
// fontconfig: this makes it known to the application when the files are there
// (once; later calls do nothing). Run it at start-up, after the application
// object exists and before any window measures text; the fonts below also run
// it on first use.
void RegisterWindowFonts();

// The window's fonts, by character height in pixels. Verdana falls back to
// DejaVu Sans, which shares its wide, open design.
QFont WindowFont();    // Tahoma 11 px
QFont MiniTitleFont(); // Tahoma bold 11 px
QFont TitleFont();     // Verdana 19 px
QFont TimeFont();      // Verdana bold 13 px

} // namespace zarnu
