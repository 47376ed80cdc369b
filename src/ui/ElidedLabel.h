#pragma once

#include <QLabel>

namespace zarnu {

// A one-line label whose text, when it is too wide, is cut at its end with
// "…", so that its start stays visible; text() keeps the whole text.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zarnu
