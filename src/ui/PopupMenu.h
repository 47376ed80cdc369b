#pragma once

class QAction;
class QMenu;
class QPoint;

namespace zarnu {

// The entries of the window's popup menu, in menu order.
struct PopupMenuActions {
    QAction* MVoteUp = nullptr;
    QAction* MVoteDown = nullptr;
    QAction* MSkip = nullptr;
    QAction* MPause = nullptr;
    QAction* N0 = nullptr;
    QAction* MFind = nullptr;
    QAction* MFindNext = nullptr;
    QAction* N1 = nullptr;
    QAction* MSettings = nullptr;
    QAction* MRescan = nullptr;
    QAction* MGuests = nullptr;
    QAction* MQuit = nullptr;
};

// Adds the entries to menu. The shortcut texts are shown only: the keys are
// handled window-wide (WindowKeys) and Alt+F4 by the window system, so no entry
// registers a shortcut that would run its action a second time.
PopupMenuActions BuildPopupMenu(QMenu& menu);

// Opens the menu right-aligned: its rightmost column at globalPos.x(), its top
// at globalPos.y() (the screen may push it back inside).
void PopupRightAligned(QMenu& menu, const QPoint& globalPos);

} // namespace zarnu
