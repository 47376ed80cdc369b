#include "ui/WindowFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace zarnu {

namespace {

// Where Debian's fonts-wine installs its fonts.
const char* const kWineFontFolder = "/usr/share/wine/fonts/";

void LoadTahoma() {
    static const bool loaded = [] {
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(kWineFontFolder) + "tahoma.ttf");
            QFontDatabase::addApplicationFont(QString::fromLatin1(kWineFontFolder) +
                                              "tahomabd.ttf");
        }
        return true;
    }();
    (void)loaded;
}

QFont PixelFont(const QStringList& families, int pixels, bool bold) {
    LoadTahoma();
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
