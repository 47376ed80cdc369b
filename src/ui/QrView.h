#pragma once

#include <QWidget>

#include <string>

namespace zarnu {

// Draws a QR code as large as the widget allows, black on white with its
// quiet zone, or nothing for an empty text.
class QrView : public QWidget {
  public:
    explicit QrView(QWidget* parent = nullptr);

    void SetText(const std::string& text);
    const std::string& Text() const noexcept { return text_; }
    // The code at `pixels` per module, quiet zone included.
    QImage Render(int pixels) const;

    QSize sizeHint() const override { return {420, 420}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string text_;
    int width_ = 0;
    std::vector<bool> modules_;
};

} // namespace zarnu
