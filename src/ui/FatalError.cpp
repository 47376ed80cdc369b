/*
 * Reports why the program ends, first on standard error and then in a modal box that blocks until
 * it is closed, and hands back 1 as the exit status.
 */
#include "ui/FatalError.h"

#include "ui/SignalClose.h"

#include <QMessageBox>

#include <iostream>

namespace zarnu {

int ReportFatalError(const std::string& reason) {
    // Written and flushed before the box opens, so the reason is already out while the box waits.
    std::cerr << "zarnu: " << reason << std::endl;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Zarnu-Jukebox"),
                    QStringLiteral("Zarnu-Jukebox muss wegen eines Fehlers beendet werden:\n\n") +
                        QString::fromStdString(reason),
                    QMessageBox::Ok);
    // A logout must not wait for the button.
    SignalClose signalClose(&box);
    box.exec();
    return 1;
}

int ReportAlreadyRunning() {
    const QString text = QStringLiteral("Zarnu läuft in diesem Ordner bereits.");
    std::cerr << "zarnu: " << text.toStdString() << std::endl;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Zarnu-Jukebox"), text,
                    QMessageBox::Ok);
    SignalClose signalClose(&box);
    box.exec();
    return 1;
}

} // namespace zarnu
