#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace zarnu {

// The pictures of the window's flat buttons, our own drawings kept as SVG in
// the program's resources.
inline constexpr const char* kPictureVoteDown = ":/pictures/thumb-down.svg";
inline constexpr const char* kPictureSkip = ":/pictures/thumb-sideways.svg";
inline constexpr const char* kPictureVoteUp = ":/pictures/thumb-up.svg";
inline constexpr const char* kPicturePause = ":/pictures/pause.svg";
inline constexpr const char* kPicturePlay = ":/pictures/play.svg"; // the pause button while paused

// The picture drawn at the given size on a transparent ground (a null pixmap
// when the resource is missing).
QPixmap ButtonPicture(const QString& resource, QSize size);

} // namespace zarnu
