#pragma once

#include <QColor>
#include <QFrame>

namespace zarnu {

// A flat, filled panel of the position bar that reports presses and drags in
// its own coordinates. While a button is held, moves keep coming here even
// outside the panel, so a drag scrubs through the title.
class SeekPanel : public QFrame {
    Q_OBJECT
  public:
    SeekPanel(QWidget* parent, const QColor& colour);

  signals:
    void pressed(int x);
    void moved(bool leftHeld, int x);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace zarnu
