/*
 * Turns a text into a square of modules by copying libqrencode's result, row by row, into a vector
 * of its own.
 */
#include "lib/qrencode/QrCode.h"

#include <memory>
#include <qrencode.h>

namespace zarnu::qr {

namespace {
struct Free {
    void operator()(QRcode* code) const noexcept { QRcode_free(code); }
};
} // namespace

std::optional<QrCode> QrCode::Encode(const std::string& text) {
    std::unique_ptr<QRcode, Free> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M));
    if (!code)
        return std::nullopt;
    QrCode result;
    result.width_ = code->width;
    const auto n = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    result.modules_.resize(n);
    // Only the lowest bit tells dark from light; libqrencode's higher bits mark the module's role.
    for (std::size_t i = 0; i < n; ++i)
        result.modules_[i] = (code->data[i] & 1) != 0;
    return result;
}

} // namespace zarnu::qr
