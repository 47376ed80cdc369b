#pragma once

#include <QLabel>

namespace zarnu {

// The one-text status bar of the window; a click on it asks for the overall
// statistics.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace zarnu
