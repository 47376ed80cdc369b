#include "ui/FatalError.h"

#include "ui/SignalClose.h"

#include <QMessageBox>

#include <iostream>

namespace zarnu {

int ReportFatalError(const std::string& reason) {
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

} // namespace zarnu
