#include "ui/StatusPie.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace zarnu {

QPoint StatusPiePoint(std::int32_t progress) {
    const double a = progress / 100.0 * 2.0 * std::numbers::pi;
    // nearbyint rounds in the default mode, to nearest with ties to even.
    return QPoint(20 + static_cast<int>(std::nearbyint(24.0 * std::sin(a))),
                  20 - static_cast<int>(std::nearbyint(24.0 * std::cos(a))));
}

void PaintStatusPie(QPainter& painter, std::int32_t progress, const QColor& fill,
                    const QColor& rest) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    const QRectF disc(0, 0, kStatusPieSize, kStatusPieSize);
    painter.setBrush(rest);
    painter.drawEllipse(disc);

    // The sector's edge runs through the rounded point, not the exact angle.
    const QPoint p = StatusPiePoint(progress);
    double sweep = std::atan2(p.x() - 20.0, 20.0 - p.y()) * 180.0 / std::numbers::pi;
    if (sweep < 0)
        sweep += 360.0;
    if (sweep > 0) {
        QPainterPath sector;
        sector.moveTo(disc.center());
        sector.arcTo(disc, 90.0, -sweep); // Qt's angles run counterclockwise from 3 o'clock
        sector.closeSubpath();
        painter.setBrush(fill);
        painter.drawPath(sector);
    }
    painter.restore();
}

} // namespace zarnu
