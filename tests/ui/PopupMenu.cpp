// The popup menu: entries, underlined letters and shown shortcut texts.
#include "ui/PopupMenu.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zarnu;

// Checks the popup menu that BuildPopupMenu fills, with each test building its own QMenu, so no
// state passes between tests. The returned PopupMenuActions gives the tests the individual
// entries, whose order, texts and triggered signals they then check. The last two tests open the
// menu for real and wait until it is exposed before they send a key or read its geometry.
TEST(PopupMenu, EntriesInOrderWithTheirShortcutTexts) {
    QMenu menu;
    const PopupMenuActions a = BuildPopupMenu(menu);
    const QList<QAction*> actions = menu.actions();
    // Compares pointers, so an entry added, dropped or moved fails here, separators included.
    const QList<QAction*> expected{a.MVoteUp,   a.MVoteDown, a.MSkip,     a.MPause,
                                   a.N0,        a.MFind,     a.MFindNext, a.N1,
                                   a.MSettings, a.MRescan,   a.MGuests,   a.MQuit};
    EXPECT_EQ(actions, expected);
    EXPECT_TRUE(a.N0->isSeparator());
    EXPECT_TRUE(a.N1->isSeparator());
    EXPECT_EQ(a.MGuests->text(), QString::fromUtf8("&Gäste-Abstimmung…"));
    EXPECT_TRUE(a.MGuests->shortcut().isEmpty());
    EXPECT_EQ(a.MRescan->text(), QStringLiteral("&Neu einlesen"));

    struct Case {
        QAction* action;
        const char* caption;
        const char* shortcut;
    };
    const Case cases[] = {
        {a.MVoteUp, "&Dafür stimmen", "Strg+↑"},   {a.MVoteDown, "D&agegen stimmen", "Strg+↓"},
        {a.MSkip, "&Überspringen", "Strg+→"},      {a.MPause, "&Pause / Weiter", "Leertaste"},
        {a.MFind, "Titel &suchen", "Strg+F"},      {a.MFindNext, "&Weitersuchen", "F3"},
        {a.MSettings, "&Einstellungen", "Strg+P"}, {a.MQuit, "Programm &beenden", "Alt+F4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // QMenu shows what follows the tab in its shortcut column.
        const QStringList parts = c.action->text().split(QLatin1Char('\t'));
        // Stops the test before parts[1] is read out of range when a text has no tab.
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], QString::fromUtf8(c.caption));
        EXPECT_EQ(parts[1], QString::fromUtf8(c.shortcut));
        // The keys belong to the window's key preview; a registered shortcut
        // would run the action a second time.
        EXPECT_TRUE(c.action->shortcut().isEmpty());
    }
}

TEST(PopupMenu, ShortcutKeysDoNotTriggerTheEntries) {
    QWidget window;
    QMenu menu(&window);
    const PopupMenuActions a = BuildPopupMenu(menu);
    // Qt fires a shortcut through the widgets its action was added to; without this line the zero
    // counts below would prove little.
    window.addActions(menu.actions());
    window.show();
    QSignalSpy find(a.MFind, &QAction::triggered);
    QSignalSpy settings(a.MSettings, &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(find.count(), 0);
    EXPECT_EQ(settings.count(), 0);
}

TEST(PopupMenu, UnderlinedLetterSelectsTheEntry) {
    QMenu menu;
    const PopupMenuActions a = BuildPopupMenu(menu);
    QSignalSpy spy(a.MFindNext, &QAction::triggered);
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Qt triggers an entry at once only if its letter is unique in the menu; a second entry with W
    // would merely be highlighted.
    QTest::keyClick(&menu, Qt::Key_W);
    EXPECT_EQ(spy.count(), 1);
}

TEST(PopupMenu, OpensRightAlignedUnderThePoint) {
    QMenu menu;
    BuildPopupMenu(menu);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves room to the left and below, since Qt moves a popup that would cross the screen's
    // edge.
    const QPoint at(screen.left() + screen.width() / 2, screen.top() + screen.height() / 4);
    PopupRightAligned(menu, at);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // QRect::right() is left + width - 1: a menu 200 wide ending at x = 960 starts at 761.
    EXPECT_EQ(menu.geometry().right(), at.x());
    EXPECT_EQ(menu.geometry().top(), at.y());
    menu.close();
}
