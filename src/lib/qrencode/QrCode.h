#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zarnu::qr {

// A QR code as a square of modules, dark or light.
class QrCode {
  public:
    // The text as bytes, with medium error correction; nothing when it does
    // not fit into a QR code.
    static std::optional<QrCode> Encode(const std::string& text);

    int Width() const noexcept { return width_; }
    bool Dark(int x, int y) const {
        return modules_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(x)];
    }

  private:
    int width_ = 0;
    std::vector<bool> modules_;
};

} // namespace zarnu::qr
