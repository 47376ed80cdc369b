#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace zarnu {

// Key preview for one window: sees every key pressed in any control of the
// window before that control does, and reports the window-wide keys once per
// press. The search and settings keys are not swallowed; the focused control
// still gets them.
class WindowKeys : public QObject {
    Q_OBJECT
  public:
    explicit WindowKeys(QWidget* window);
    ~WindowKeys() override;

  signals:
    void findTitle();    // Ctrl+F (FormKeyPress, character 6)
    void findNext();     // F3 with any modifiers (FormKeyDown, virtual key 114)
    void showSettings(); // Ctrl+P (FormKeyPress, character 16)
    // These keys are taken from the focused control, whose own meaning of
    // them (moving in the list, selecting a row) would confuse.
    void voteUp();     // Ctrl+Up
    void voteDown();   // Ctrl+Down
    void skip();       // Ctrl+Right
    void pause();      // Space, unless a button has the focus and presses itself
    void openMenu();   // F10 or Alt+M
    void volumeUp();   // "+", also on the keypad
    void volumeDown(); // "-", also on the keypad

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether the event is the first delivery of a key press meant for our window.
    bool isFirstDelivery(QObject* watched) const;

    QPointer<QWidget> window_;
    // A key press reported and left to the control: its passes up to the
    // parents, which follow at once, are not new presses, even when what it
    // started (a modal dialog) has moved the focus to one of those parents.
    const QEvent* travelling_ = nullptr;
};

} // namespace zarnu
