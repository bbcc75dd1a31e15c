#pragma once

#include "Tessary/editlab/document/EditLabMediaReaders.h"
#include "Tessary/editstudio/timeline/TimelineLayout.h"

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace tessary::editlab {
class EditLabDocument;
} // namespace tessary::editlab

// The pictures inside the timeline's item blocks, drawn from the media facts the document holds (nothing is read
// or decoded here): a clip's film strip tied to source time, the peaks of a sound, the music bed looped over the
// film and lowered under speech with its duck curve, and the fade marks. Each picture fills a block of `size`
// (origin top-left) and is linear in the block's width. The geometry is in plain functions; the painters draw it.
namespace tessary::editstudio::ItemPainter {

// Peaks a second of source, as the document's waveforms hold them; the duck curve's windows a second.
inline constexpr double kPeaksPerSecond = 50;
inline constexpr double kDuckWindowsPerSecond = 10;
// Bars are 1 point wide every 1.5 points.
inline constexpr double kBarStep = 1.5;
inline constexpr double kBarWidth = 1;

// One tile of a film strip: its left edge and width, the source time at its centre and the picture drawn.
struct FilmStripTile {
    double x = 0;
    double width = 0;
    double sourceTime = 0;
    qsizetype frame = 0;

    bool operator==(const FilmStripTile &) const = default;
};

// The tile width at block height `height`: the first picture's aspect at that height, never narrower than
// 0.4 × height (a picture less than 2 pixels high counts as 1).
[[nodiscard]] double tileWidth(const QList<editlab::EditLabThumbnail> &frames, double height);
// The frame whose time is nearest to `seconds`; the earlier one on a tie. -1 for no frames.
[[nodiscard]] qsizetype nearestFrame(const QList<editlab::EditLabThumbnail> &frames, double seconds);
// Tiles from the left edge while they start inside the block (the last may run past it); none without frames, a
// usable zoom or a block.
[[nodiscard]] QList<FilmStripTile> filmStripTiles(const QList<editlab::EditLabThumbnail> &frames, double sourceStart,
                                                  double speed, double pps, QSizeF size);
// A waveform's bars: one per 1.5 points, standing for every peak under its step, centred vertically and at least
// 1 point high; they stop where the source's peaks end.
[[nodiscard]] QList<QRectF> waveformBars(const QList<float> &peaks, double offset, double speed, double pps,
                                         QSizeF size);
// The music gain under the bar at `x`: the duck curve's 0.1 s window of the film there, 1 beyond the curve.
[[nodiscard]] double duckFactor(const QList<double> &duck, double x, double pps);
// The music wave's bars: the music repeats from its start as often as the film needs, each bar scaled by the duck
// factor under it and standing on a base line 2 points above the bottom.
[[nodiscard]] QList<QRectF> musicWaveBars(const QList<float> &peaks, const QList<double> &duck, double pps,
                                          QSizeF size);
// The duck curve's line: full gain 13 points below the top, none 5 points above the bottom.
[[nodiscard]] QPolygonF duckLine(const QList<double> &duck, double pps, QSizeF size);
// The fade-in triangle at the left edge and the fade-out triangle at the right; empty for a fade of 0.
[[nodiscard]] QPolygonF fadeInMark(double fadeIn, double pps, QSizeF size);
[[nodiscard]] QPolygonF fadeOutMark(double fadeOut, double pps, QSizeF size);

void paintFilmStrip(QPainter &painter, QSizeF size, const QList<editlab::EditLabThumbnail> &frames,
                    double sourceStart, double speed, double pps);
void paintWaveform(QPainter &painter, QSizeF size, const QList<float> &peaks, double offset, double speed, double pps,
                   const QColor &color);
void paintMusicWave(QPainter &painter, QSizeF size, const QList<float> &peaks, const QList<double> &duck, double pps);
void paintFadeMarks(QPainter &painter, QSizeF size, double fadeIn, double fadeOut, double pps);

// The flat colour of a block of `kind`: what it shows where no picture of its media is known.
[[nodiscard]] QColor blockColor(TimelineLayout::Kind kind);

// What a block's pictures are drawn from: the document's thumbnails and waveform of the item's file and the duck
// curve of the preview; empty lists when they are not known (yet).
struct ItemFacts {
    QList<editlab::EditLabThumbnail> thumbnails;
    QList<float> waveform;
    QList<double> duck;

    // The facts of `item` as `document` holds them now.
    [[nodiscard]] static ItemFacts of(const TimelineItem &item, const editlab::EditLabDocument &document);
};

// The picture layers of the item's block at `size` (with the painter's origin at the block's top-left): its flat
// colour, then what its facts allow. A clip: film strip, a darkening towards the bottom and, on the main lane, the
// sound's peaks 14 points high along the bottom unless muted. A sound: its peaks between 12 points from the top and
// 2 from the bottom. The music: its wave with the duck curve. Clips and sounds end with their fade marks. Titles,
// effects and filters are their flat colour. The label row, border and handles go on top (the item view's).
void paintItemPicture(QPainter &painter, QSizeF size, const TimelineItem &item, TimelineLayout::Kind kind,
                      const ItemFacts &facts, double pps);

} // namespace tessary::editstudio::ItemPainter
