// The title's picture as the phones get it: scaled down on the server, never
// up, with a tag that names its bytes.
#include "guests/GuestCover.h"

#include "fixtures/Fixtures.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

namespace zarnu {
namespace {

// QImage works out the format from the bytes themselves. Bytes it cannot read give a null image,
// whose size then fails the caller's comparison.
QImage Decoded(const GuestCoverImage& cover) {
    return QImage::fromData(reinterpret_cast<const uchar*>(cover.bytes.data()),
                            static_cast<int>(cover.bytes.size()));
}

TEST(GuestCover, PicturesAreScaledToAtMost600PixelsKeepingTheirShape) {
    fixtures::TempDir dir;
    struct Case {
        int width, height;
        const char* format;
        // The longer side decides: 900x1800 shrinks by 600/1800, a third, to 300x600. Pictures
        // already within 600, such as 300x200 and 600x10, keep their size.
        int wantWidth, wantHeight;
    } const cases[] = {
        {1200, 800, "PNG", 600, 400}, {900, 1800, "JPEG", 300, 600}, {3000, 3000, "JPEG", 600, 600},
        {300, 200, "PNG", 300, 200},  {600, 10, "PNG", 600, 10},
    };
    for (const Case& c : cases) {
        // The name is built from the width alone, so a new case needs a width of its own to get
        // its own file.
        const std::string file = dir.file("cover" + std::to_string(c.width) + "." + c.format);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        ASSERT_TRUE(image.save(QString::fromStdString(file), c.format));
        const auto cover = ScaleCover(file);
        ASSERT_NE(cover, nullptr) << file;
        EXPECT_EQ(cover->contentType, "image/jpeg");
        const QImage sent = Decoded(*cover);
        EXPECT_EQ(sent.size(), QSize(c.wantWidth, c.wantHeight)) << file;
        // JPEG is lossy, so the red of the middle pixel may stray from 200 by up to 8.
        EXPECT_NEAR(QColor(sent.pixel(sent.width() / 2, sent.height() / 2)).red(), 200, 8);
    }
}

TEST(GuestCover, TheTagNamesTheBytesAndAFileThatIsNoPictureHasNone) {
    fixtures::TempDir dir;
    QImage red(50, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    // The copy shares its pixels with red until the fill below, which detaches blue and leaves red
    // as it was.
    QImage blue = red;
    blue.fill(Qt::blue);
    red.save(QString::fromStdString(dir.file("a.png")));
    red.save(QString::fromStdString(dir.file("b.png")));
    blue.save(QString::fromStdString(dir.file("c.png")));
    const auto a = ScaleCover(dir.file("a.png"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->etag.front(), '"');
    EXPECT_EQ(a->etag.back(), '"');
    // The same pixels under another file name give the same tag, so the name plays no part in it.
    EXPECT_EQ(ScaleCover(dir.file("b.png"))->etag, a->etag);
    EXPECT_NE(ScaleCover(dir.file("c.png"))->etag, a->etag);

    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ScaleCover reads it.
    std::ofstream(dir.file("broken.jpg")) << "no picture at all";
    EXPECT_EQ(ScaleCover(dir.file("broken.jpg")), nullptr);
    EXPECT_EQ(ScaleCover(dir.file("missing.png")), nullptr);
    EXPECT_EQ(ScaleCover(""), nullptr);
}

} // namespace
} // namespace zarnu
