/*
 * Shows one still for a video clip, with a play badge painted over it. A load asks the filmstrip
 * cache for a short strip, picks the first frame that is bright enough, and keeps it both as an
 * image and as a pixmap ready for painting. Loads start when the showing watch calls back or when
 * the URL changes while the widget is visible. A finished load replaces the poster first, then
 * reports its shape, then emits the settled signal.
 */
#include "Tessary/media/ClipPoster.h"

#include "Tessary/media/CachedImageView.h"
#include "Tessary/media/FilmstripCache.h"
#include "Tessary/ui/ShowingWatch.h"
#include "Tessary/ui/Symbols.h"

#include <QPainter>

namespace tessary {

namespace {

constexpr double kBadgeOpacity = 0.58;
constexpr int kBadgeGlyph = 14;

QCoro::Task<std::optional<FilmstripCache::Strip>> noStrip()
{
    co_return std::nullopt;
}

} // namespace

void drawPlayBadge(QPainter &painter, QPointF center)
{
    painter.save();
    QRectF badge(0, 0, ClipPoster::kBadgeSide, ClipPoster::kBadgeSide);
    badge.moveCenter(center);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * kBadgeOpacity)));
    painter.drawEllipse(badge);
    const QPixmap glyph = symbolIcon(QStringLiteral("play.fill"), Qt::white).pixmap(kBadgeGlyph, kBadgeGlyph);
    QRectF glyphRect(0, 0, kBadgeGlyph, kBadgeGlyph);
    // The triangle's weight sits left of its box: a point to the right centres it by eye.
    glyphRect.moveCenter(badge.center() + QPointF(1, 0));
    painter.drawPixmap(glyphRect.toRect(), glyph);
    painter.restore();
}

double meanLuminance(const QImage &picture)
{
    if (picture.isNull())
        return 0;
    // The second conversion is needed because scaling may return another format, while the loop
    // below relies on four bytes a pixel in the order red, green, blue, alpha. Premultiplied
    // colour makes transparent areas count as dark.
    const QImage small = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                             .scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // A failed scaling gives a null image, whose rows must not be read.
    if (small.size() != QSize(8, 8))
        return 0;
    double sum = 0;
    for (int y = 0; y < 8; ++y) {
        const uchar *row = small.constScanLine(y);
        for (int x = 0; x < 8; ++x) {
            const uchar *pixel = row + x * 4;
            sum += 0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2];
        }
    }
    // The weights add up to 1, so 64 white pixels sum to 64 × 255 and come out as 1.
    return sum / 64.0 / 255.0;
}

std::optional<QImage> posterFrame(const QList<QImage> &frames)
{
    if (frames.isEmpty())
        return std::nullopt;
    qsizetype brightest = 0;
    // Lies below any luminance, so even an entirely black first frame becomes a candidate.
    double highest = -1;
    for (qsizetype index = 0; index < frames.size(); ++index) {
        const double luminance = meanLuminance(frames[index]);
        // Luminances of 0.02, 0.05 and 0.30 give the third frame at once; 0.02, 0.05 and 0.05 give
        // the second, because a later equal does not replace it.
        if (luminance >= kPosterMinimumLuminance)
            return frames[index];
        if (luminance > highest) {
            highest = luminance;
            brightest = index;
        }
    }
    return frames[brightest];
}

ClipPoster::ClipPoster(QWidget *parent)
    : QWidget(parent)
    , m_showing(this, [this] { restart(); }, [this] { m_load.cancel(); })
{
}

void ClipPoster::setURL(const QUrl &url)
{
    if (url == m_url)
        return;
    // Stored even while hidden, so that the next restart loads the new address.
    m_url = url;
    if (isVisible())
        restart();
}

void ClipPoster::setFit(bool fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    update();
}

void ClipPoster::restart()
{
    FilmstripCache *cache = m_cache ? m_cache.data() : &FilmstripCache::shared();
    // The load holds a guarded pointer because the cache may be destroyed before the load runs; it
    // then answers with no strip.
    const QPointer<FilmstripCache> guarded(cache);
    const QUrl url = m_url;
    m_load.start([guarded, url](CancellationToken) { return guarded ? guarded->strip(url, kStripFrames) : noStrip(); },
                 [this](std::optional<FilmstripCache::Strip> strip) {
                     // A missing strip and a strip without frames both end as a null image, which
                     // clears the poster shown until now.
                     const std::optional<QImage> frame = strip ? posterFrame(strip->frames) : std::nullopt;
                     setPoster(frame.value_or(QImage()));
                     // The size check keeps the division for the shape from meeting a zero height.
                     if (frame && frame->width() > 0 && frame->height() > 0 && m_onShape)
                         m_onShape(double(frame->width()) / double(frame->height()));
                     Q_EMIT posterSettled();
                 });
}

void ClipPoster::setPoster(const QImage &poster)
{
    m_poster = poster;
    m_pixmap = poster.isNull() ? QPixmap() : QPixmap::fromImage(poster);
    update();
}

void ClipPoster::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The black shows around a fitted picture and fills the whole view while there is no poster.
    painter.fillRect(rect(), Qt::black);
    drawPicture(painter, rect(), m_pixmap, m_fit ? ImageContentMode::fit : ImageContentMode::fill);

    drawPlayBadge(painter, QRectF(rect()).center());
}

} // namespace tessary
