#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace zarnu {

// Keeps child controls at the distances to their parent's edges that their
// anchors name: a control anchored left and right stretches with the parent,
// one anchored only right moves with the right edge, an unanchored edge keeps
// its design position. Positions are given in the parent's client area (inside
// a frame's border), at the parent's design size. Serves the main window and
// the dialogs alike (a tab page sized by the style, a panel resized by a splitter).
class Anchors : public QObject {
  public:
    enum Edge : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    static constexpr unsigned LeftTop = Left | Top;
    static constexpr unsigned TopRight = Top | Right;
    static constexpr unsigned LeftTopRight = Left | Top | Right;
    static constexpr unsigned All = Left | Top | Right | Bottom;

    // designClient: the size of the parent's client area the positions refer to.
    Anchors(QWidget* parent, QSize designClient);

    // Places the child at its design rectangle and keeps it anchored.
    void Add(QWidget* child, QRect design, unsigned edges = LeftTop);
    // Places every child for the parent's present size.
    void Apply() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        QWidget* child;
        QRect design;
        unsigned edges;
    };
    void Place(const Entry& entry) const;

    QWidget* parent_;
    QSize designClient_;
    std::vector<Entry> entries_;
};

} // namespace zarnu
