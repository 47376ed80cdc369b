#pragma once

#include <QString>

namespace zarnu {

// A tag's text for a one-line place among other texts (the list's rows, the
// display strip): line and paragraph separators and line ends become spaces,
// and a text with right-to-left letters or direction controls is isolated
// (U+2068 ... U+2069), so it neither reorders what stands beside it nor takes
// the line's direction. A closing isolate of its own without an opening one
// is dropped: it would end the isolation early.
QString OneLineText(const QString& text);

} // namespace zarnu
