/*
 * Keeps a QR code as a flat list of dark and light modules and paints it centred in the widget.
 * SetText encodes the text and schedules a repaint; paintEvent picks the scale and draws the image
 * that Render returns. A width_ of 0 means there is no code.
 */
#include "ui/QrView.h"

#include "lib/qrencode/QrCode.h"

#include <QImage>
#include <QPainter>

namespace zarnu {

namespace {
constexpr int kQuietZone = 4; // modules of white around the code, as readers need
}

QrView::QrView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 160);
    setAutoFillBackground(false);
}

void QrView::SetText(const std::string& text) {
    if (text == text_)
        return;
    text_ = text;
    width_ = 0;
    modules_.clear();
    // When Encode yields nothing, width_ stays 0, so the previous code disappears too.
    if (const auto code = text.empty() ? std::nullopt : qr::QrCode::Encode(text)) {
        width_ = code->Width();
        for (int y = 0; y < width_; ++y)
            for (int x = 0; x < width_; ++x)
                modules_.push_back(code->Dark(x, y));
    }
    update();
}

QImage QrView::Render(int pixels) const {
    // 21 modules at 4 pixels give (21 + 8) * 4 = 116.
    const int side = (width_ + 2 * kQuietZone) * pixels;
    // At least 1 x 1, since a painter cannot draw on a null image.
    QImage image(std::max(side, 1), std::max(side, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    std::size_t module = 0; // row by row, as SetText stored them
    for (int y = 0; y < width_; ++y)
        for (int x = 0; x < width_; ++x)
            if (modules_[module++])
                painter.fillRect((x + kQuietZone) * pixels, (y + kQuietZone) * pixels, pixels,
                                 pixels, Qt::black);
    return image;
}

void QrView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (width_ == 0)
        return;
    // Whole pixels per module keep the edges sharp for the camera.
    const int pixels = std::max(1, std::min(width(), height()) / (width_ + 2 * kQuietZone));
    const QImage image = Render(pixels);
    painter.drawImage((width() - image.width()) / 2, (height() - image.height()) / 2, image);
}

} // namespace zarnu
