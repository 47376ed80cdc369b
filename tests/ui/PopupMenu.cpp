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

TEST(PopupMenu, EntriesInOrderWithTheirShortcutTexts) {
    QMenu menu;
    const PopupMenuActions a = BuildPopupMenu(menu);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0], a.MFind);
    EXPECT_EQ(actions[1], a.MFindNext);
    EXPECT_EQ(actions[2], a.N1);
    EXPECT_EQ(actions[3], a.MSettings);
    EXPECT_EQ(actions[4], a.MGuests);
    EXPECT_EQ(actions[5], a.MQuit);
    EXPECT_TRUE(a.N1->isSeparator());
    EXPECT_EQ(a.MGuests->text(), QString::fromUtf8("&Gäste-Abstimmung…"));
    EXPECT_TRUE(a.MGuests->shortcut().isEmpty());

    struct Case {
        QAction* action;
        const char* caption;
        const char* shortcut;
    };
    const Case cases[] = {
        {a.MFind, "Titel &suchen", "Ctrl+F"},
        {a.MFindNext, "&Weitersuchen", "F3"},
        {a.MSettings, "&Einstellungen", "Ctrl+P"},
        {a.MQuit, "Programm &beenden", "Alt+F4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // QMenu shows what follows the tab in its shortcut column.
        const QStringList parts = c.action->text().split(QLatin1Char('\t'));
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
    QTest::keyClick(&menu, Qt::Key_W);
    EXPECT_EQ(spy.count(), 1);
}

TEST(PopupMenu, OpensRightAlignedUnderThePoint) {
    QMenu menu;
    BuildPopupMenu(menu);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint at(screen.left() + screen.width() / 2, screen.top() + screen.height() / 4);
    PopupRightAligned(menu, at);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.geometry().right(), at.x());
    EXPECT_EQ(menu.geometry().top(), at.y());
    menu.close();
}
