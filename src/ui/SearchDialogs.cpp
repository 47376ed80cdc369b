/*
 * Shows the two modal dialogs of the title search, with button texts set by hand so that Qt's
 * translations do not change them.
 */
#include "ui/SearchDialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace zarnu {

std::optional<QString> AskSearchText(QWidget* parent, const QString& preset) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("zarnu::Titel suchen"));
    dialog.setLabelText(QStringLiteral("Teil des gesuchten Titelnamens eingeben:"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(preset);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // An accepted empty field gives an empty string, which the caller can tell from the nullopt of
    // a cancel.
    return dialog.textValue();
}

void ShowNoMatch(QWidget* parent) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("Kein passender Titel gefunden!"), QMessageBox::Ok, parent);
    // Fixed text: the button must not follow a loaded translation.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

} // namespace zarnu
