// The header panels acting as buttons: bevel, caption and click.
#include "ui/HeaderPanel.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>

using namespace zarnu;

namespace {

// A plain sum from 0 to 765, enough for telling lighter from darker.
int Brightness(QRgb p) {
    return qRed(p) + qGreen(p) + qBlue(p);
}

// The fixed pixel format makes the colours comparable whatever format the platform grabs in.
QImage Grab(HeaderPanel& panel) {
    return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The outer bevel: raised is lit at the top left and shaded at the bottom right.
bool LooksRaised(HeaderPanel& panel) {
    const QImage image = Grab(panel);
    // Strictly brighter: corners of equal brightness count as not raised, so a flat panel would
    // pass for a lowered one.
    return Brightness(image.pixel(0, 0)) >
           Brightness(image.pixel(image.width() - 1, image.height() - 1));
}

class HeaderPanelTest : public testing::Test {
  protected:
    HeaderPanelTest() : panel_(QStringLiteral("Bewertung"), 1) {
        panel_.resize(161, 17);
        panel_.show();
    }
    HeaderPanel panel_;
};

} // namespace

TEST_F(HeaderPanelTest, IdlePanelIsRaised) {
    EXPECT_EQ(panel_.caption(), QStringLiteral("Bewertung"));
    EXPECT_EQ(panel_.tag(), 1);
    EXPECT_FALSE(panel_.isLowered());
    EXPECT_TRUE(LooksRaised(panel_));
}

TEST_F(HeaderPanelTest, AnyButtonLowersItWhileHeld) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        QTest::mousePress(&panel_, button);
        EXPECT_TRUE(panel_.isLowered());
        EXPECT_FALSE(LooksRaised(panel_));
        QTest::mouseRelease(&panel_, button);
        EXPECT_FALSE(panel_.isLowered());
        EXPECT_TRUE(LooksRaised(panel_));
    }
}

TEST_F(HeaderPanelTest, LeftClickEmitsItsTagOnce) {
    // The spy records only what is emitted after it is made, so it has to stand before the click.
    QSignalSpy spy(&panel_, &HeaderPanel::clicked);
    QTest::mouseClick(&panel_, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
}

TEST_F(HeaderPanelTest, OtherButtonsAndReleasesOutsideDoNotClick) {
    QSignalSpy spy(&panel_, &HeaderPanel::clicked);
    QTest::mouseClick(&panel_, Qt::RightButton);
    QTest::mouseClick(&panel_, Qt::MiddleButton);
    QTest::mousePress(&panel_, Qt::LeftButton, {}, QPoint(10, 8));
    // The panel is 17 pixels high, so y = 40 is well below it. The press inside lowered the panel,
    // and the release must raise it again without a click.
    QTest::mouseRelease(&panel_, Qt::LeftButton, {}, QPoint(10, 40)); // dragged off
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(panel_.isLowered());
}

TEST_F(HeaderPanelTest, CaptionIsCentred) {
    const QImage image = Grab(panel_);
    // The background colour is sampled at a quarter of the width, column 40 of 161, in the first
    // row inside the border, where no caption is expected.
    const QRgb face = image.pixel(image.width() / 4, 2);
    // The limits start reversed, so the first differing pixel sets all four. If none is found,
    // left stays above right and the assertion below stops the test.
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    // Two pixels on each side are left out, so the bevel is not taken for part of the caption.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (image.pixel(x, y) != face) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_LT(left, right);
    // For a width of 161 the middle is 80, so the caption's midpoint may lie between 78 and 82. In
    // height, 17 rows give 8 with 3 to spare.
    EXPECT_NEAR((left + right) / 2.0, (image.width() - 1) / 2.0, 2.0);
    EXPECT_NEAR((top + bottom) / 2.0, (image.height() - 1) / 2.0, 3.0);
}
