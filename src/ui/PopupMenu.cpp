/*
 * Fills the popup menu with captions and display-only key texts, returns the created actions, and
 * opens the menu by its right edge, which needs the entries in place first because the position
 * comes from the menu's width.
 */
#include "ui/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

namespace zarnu {

namespace {

// Qt's menus show the part after a tab as the entry's shortcut column.
QAction* AddEntry(QMenu& menu, const char* caption, const char* shortcutText) {
    return menu.addAction(QString::fromUtf8(caption) + QLatin1Char('\t') +
                          QString::fromUtf8(shortcutText));
}

} // namespace

PopupMenuActions BuildPopupMenu(QMenu& menu) {
    PopupMenuActions actions;
    actions.MVoteUp = AddEntry(menu, "&Dafür stimmen", "Strg+↑");
    actions.MVoteDown = AddEntry(menu, "D&agegen stimmen", "Strg+↓");
    actions.MSkip = AddEntry(menu, "&Überspringen", "Strg+→");
    actions.MPause = AddEntry(menu, "&Pause / Weiter", "Leertaste");
    actions.N0 = menu.addSeparator();
    actions.MFind = AddEntry(menu, "Titel &suchen", "Strg+F");
    actions.MFindNext = AddEntry(menu, "&Weitersuchen", "F3");
    actions.N1 = menu.addSeparator();
    actions.MSettings = AddEntry(menu, "&Einstellungen", "Strg+P");
    actions.MRescan = menu.addAction(QStringLiteral("&Neu einlesen"));
    actions.MGuests = menu.addAction(QString::fromUtf8("&Gäste-Abstimmung…"));
    actions.MQuit = AddEntry(menu, "Programm &beenden", "Alt+F4");
    return actions;
}

void PopupRightAligned(QMenu& menu, const QPoint& globalPos) {
    // The style can change font and padding, so it is applied before the width is measured.
    menu.ensurePolished();
    // With x = 500 and a width of 200 the menu starts at 301, and its last column is 500.
    menu.popup(QPoint(globalPos.x() - menu.sizeHint().width() + 1, globalPos.y()));
}

} // namespace zarnu
