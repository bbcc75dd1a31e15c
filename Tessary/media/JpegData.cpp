/*
 * Fits a picture into a byte limit by drawing and encoding it at ever smaller sizes, starting from
 * the original image each time so losses do not add up.
 */
#include "Tessary/media/JpegData.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace tessary {

std::optional<QByteArray> jpegData(const QImage &image, qint64 maxBytes)
{
    if (image.isNull() || maxBytes <= 0)
        return std::nullopt;
    double scale = 1.0;
    // A 1000-pixel width is tried at 1000, 700, 490, 343, 240 and 168.
    for (int attempt = 0; attempt < 6; ++attempt, scale *= 0.7) {
        const int width = int(std::lround(image.width() * scale));
        const int height = int(std::lround(image.height() * scale));
        // A 1-pixel side still rounds to 1 at scale 0.7 but to 0 at 0.49, which ends the tries
        // early.
        if (width < 1 || height < 1)
            return std::nullopt;
        QImage bitmap(width, height, QImage::Format_RGB32);
        if (bitmap.isNull())
            return std::nullopt;
        // Transparent parts become white rather than black, as on a page.
        bitmap.fill(Qt::white);
        {
            // The painter's scope closes before encoding, so the drawing is finished when the
            // writer reads the bitmap.
            QPainter painter(&bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, width, height), image);
        }
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
        writer.setQuality(72);
        if (writer.write(bitmap) && !data.isEmpty() && data.size() <= maxBytes)
            return data;
    }
    return std::nullopt;
}

} // namespace tessary
