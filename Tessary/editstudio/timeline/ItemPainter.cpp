/*
 * Turns media facts into tiles, bars, lines and triangles, then draws them with QPainter. The
 * geometry functions measure x in points from the block's left edge and reach source time as x /
 * pps, times speed, plus an offset. ItemFacts::of gathers the lists from the document first;
 * paintItemPicture then fills the block and picks the painters by lane kind. Empty inputs lead to
 * empty geometry, which the painters draw as nothing. No state is kept between calls.
 */
#include "Tessary/editstudio/timeline/ItemPainter.h"

#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editstudio/timeline/PreviewReach.h"
#include "Tessary/ui/NamedColors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessary::editstudio::ItemPainter {

using editlab::EditLabThumbnail;

namespace {

// A zoom and a block that can be stepped across: finite, and above 0.
bool drawable(double pps, QSizeF size)
{
    // An infinite width would keep the stepping loops below from ending, and a zoom of 0 would put
    // a division by zero into their source times.
    return std::isfinite(pps) && pps > 0 && std::isfinite(size.width()) && size.width() > 0
        && std::isfinite(size.height()) && size.height() > 0;
}

// The whole part of a non-negative value as an index, or `limit` when it lies at or beyond it (or is not a number),
// so that no value from outside turns into an index out of range.
qsizetype wholeIndex(double value, qsizetype limit)
{
    // The test is negated because NaN fails every comparison and so also lands on `limit`. It has
    // to come before the cast, since converting a NaN or an oversized double to an integer is
    // undefined.
    if (!(value < double(limit)))
        return limit;
    // Values below 0, such as those from a negative offset, count as index 0.
    return value <= 0 ? 0 : qsizetype(value);
}

// The largest peak in [from, to).
float largestPeak(const QList<float> &peaks, qsizetype from, qsizetype to)
{
    // Read before the loop, so `from` must be a valid index even when the range is a single peak;
    // both callers pass a `to` of at least from + 1.
    float largest = peaks.at(from);
    for (qsizetype i = from + 1; i < to; ++i)
        largest = std::max(largest, peaks.at(i));
    return largest;
}

} // namespace

double tileWidth(const QList<EditLabThumbnail> &frames, double height)
{
    if (frames.isEmpty())
        return 0.4 * height;
    const QSize pixels = frames.front().picture.size();
    // An empty picture measures 0 by 0; its height then counts as 1 and its width as 0, which
    // leaves the floor below to decide.
    const double pictureHeight = pixels.height() < 2 ? 1 : pixels.height();
    // A 1920 × 1080 picture at height 50 gives 88.9 points; a 100 × 1000 one would give 5 and is
    // raised to 20. The floor also keeps the width above 0, without which the loop in
    // filmStripTiles would never advance.
    return std::max(0.4 * height, std::max(pixels.width(), 0) * height / pictureHeight);
}

// A linear scan, so the frames need not be sorted by time.
qsizetype nearestFrame(const QList<EditLabThumbnail> &frames, double seconds)
{
    qsizetype best = -1;
    double bestDistance = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const double distance = std::abs(frames[i].time - seconds);
        // `best < 0` takes the first frame whatever its distance, so a list with frames never
        // yields -1. The strict `<` is what keeps the earlier entry on a tie.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QList<FilmStripTile> filmStripTiles(const QList<EditLabThumbnail> &frames, double sourceStart, double speed,
                                    double pps, QSizeF size)
{
    QList<FilmStripTile> tiles;
    if (frames.isEmpty() || !drawable(pps, size))
        return tiles;
    const double width = tileWidth(frames, size.height());
    // Stepped by count, so that a wide block never stalls on rounding.
    for (qsizetype k = 0; double(k) * width < size.width(); ++k) {
        const double x = double(k) * width;
        // The time is taken at the tile's centre. With tiles 80 wide, pps 40, speed 2 and
        // sourceStart 3, tile 1 has its centre at 120 points, which is 3 s of film, 6 s of source,
        // and so t = 9.
        const double t = (x + width / 2) / pps * speed + sourceStart;
        tiles.append({x, width, t, nearestFrame(frames, t)});
    }
    return tiles;
}

