#pragma once

#include <QToolButton>

namespace zarnu {

// A flat button of the main window: a frame only under the mouse, reached by
// Tab (never by a click, which leaves the focus where it was), and then
// framed by the style's focus rectangle so that the keyboard user sees it.
class FlatButton : public QToolButton {
    Q_OBJECT
  public:
    explicit FlatButton(QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The focus frame over what the button has drawn.
    void PaintFocusFrame();
};

// The menu button: its word drawn as text in the largest size that fits the
// button, with a small arrow under it, so it stays whole and sharp at any
// scale.
class MenuButton : public FlatButton {
    Q_OBJECT
  public:
    explicit MenuButton(QWidget* parent);

    // The font the word is drawn in at the button's present size.
    QFont WordFont() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zarnu
