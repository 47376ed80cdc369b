// The display strip's labels: a text too wide is cut at its end.
#include "ui/ElidedLabel.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace zarnu;

namespace {

// The first and last columns with ink of the white text on black.
std::pair<int, int> InkColumns(ElidedLabel& label) {
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) > 128) {
                first = first < 0 ? x : first;
                last = x;
            }
    return {first, last};
}

ElidedLabel& Label(const QString& text) {
    static ElidedLabel label;
    label.setText(text);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label.resize(200, 20);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    return label;
}

TEST(ElidedLabel, ALongTextKeepsItsStartAndEndsInAnEllipsis) {
    const QString text = QStringLiteral("Interpret – ") + QString(60, QChar('W'));
    ElidedLabel& label = Label(text);
    EXPECT_EQ(label.text(), text);
    const auto [first, last] = InkColumns(label);
    EXPECT_LE(first, 2); // its start is at the left edge, not cut away
    const QString cut = label.fontMetrics().elidedText(text, Qt::ElideRight, 200);
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LT(last, label.fontMetrics().horizontalAdvance(cut) + 2);
}

TEST(ElidedLabel, AShortTextStaysCentred) {
    ElidedLabel& label = Label(QStringLiteral("Lied"));
    const auto [first, last] = InkColumns(label);
    EXPECT_NEAR((first + last) / 2.0, 100, 4);
}

} // namespace
