#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace zarnu {

// Places child widgets by their design rectangle and keeps the anchored
// edges at the same distance from the container's edges when its size
// differs from the design size (a tab page sized by the style, a panel
// resized by a splitter). Unanchored edges keep their design position.
class PageAnchors : public QObject {
  public:
    enum Edge : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    static constexpr unsigned LeftTop = Left | Top;
    static constexpr unsigned All = Left | Top | Right | Bottom;

    PageAnchors(QWidget* container, QSize designSize);

    // Sets the widget's design rectangle and places it at once.
    void Add(QWidget* widget, QRect design, unsigned edges = LeftTop);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QWidget* widget;
        QRect design;
        unsigned edges;
    };
    void Place(const Entry& entry) const;

    QWidget* container_;
    QSize designSize_;
    std::vector<Entry> entries_;
};

} // namespace zarnu