QList<QRectF> waveformBars(const QList<float> &peaks, double offset, double speed, double pps, QSizeF size)
{
    QList<QRectF> bars;
    if (peaks.isEmpty() || !drawable(pps, size))
        return bars;
    const qsizetype count = peaks.size();
    // Peaks that pass under one point: at speed 2 and pps 100 this is 2 × 50 / 100 = 1.
    const double perPoint = speed * kPeaksPerSecond / pps;
    const double first = offset * kPeaksPerSecond;
    const double h = size.height();
    for (qsizetype k = 0; double(k) * kBarStep < size.width(); ++k) {
        const double x = double(k) * kBarStep;
        // With perPoint 1 and no offset, bar 1 starts at x = 1.5 and reads peaks 1 and 2 (1.5
        // gives 1, 3.0 gives the end 3). The next bar starts at 3, so no peak is skipped between
        // bars.
        const qsizetype i0 = wholeIndex(perPoint * x + first, count);
        // Leaving here also guarantees i0 + 1 <= count, which std::clamp needs for its bounds to
        // be in order.
        if (i0 >= count)
            break;
        // When zoomed in, both ends of a step can fall on the same peak; the lower bound i0 + 1
        // still gives the bar one peak to show.
        const qsizetype i1 = std::clamp(wholeIndex(perPoint * (x + kBarStep) + first, count), i0 + 1, count);
        const double b = std::max(double(largestPeak(peaks, i0, i1)) * h, 1.0);
        bars.append(QRectF(x, (h - b) * 0.5, kBarWidth, b));
    }
    return bars;
}

double duckFactor(const QList<double> &duck, double x, double pps)
{
    if (!(pps > 0))
        return 1;
    // At pps 20, x = 30 is 1.5 s of film, which is window 15.
    const double window = x / pps * kDuckWindowsPerSecond;
    // Both tests are negated so that NaN also gives full gain, and both run before the cast to an
    // index.
    if (!(window >= 0) || !(window < double(duck.size())))
        return 1;
    return duck.at(qsizetype(window));
}

QList<QRectF> musicWaveBars(const QList<float> &peaks, const QList<double> &duck, double pps, QSizeF size)
{
    QList<QRectF> bars;
    if (peaks.isEmpty() || !drawable(pps, size))
        return bars;
    const qsizetype count = peaks.size();
    // No speed or source offset enters here: the music's peaks follow film time directly from the
    // file's beginning.
    const double perPoint = kPeaksPerSecond / pps;
    // One point's worth of peaks (none at a zoom above 50 points a second: each bar shows one peak).
    const qsizetype window = wholeIndex(perPoint, count);
    const double h = size.height();
    for (qsizetype k = 0; double(k) * kBarStep < size.width(); ++k) {
        const double x = double(k) * kBarStep;
        // With 100 peaks and pps 50, the bar at x = 150 lies 150 peaks along, which wraps to peak
        // 50. Flooring before the remainder keeps the result a whole number below `count`, and so
        // a valid index.
        const double along = std::floor(perPoint * x);
        // The music starts again from its beginning when the film is longer than the file.
        const qsizetype u = std::isfinite(along) ? qsizetype(std::fmod(along, double(count))) : 0;
        // At least one peak is read. Near the end of the file the range is cut at the last peak
        // instead of wrapping to the start.
        const qsizetype end = std::min(std::max(u + window, u + 1), count);
        // At height 50 a full peak at full gain is 36 high and, standing on the base line at 48,
        // reaches up to 12. For blocks under 14 points the product is not positive and the minimum
        // of 1 takes over.
        const double b = std::max(double(largestPeak(peaks, u, end)) * duckFactor(duck, x, pps) * (h - 14), 1.0);
        bars.append(QRectF(x, h - 2 - b, kBarWidth, b));
    }
    return bars;
}

