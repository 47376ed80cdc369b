/*
 * Makes the JPEG or PNG bytes and the entity tag for a title's picture, and keeps the latest
 * result by file name. GuestCovers::For holds its mutex while ScaleCover runs, so callers that
 * arrive together wait for one decoding instead of each starting their own.
 */
#include "guests/GuestCover.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>

namespace zarnu {

std::shared_ptr<const GuestCoverImage> ScaleCover(const std::string& file) {
    if (file.empty())
        return nullptr;
    QImageReader reader(QString::fromStdString(file));
    reader.setAutoTransform(true);
    // Read at the size it is sent at where the format can (JPEG can).
    const QSize size = reader.size();
    // Both sides share one bound, so a later rotation cannot break it: 1200 x 800 becomes 600 x
    // 400.
    if (size.isValid() && (size.width() > kCoverSide || size.height() > kCoverSide))
        reader.setScaledSize(size.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    // Still needed when the reader could not tell the size beforehand and the picture arrived in
    // full.
    if (image.width() > kCoverSide || image.height() > kCoverSide)
        image = image.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    auto cover = std::make_shared<GuestCoverImage>();
    if (image.save(&buffer, "JPEG", 85)) {
        cover->contentType = "image/jpeg";
    } else { // without the JPEG plugin
        // The failed attempt may have left bytes behind; PNG must start at position 0 of an empty
        // buffer.
        bytes.clear();
        buffer.seek(0);
        if (!image.save(&buffer, "PNG"))
            return nullptr;
        cover->contentType = "image/png";
    }
    cover->bytes = bytes.toStdString();
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    cover->etag = "\"" + hash.left(32).toStdString() + "\"";
    return cover;
}

std::shared_ptr<const GuestCoverImage> GuestCovers::For(const std::string& file) {
    std::lock_guard lock(mutex_);
    if (file != file_) {
        // A null result is kept too, so an unreadable file is not tried again until another name
        // comes.
        file_ = file;
        image_ = ScaleCover(file);
    }
    return image_;
}

} // namespace zarnu
