#include "ui/ButtonPictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources live in this static library: register them before first use.
static void RegisterPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(Pictures);
        return true;
    }();
    (void)registered;
}

namespace zarnu {

QPixmap ButtonPicture(const QString& resource, QSize size) {
    RegisterPictures();
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace zarnu
