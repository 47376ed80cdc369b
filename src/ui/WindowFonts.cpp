#include "ui/WindowFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace zarnu {

namespace {

// Where Debian's fonts-wine installs its fonts.
const char* const kWineFontFolder = "/usr/share/wine/fonts/";

QFont PixelFont(const QStringList& families, int pixels, bool bold) {
    RegisterWindowFonts();
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QStringList TahomaFamilies() {
    return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
}

QStringList VerdanaFamilies() {
    return {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")};
}

} // namespace

void RegisterWindowFonts() {
    static const bool registered = [] {
        // A Tahoma that fontconfig knows (installed by the user) wins.
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            return true;
        // Only the regular face: the package's tahomabd.ttf has strokes of the
        // regular weight, so bold text would not look bold. Without a bold face
        // the font engine emboldens the regular one.
        const QString file = QString::fromLatin1(kWineFontFolder) + QStringLiteral("tahoma.ttf");
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
        return true;
    }();
    (void)registered;
}

QFont WindowFont() {
    return PixelFont(TahomaFamilies(), 11, false);
}

QFont MiniTitleFont() {
    return PixelFont(TahomaFamilies(), 11, true);
}

QFont TitleFont() {
    return PixelFont(VerdanaFamilies(), 19, false);
}

QFont TimeFont() {
    return PixelFont(VerdanaFamilies(), 13, true);
}

} // namespace zarnu
