#pragma once

#include <QWidget>

#include <QTimer>

class QLabel;
class QListWidget;
class QPushButton;

namespace zarnu {

class GuestService;
class QrView;

// The guests' window: the address as a large QR code and as text, how many
// guests voted lately and the titles they wish. A window of its own, so it can go to a second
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
    // The guests' waiting wishes, most wished first; the host removes the
    // chosen one.
    QLabel* LWishes = nullptr;
    QListWidget* LWishList = nullptr;
    QPushButton* BRemoveWish = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void ToggleFullScreen();
    void ShowWishes();

    GuestService& guests_;
    QTimer refresh_;
};

// The words under the code: how many guests voted in the last ten minutes.
QString VotersText(int guests);

} // namespace zarnu
