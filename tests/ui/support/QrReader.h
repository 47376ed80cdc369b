// Reads a QR code the way a phone's camera app does, with zbarimg.
#pragma once

#include <QImage>

#include <cstdio>
#include <string>

namespace zarnu::test {

// The text of the QR code in the image, or empty when zbarimg finds none.
inline std::string ReadQrCode(const QImage& image, const std::string& pngFile) {
    if (!image.save(QString::fromStdString(pngFile), "PNG"))
        return {};
    const std::string command = "zbarimg --raw -q '" + pngFile + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace zarnu::test