QPolygonF duckLine(const QList<double> &duck, double pps, QSizeF size)
{
    QPolygonF line;
    if (duck.isEmpty() || !std::isfinite(pps))
        return line;
    // At height 58 the span is 40: a gain of 1 lies at y = 13, 0.25 at 43 and 0 at 53.
    const double span = size.height() - 18;
    line.reserve(duck.size());
    // Each point stands at the start of its window, so the line ends where the last window begins.
    for (qsizetype i = 0; i < duck.size(); ++i)
        line.append(QPointF(double(i) / kDuckWindowsPerSecond * pps, (1 - duck[i]) * span + 13));
    return line;
}

QPolygonF fadeInMark(double fadeIn, double pps, QSizeF size)
{
    // The negated test turns away NaN as well as 0 and negative fades; the second keeps infinite
    // coordinates out of the polygon.
    if (!(fadeIn > 0) || !std::isfinite(fadeIn * pps))
        return {};
    // A fade of 2 s at pps 30 has its corners at (0, 0), (60, 0) and (0, height): the shade covers
    // the full height at the edge and thins to nothing at 60.
    return QPolygonF({QPointF(0, 0), QPointF(fadeIn * pps, 0), QPointF(0, size.height())});
}

QPolygonF fadeOutMark(double fadeOut, double pps, QSizeF size)
{
    if (!(fadeOut > 0) || !std::isfinite(fadeOut * pps))
        return {};
    const double w = size.width();
    return QPolygonF({QPointF(w, 0), QPointF(w - fadeOut * pps, 0), QPointF(w, size.height())});
}

void paintFilmStrip(QPainter &painter, QSizeF size, const QList<EditLabThumbnail> &frames, double sourceStart,
                    double speed, double pps)
{
    for (const FilmStripTile &tile : filmStripTiles(frames, sourceStart, speed, pps, size)) {
        // The index is valid because tiles exist only when there are frames, and nearestFrame then
        // finds one. Pictures with another aspect than the first are stretched to the shared tile
        // width.
        painter.drawImage(QRectF(tile.x, 0, tile.width, size.height()), frames.at(tile.frame).picture);
    }
}

namespace {

void fillBars(QPainter &painter, const QList<QRectF> &bars, const QColor &color)
{
    if (bars.isEmpty())
        return;
    // One path means one fill for all the bars. QPainterPath fills odd-even by default, so
    // overlapping bars would cut holes in each other; kBarWidth being below kBarStep keeps them
    // apart.
    QPainterPath path;
    for (const QRectF &bar : bars)
        path.addRect(bar);
    painter.fillPath(path, color);
}

} // namespace

void paintWaveform(QPainter &painter, QSizeF size, const QList<float> &peaks, double offset, double speed, double pps,
                   const QColor &color)
{
    fillBars(painter, waveformBars(peaks, offset, speed, pps, size), color);
}

void paintMusicWave(QPainter &painter, QSizeF size, const QList<float> &peaks, const QList<double> &duck, double pps)
{
    fillBars(painter, musicWaveBars(peaks, duck, pps, size), withOpacity(namedColor(NamedColor::appMint), 0.55));
    const QPolygonF line = duckLine(duck, pps, size);
    if (line.isEmpty())
        return;
    // Keeps the pen, the brush and antialiasing from leaking into whatever is drawn next with this
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withOpacity(namedColor(NamedColor::appAccent), 0.9), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);
    painter.restore();
}

void paintFadeMarks(QPainter &painter, QSizeF size, double fadeIn, double fadeOut, double pps)
{
    const QColor shade = withOpacity(QColor(Qt::black), 0.35);
    // The marks are filled one after the other, so where two long fades overlap the translucent
    // shade is applied twice.
    for (const QPolygonF &mark : {fadeInMark(fadeIn, pps, size), fadeOutMark(fadeOut, pps, size)}) {
        if (mark.isEmpty())
            continue;
        QPainterPath path;
        path.addPolygon(mark);
        path.closeSubpath();
        painter.fillPath(path, shade);
    }
}

