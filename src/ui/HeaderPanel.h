#pragma once

#include <QFrame>
#include <QString>

namespace zarnu {

// A header panel of the title list that acts as a button: raised when idle,
// lowered while a mouse button is held over it, clicked(tag) on a left click.
class HeaderPanel : public QFrame {
    Q_OBJECT
  public:
    HeaderPanel(const QString& caption, int tag, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    int tag() const { return tag_; }
    bool isLowered() const { return frameShadow() == QFrame::Sunken; }

  signals:
    void clicked(int tag);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;   // VirtualButtonMouseDown
    void mouseReleaseEvent(QMouseEvent* event) override; // VirtualButtonMouseUp, HClick

  private:
    QString caption_;
    int tag_;
    bool leftPressed_ = false;
};

} // namespace zarnu
