#pragma once

class QWidget;

namespace zarnu {

// The rebuild runs on the GUI thread, which does not answer meanwhile; what
// the listeners clicked or typed then waits in the event queue. Delivered
// afterwards, a vote meant for the old title would count for the newly drawn
// one. This hands the waiting events out once with every user input thrown
// away, the window's own timers held (they must not draw a title).
void DiscardWaitingInput(QWidget& window);

} // namespace zarnu
