#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace zarnu {

// The standard text-input dialog of the title search, preset with the last
// search text. Returns the entered text, or nothing when the user cancels.
std::optional<QString> AskSearchText(QWidget* parent, const QString& preset);

// The modal message that no title matched.
void ShowNoMatch(QWidget* parent);

} // namespace zarnu
