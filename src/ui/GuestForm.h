#pragma once

#include <QWidget>

#include <QTimer>

class QLabel;
class QPushButton;

namespace zarnu {

class GuestService;
class QrView;

// The guests' window: the address as a large QR code and as text, and how
// many guests voted lately. A window of its own, so it can go to a second
// screen and full screen (F11, a double click or its button).
class TGuestForm : public QWidget {
    Q_OBJECT

  public:
    explicit TGuestForm(GuestService& guests, QWidget* parent = nullptr);

    // Shows what the service has now.
    void Refresh();

    QrView* QR = nullptr;
    QLabel* LAddress = nullptr;
    QLabel* LVoters = nullptr;
    QPushButton* BFullScreen = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void ToggleFullScreen();

    GuestService& guests_;
    QTimer refresh_;
};

// The words under the code: how many guests voted in the last ten minutes.
QString VotersText(int guests);

} // namespace zarnu
