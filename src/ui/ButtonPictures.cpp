#include "ui/ButtonPictures.h"

#include <QGuiApplication>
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
    // Drawn in the screen's own pixels, so that it stays sharp when scaled.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace zarnu
