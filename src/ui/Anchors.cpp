#include "ui/Anchors.h"

#include <QEvent>
#include <QFrame>
#include <QWidget>

namespace zarnu {

Anchors::Anchors(QWidget* parent, QSize designClient)
    : QObject(parent), parent_(parent), designClient_(designClient) {
    parent_->installEventFilter(this);
}

void Anchors::Add(QWidget* child, QRect design, unsigned edges) {
    entries_.push_back({child, design, edges});
    Place(entries_.back());
}

void Anchors::Apply() const {
    for (const Entry& entry : entries_)
        Place(entry);
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent_ && event->type() == QEvent::Resize)
        Apply();
    return false;
}

// One axis: an edge anchored on both sides stretches, one anchored only at
// the far side moves with it, otherwise the near distance stays.
static void PlaceAxis(int designPos, int designSize, int designExtent, int extent, bool nearEdge,
                      bool farEdge, int& pos, int& size) {
    const int growth = extent - designExtent;
    pos = designPos;
    size = designSize;
    if (nearEdge && farEdge)
        size = designSize + growth;
    else if (farEdge)
        pos = designPos + growth;
    if (size < 0)
        size = 0;
}

void Anchors::Place(const Entry& entry) const {
    // A frame's children sit inside its border; other containers (a group
    // box that keeps room for its caption, the window) place them on their whole area.
    const auto* frame = qobject_cast<const QFrame*>(parent_);
    const QRect client = frame ? frame->contentsRect() : parent_->rect();
    int x, y, w, h;
    PlaceAxis(entry.design.x(), entry.design.width(), designClient_.width(), client.width(),
              entry.edges & Left, entry.edges & Right, x, w);
    PlaceAxis(entry.design.y(), entry.design.height(), designClient_.height(), client.height(),
              entry.edges & Top, entry.edges & Bottom, y, h);
    entry.child->setGeometry(client.x() + x, client.y() + y, w, h);
}

} // namespace zarnu
