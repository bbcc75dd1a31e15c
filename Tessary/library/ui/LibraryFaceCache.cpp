/*
 * Draws card faces and keeps one per piece with the source, pixel size and ratio it was drawn for.
 * A lookup needs all three to match; failing that, a face of the same source can stand in.
 * Pointers handed out lead into the cache and hold only until that piece's entry goes.
 */
#include "Tessary/library/ui/LibraryFaceCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessary {

LibraryFaceCache::LibraryFaceCache(qsizetype byteBudget)
    : m_faces(byteBudget)
{
}

const QImage *LibraryFaceCache::face(const QString &piece, const QString &source, QSize pixels, qreal ratio)
{
    const Look *look = nullptr;
    // This does not count as a use; only an exact match in find moves the entry to the front.
    if (!m_faces.kept(piece, &look))
        return nullptr;
    if (look->source != source) {
        m_faces.remove(piece);
        return nullptr;
    }
    return m_faces.find(piece, Look{source, pixels, ratio});
}

const QImage *LibraryFaceCache::staleFace(const QString &piece, const QString &source) const
{
    const Look *look = nullptr;
    const QImage *face = m_faces.kept(piece, &look);
    return face && look->source == source ? face : nullptr;
}

void LibraryFaceCache::insert(const QString &piece, const QString &source, QImage face)
{
    // Taken from the image, so the ratio must be set on it beforehand, as drawFace does.
    const QSize pixels = face.size();
    const qreal ratio = face.devicePixelRatio();
    m_faces.insert(piece, Look{source, pixels, ratio}, std::move(face));
}

QImage LibraryFaceCache::drawFace(const QImage &source, QSize pixels, qreal ratio, qreal radius)
{
    if (pixels.isEmpty() || source.isNull())
        return {};
    QImage face(pixels, QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::transparent);
    QPainter painter(&face);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QSizeF box(pixels);
    // The face's outline first (antialiased), then the picture only where it is: filled, centred.
    painter.fillPath(faceShape(QRectF(QPointF(0, 0), box), radius), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // A 400 by 200 picture in a 100 by 100 box becomes 200 by 100 and starts at x = -50, losing
    // both sides equally.
    const QSizeF size = QSizeF(source.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2, size.width(),
                          size.height()),
        source);
    painter.end();
    // Set after painting, since a painter on an image with a ratio would scale the pixel
    // coordinates used above.
    face.setDevicePixelRatio(ratio);
    return face;
}

QPainterPath LibraryFaceCache::faceShape(const QRectF &box, qreal radius)
{
    QPainterPath shape;
    // The two shapes overlap, and the winding rule keeps the overlap filled where odd-even would
    // leave a hole.
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(box, radius, radius);
    shape.addRect(box.adjusted(0, std::min(radius, box.height()), 0, 0));
    return shape.simplified();
}

} // namespace tessary
