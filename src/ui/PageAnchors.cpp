/*
 * Keeps widgets in step with their container's size. Add() records a design rectangle, and a
 * filter on the container's resize events places all entries again, computing from that rectangle
 * rather than the current geometry, so repeated resizes do not add up.
 */
#include "ui/PageAnchors.h"

#include <QEvent>
#include <QWidget>

namespace zarnu {

namespace {

// One axis: the start and length of a span whose container grew by delta.
void Stretch(int& start, int& length, bool nearEdge, bool farEdge, int delta) {
    // With start 10, length 100 and delta 50, both edges give 10 and 150, the far edge alone 60
    // and 100, otherwise nothing changes.
    if (farEdge && nearEdge) {
        length += delta;
    } else if (farEdge) {
        start += delta;
    }
}

} // namespace

PageAnchors::PageAnchors(QWidget* container, QSize designSize)
    : QObject(container), container_(container), designSize_(designSize) {
    container->installEventFilter(this);
}

void PageAnchors::Add(QWidget* widget, QRect design, unsigned edges) {
    entries_.push_back({widget, design, edges});
    Place(entries_.back());
}

bool PageAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) {
        for (const Entry& entry : entries_) {
            Place(entry);
        }
    }
    // False lets the container handle its own resize too.
    return false;
}

void PageAnchors::Place(const Entry& entry) const {
    int x = entry.design.x();
    int y = entry.design.y();
    int width = entry.design.width();
    int height = entry.design.height();
    Stretch(x, width, (entry.edges & Left) != 0, (entry.edges & Right) != 0,
            container_->width() - designSize_.width());
    Stretch(y, height, (entry.edges & Top) != 0, (entry.edges & Bottom) != 0,
            container_->height() - designSize_.height());
    entry.widget->setGeometry(x, y, width, height);
}

} // namespace zarnu
