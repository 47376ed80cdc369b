#pragma once

#include <QLabel>

namespace zarnu {

// The one-text status bar of the window; a click on it asks for the overall
// statistics. A text too long for it is cut with "…" around the note of the
// titles kept aside ("(N aufbewahrt)"), which always shows whole.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent);

    // What the bar shows at its present width.
    QString ShownText() const;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zarnu
