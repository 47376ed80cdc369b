#pragma once

#include <QFont>

namespace zarnu {

// The window's fonts, by character height in pixels. Tahoma comes from
// Debian's fonts-wine, which does not register it with fontconfig, so it is
// loaded from there on first use; Verdana falls back to DejaVu Sans, which
// shares its wide, open design.
QFont WindowFont();    // Tahoma 11 px
QFont MiniTitleFont(); // Tahoma bold 11 px
QFont TitleFont();     // Verdana 19 px
QFont TimeFont();      // Verdana bold 13 px

} // namespace zarnu