QColor blockColor(TimelineLayout::Kind kind)
{
    using Kind = TimelineLayout::Kind;
    // There is no default case, so a compiler that checks enum switches can report a kind added
    // without a colour. The return after the switch gives an invalid QColor.
    switch (kind) {
    case Kind::caption:
    case Kind::text: return withOpacity(namedColor(NamedColor::studioTitleBlock), 0.85);
    case Kind::effect: return withOpacity(namedColor(NamedColor::studioEffectBlock), 0.85);
    case Kind::filter: return withOpacity(namedColor(NamedColor::studioFilterBlock), 0.85);
    case Kind::layer:
    case Kind::main: return namedColor(NamedColor::studioClipBlock);
    case Kind::audio: return namedColor(NamedColor::studioSoundBlock);
    case Kind::music: return namedColor(NamedColor::studioMusicBlock);
    }
    return {};
}

ItemFacts ItemFacts::of(const TimelineItem &item, const editlab::EditLabDocument &document)
{
    ItemFacts facts;
    // Only items filled by fillMedia (clips, sounds and music) carry a file; for the others both
    // lists stay empty.
    if (item.file) {
        facts.thumbnails = document.thumbnails().value(*item.file);
        facts.waveform = document.waveforms().value(*item.file);
    }
    // Only paintMusicWave reads the curve, so other items skip fetching it.
    if (item.selection.kind() == EditLabSelection::Kind::music)
        facts.duck = previewDuckCurve(document);
    return facts;
}

void paintItemPicture(QPainter &painter, QSizeF size, const TimelineItem &item, TimelineLayout::Kind kind,
                      const ItemFacts &facts, double pps)
{
    using Kind = TimelineLayout::Kind;
    const QRectF block(QPointF(0, 0), size);
    painter.fillRect(block, blockColor(kind));
    switch (kind) {
    case Kind::layer:
    case Kind::main: {
        paintFilmStrip(painter, size, facts.thumbnails, item.sourceStart, item.speed, pps);
        // The gradient starts at half height and is clear above it. In a block 60 high, the black
        // is at 0 down to y = 30, 0.3 at 45 and 0.6 at 60.
        QLinearGradient darkening(0, size.height() / 2, 0, size.height());
        darkening.setColorAt(0, QColor(Qt::transparent));
        darkening.setColorAt(1, withOpacity(QColor(Qt::black), 0.6));
        painter.fillRect(block, darkening);
        if (kind == Kind::main && item.file && !item.muted && !facts.waveform.isEmpty()) {
            constexpr double kPeaksHeight = 14;
            painter.save();
            // paintWaveform draws from y = 0, so the origin moves to the top of the bottom strip.
            // Coming after the darkening keeps the peaks undimmed, and the restore puts the fade
            // marks back in block coordinates.
            painter.translate(0, size.height() - kPeaksHeight);
            paintWaveform(painter, QSizeF(size.width(), kPeaksHeight), facts.waveform, item.sourceStart, item.speed,
                          pps, withOpacity(namedColor(NamedColor::appMint), 0.7));
            painter.restore();
        }
        paintFadeMarks(painter, size, item.fadeIn, item.fadeOut, pps);
        break;
    }
    case Kind::audio: {
        constexpr double kTop = 12;
        constexpr double kBottom = 2;
        painter.save();
        painter.translate(0, kTop);
        // A block 40 high leaves 26 points for the peaks, from 12 to 38. At 14 points or less the
        // height is not positive, waveformBars returns nothing and only the colour and the fades
        // show.
        paintWaveform(painter, QSizeF(size.width(), size.height() - kTop - kBottom), facts.waveform, item.sourceStart,
                      item.speed, pps, withOpacity(namedColor(NamedColor::studioSoundPeaks), 0.85));
        painter.restore();
        paintFadeMarks(painter, size, item.fadeIn, item.fadeOut, pps);
        break;
    }
    case Kind::music:
        paintMusicWave(painter, size, facts.waveform, facts.duck, pps);
        break;
    case Kind::caption:
    case Kind::text:
    case Kind::effect:
    case Kind::filter: break;
    }
}

} // namespace tessary::editstudio::ItemPainter
