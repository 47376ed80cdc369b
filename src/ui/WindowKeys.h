#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace zarnu {

// Key preview for one window: sees every key pressed in any control of the
// window before that control does, and reports the window-wide keys once per
// press. The keys are not swallowed; the focused control still gets them.
class WindowKeys : public QObject {
    Q_OBJECT
  public:
    explicit WindowKeys(QWidget* window);
    ~WindowKeys() override;

  signals:
    void findTitle();    // Ctrl+F (FormKeyPress, character 6)
    void findNext();     // F3 with any modifiers (FormKeyDown, virtual key 114)
    void showSettings(); // Ctrl+P (FormKeyPress, character 16)

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Whether the event is the first delivery of a key press meant for our window.
    bool isFirstDelivery(QObject* watched) const;

    QPointer<QWidget> window_;
};

} // namespace zarnu
