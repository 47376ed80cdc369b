#pragma once

#include <QColor>
#include <QPoint>

#include <cstdint>

class QPainter;

namespace zarnu {

// The size of the turning pie of the progress window.
inline constexpr int kStatusPieSize = 40;

// Where the pie's moving radial points: 24 pixels from the centre (20, 20) in
// the direction Progress / 100 of a full turn, clockwise from straight up,
// rounded to whole pixels (ties to even).
QPoint StatusPiePoint(std::int32_t progress);

// Paints the pie into the 40 x 40 pixels at the painter's origin: the sector
// from 12 o'clock clockwise to the radial through StatusPiePoint in fill, the
// rest of the disc in rest; with the radial straight up the disc is rest alone.
// No outline and no smoothing, so every pixel is one of the two colours or
// left as it was outside the disc.
void PaintStatusPie(QPainter& painter, std::int32_t progress, const QColor& fill,
                    const QColor& rest);

} // namespace zarnu
