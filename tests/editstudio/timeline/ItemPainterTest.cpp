// The pictures of the timeline's blocks: film strip tiles tied to source time, waveform bars over the peaks under
// each step, the music wave looped and lowered by the duck curve, fade marks, and a painted block sampled by pixel.
#include "Tessary/editstudio/timeline/ItemPainter.h"
#include "Tessary/editstudio/timeline/PreviewReach.h"
#include "Tessary/ui/NamedColors.h"
#include "tests/editlab/document/EditLabDocumentTestSupport.h"
#include "tests/editlab/recipe/EditRecipeTestSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessary::editstudio {
namespace {

using editlab::EditLabThumbnail;
using namespace ItemPainter;

QImage picture(int width, int height, Qt::GlobalColor color = Qt::gray)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QList<EditLabThumbnail> framesAt(const QList<double> &times, QImage image)
{
    QList<EditLabThumbnail> frames;
    for (const double time : times)
        frames.append({time, image});
    return frames;
}

TEST(ItemPainter, TileWidthFollowsThePictureButNeverNarrowerThanFourTenthsOfTheHeight)
{
    EXPECT_DOUBLE_EQ(tileWidth(framesAt({0}, picture(360, 180)), 64), 128);
    EXPECT_DOUBLE_EQ(tileWidth(framesAt({0}, picture(90, 360)), 64), 25.6);
    // A picture less than 2 pixels high counts as 1 high; a null picture gives the narrowest tile.
    EXPECT_DOUBLE_EQ(tileWidth(framesAt({0}, picture(3, 1)), 10), 30);
    EXPECT_DOUBLE_EQ(tileWidth(framesAt({0}, QImage()), 10), 4);
    // Only the first picture decides.
    QList<EditLabThumbnail> mixed = framesAt({0}, picture(80, 40));
    mixed.append({1, picture(10, 40)});
    EXPECT_DOUBLE_EQ(tileWidth(mixed, 40), 80);

    // At equal distance the earlier frame wins.
    EXPECT_EQ(nearestFrame(framesAt({0.75, 2.25}, picture(4, 4)), 1.5), 0);
    EXPECT_EQ(nearestFrame(framesAt({0.75, 2.25}, picture(4, 4)), 1.6), 1);
    EXPECT_EQ(nearestFrame({}, 1), -1);
}

TEST(ItemPainter, TilesCarryTheSourceTimeAtTheirCentreWithSpeedAndInPoint)
{
    // 80 × 40 pictures at a block height of 40: tiles 80 points wide; a picture every half second from 2.25 s.
    const QList<EditLabThumbnail> frames = framesAt({2.25, 2.75, 3.25, 3.75, 4.25, 4.75, 5.25, 5.75}, picture(80, 40));
    struct Case {
        double speed;
        QList<double> times;
        QList<qsizetype> frames;
    };
    // Speed 1 at 100 pps with the in-point at 2 s: centres at 40, 120, 200, 280 points are 0.4 s, 1.2 s, ... of
    // the block, so 2.4 s, 3.2 s, 4.0 s, 4.8 s of source; at speed 2 each tile covers twice the source.
    const Case cases[] = {
        {1, {2.4, 3.2, 4.0, 4.8}, {0, 2, 3, 5}},
        {2, {2.8, 4.4, 6.0, 7.6}, {1, 4, 7, 7}},
    };
    for (const Case &c : cases) {
        const QList<FilmStripTile> tiles = filmStripTiles(frames, 2, c.speed, 100, QSizeF(300, 40));
        ASSERT_EQ(tiles.size(), 4) << c.speed;
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            EXPECT_DOUBLE_EQ(tiles[i].x, 80.0 * double(i)) << c.speed;
            EXPECT_DOUBLE_EQ(tiles[i].width, 80) << c.speed;
            EXPECT_NEAR(tiles[i].sourceTime, c.times[i], 1e-9) << c.speed << " tile " << i;
            EXPECT_EQ(tiles[i].frame, c.frames[i]) << c.speed << " tile " << i;
        }
    }
    // Nothing to tile: no frames, no width, no height, no usable zoom.
    EXPECT_TRUE(filmStripTiles({}, 0, 1, 100, QSizeF(300, 40)).isEmpty());
    for (const QSizeF size : {QSizeF(0, 40), QSizeF(300, 0), QSizeF(-5, 40)})
        EXPECT_TRUE(filmStripTiles(frames, 0, 1, 100, size).isEmpty()) << size.width() << "x" << size.height();
    for (const double pps : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(filmStripTiles(frames, 0, 1, pps, QSizeF(300, 40)).isEmpty()) << pps;
}

TEST(ItemPainter, WaveformBarsStandForThePeaksUnderEachStepFromTheInPoint)
{
    // Two seconds of peaks: index i holds i / 1000, with a loud peak at 1.2 s of source (index 60).
    QList<float> peaks;
    for (int i = 0; i < 100; ++i)
        peaks.append(float(i) / 1000.0f);
    peaks[60] = 1.0f;
    // 100 pps at speed 1: half a peak per point; the in-point at 1 s starts at index 50.
    const QList<QRectF> bars = waveformBars(peaks, 1, 1, 100, QSizeF(300, 20));
    // The peaks end after 1 s of block (100 points): bars at 0, 1.5, ... up to the one that starts index 99.
    ASSERT_EQ(bars.size(), 67);
    EXPECT_NEAR(bars.front().height(), 1, 1e-6);
    EXPECT_NEAR(bars.front().y(), 9.5, 1e-6);
    // The bar at x = 21 starts at index 60 and shows the full height; its neighbours end before it and start after.
    EXPECT_EQ(bars[14], QRectF(21, 0, 1, 20));
    EXPECT_LT(bars[13].height(), 2.0);
    EXPECT_LT(bars[15].height(), 2.0);
    // Speed 2 covers a peak per point: the loud peak comes in the bar at 10.5 points (indices 60 and 61).
    const QList<QRectF> fast = waveformBars(peaks, 1, 2, 100, QSizeF(300, 20));
    EXPECT_EQ(fast.size(), 34);
    EXPECT_EQ(fast[7], QRectF(10.5, 0, 1, 20));
    EXPECT_LT(fast[6].height(), 2.0);

    // Silence still shows a bar 1 point high.
    const QList<QRectF> quiet = waveformBars(QList<float>(10, 0.0f), 0, 1, 100, QSizeF(6, 20));
    ASSERT_EQ(quiet.size(), 4);
    EXPECT_EQ(quiet[0], QRectF(0, 9.5, 1, 1));
    // An in-point beyond the last peak, an empty list or an empty block draws nothing.
    EXPECT_TRUE(waveformBars(peaks, 2.5, 1, 100, QSizeF(300, 20)).isEmpty());
    EXPECT_TRUE(waveformBars({}, 0, 1, 100, QSizeF(300, 20)).isEmpty());
    EXPECT_TRUE(waveformBars(peaks, 0, 1, 100, QSizeF(0, 20)).isEmpty());
    EXPECT_TRUE(waveformBars(peaks, std::nan(""), 1, 100, QSizeF(300, 20)).isEmpty());
    EXPECT_TRUE(waveformBars(peaks, 1e300, 1, 100, QSizeF(300, 20)).isEmpty());
}

TEST(ItemPainter, MusicWaveLoopsAndIsLoweredByTheDuckFactorUnderEachBar)
{
    // The gain of the 0.1 s windows under the bars at 100 pps: x / 100 × 10.
    const QList<double> duck{1.0, 0.5, 0.2};
    struct Case {
        double x;
        double factor;
    };
    for (const Case &c : {Case{0, 1.0}, Case{9.9, 1.0}, Case{10, 0.5}, Case{25.5, 0.2}, Case{30, 1.0}, Case{-3, 1.0}})
        EXPECT_DOUBLE_EQ(duckFactor(duck, c.x, 100), c.factor) << c.x;

    // A 10 s music file (500 peaks, the peak index as its height in thousandths) under a 25 s film at 10 pps: the
    // index wraps, so the bar at 12 s (120 points) shows the peaks from 2 s of the file again.
    QList<float> peaks;
    for (int i = 0; i < 500; ++i)
        peaks.append(float(i) / 1000.0f);
    const QList<QRectF> bars = musicWaveBars(peaks, {}, 10, QSizeF(250, 114));
    ASSERT_EQ(bars.size(), 167);
    // Bar 80 stands at x = 120: g = 5 peaks a point, start index 600 mod 500 = 100, window 5 peaks: 100..104.
    EXPECT_EQ(bars[80].x(), 120);
    EXPECT_NEAR(bars[80].height(), 0.104 * 100, 1e-5);
    EXPECT_NEAR(bars[80].bottom(), 112, 1e-9);
    // At 300 pps the window is 0 peaks wide: each bar shows exactly one peak.
    const QList<QRectF> close = musicWaveBars(peaks, {}, 300, QSizeF(3000, 114));
    EXPECT_NEAR(close[100].height(), std::max(double(peaks[qsizetype(50.0 / 300 * 150)]) * 100, 1.0), 1e-5);

    // Under a duck list shorter than the block the bars run at full height after its end.
    const QList<QRectF> loud = musicWaveBars(QList<float>(50, 1.0f), {0.5, 0.5}, 100, QSizeF(60, 114));
    EXPECT_DOUBLE_EQ(loud[0].height(), 50);
    EXPECT_DOUBLE_EQ(loud[13].height(), 50); // x = 19.5
    EXPECT_DOUBLE_EQ(loud[14].height(), 100); // x = 21
    const QPolygonF line = duckLine({1.0, 0.5, 0.0}, 100, QSizeF(60, 58));
    EXPECT_EQ(line, QPolygonF({QPointF(0, 13), QPointF(10, 33), QPointF(20, 53)}));
    EXPECT_TRUE(duckLine({}, 100, QSizeF(60, 58)).isEmpty());
}

TEST(ItemPainter, FadeMarksSpanTheirFadesAtBothEnds)
{
    const QSizeF block(200, 40);
    EXPECT_EQ(fadeInMark(0.5, 100, block), QPolygonF({QPointF(0, 0), QPointF(50, 0), QPointF(0, 40)}));
    EXPECT_EQ(fadeOutMark(1, 100, block), QPolygonF({QPointF(200, 0), QPointF(100, 0), QPointF(200, 40)}));
    // Longer than the block: the triangle reaches past the far edge (the block cuts it).
    EXPECT_EQ(fadeInMark(3, 100, block).at(1), QPointF(300, 0));
    for (const double none : {0.0, -1.0, std::nan("")}) {
        EXPECT_TRUE(fadeInMark(none, 100, block).isEmpty()) << none;
        EXPECT_TRUE(fadeOutMark(none, 100, block).isEmpty()) << none;
    }
}

bool isColor(QRgb pixel, const QColor &expected, int tolerance = 2)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

TEST(ItemPainter, APaintedClipShowsItsTilesAtTheirPlacesAndItsPeakAtItsColumn)
{
    // A 400 × 40 main-lane block at 100 pps: 40 × 40 pictures give 40-point tiles; the red picture at 0.5 s of
    // source, the blue one at 2.5 s. Tile centres 0.2, 0.6, 1.0 and 1.4 s are nearer red, 1.8 s on nearer blue.
    QList<EditLabThumbnail> frames{{0.5, picture(40, 40, Qt::red)}, {2.5, picture(40, 40, Qt::blue)}};
    // Silence but for one full peak at 2 s of source (index 100): the bar at x = 201 (indices 100..101).
    QList<float> peaks(300, 0.0f);
    peaks[100] = 1.0f;
    TimelineItem item;
    item.selection = EditLabSelection::segment(0);
    item.length = 4;
    item.file = QStringLiteral("clip.mp4");
    item.fadeOut = 0.5;
    QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintItemPicture(painter, QSizeF(400, 40), item, TimelineLayout::Kind::main, {frames, peaks, {}}, 100);
    }
    // Above the darkening (the upper half) the tiles show their pictures.
    for (const int x : {2, 78, 158})
        EXPECT_TRUE(isColor(image.pixel(x, 5), Qt::red)) << x;
    for (const int x : {162, 240, 300})
        EXPECT_TRUE(isColor(image.pixel(x, 5), Qt::blue)) << x;
    // The fade-out mark darkens the top right corner.
    EXPECT_LT(qBlue(image.pixel(398, 1)), 200);
    // The peaks run 14 points high along the bottom: the loud bar's column is mint-green there, its neighbours
    // show the darkened tile.
    EXPECT_GT(qGreen(image.pixel(201, 28)), 90);
    for (const int x : {199, 200, 202, 203})
        EXPECT_LT(qGreen(image.pixel(x, 28)), 10) << x;
    // The darkening grows towards the bottom.
    EXPECT_LT(qBlue(image.pixel(300, 38)), qBlue(image.pixel(300, 22)));

    // Muted, the clip shows no peaks.
    item.muted = true;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintItemPicture(painter, QSizeF(400, 40), item, TimelineLayout::Kind::main, {frames, peaks, {}}, 100);
    }
    EXPECT_LT(qGreen(image.pixel(201, 28)), 10);
}

TEST(ItemPainter, MissingFactsDrawTheBlocksFlatColour)
{
    TimelineItem item;
    item.length = 4;
    item.file = QStringLiteral("gone.mp4");
    for (const auto kind : {TimelineLayout::Kind::main, TimelineLayout::Kind::layer, TimelineLayout::Kind::audio,
                            TimelineLayout::Kind::music}) {
        QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintItemPicture(painter, QSizeF(400, 40), item, kind, ItemFacts{}, 100);
        }
        // The upper half of the block: no tile, no bar, its flat colour.
        for (const int x : {0, 150, 399})
            EXPECT_TRUE(isColor(image.pixel(x, 5), blockColor(kind))) << int(kind) << " at " << x;
    }
    EXPECT_EQ(blockColor(TimelineLayout::Kind::main), namedColor(NamedColor::studioClipBlock));
    EXPECT_EQ(blockColor(TimelineLayout::Kind::audio), namedColor(NamedColor::studioSoundBlock));
    EXPECT_NEAR(blockColor(TimelineLayout::Kind::effect).alphaF(), 0.85, 0.01);
}

TEST(ItemPainter, FactsOfAnItemComeFromTheDocument)
{
    editlab::test::MediaRig rig;
    auto document = rig.makeWithMedia(test::recipeFrom(R"({"segments": [{"file": "a.mp4"}],
        "music": {"file": "m.m4a"}})"));
    document->readMedia(QStringLiteral("a.mp4"));
    rig.readers->thumbnails[rig.readers->thumbnailReads.at(0)].complete(framesAt({0.5}, picture(8, 8)));
    rig.readers->waveforms[rig.readers->waveformReads.at(0)].complete(QList<float>{0.5f, 0.25f});
    QCoreApplication::processEvents();
    TimelineItem clip;
    clip.file = QStringLiteral("a.mp4");
    const ItemFacts facts = ItemFacts::of(clip, *document);
    EXPECT_EQ(facts.thumbnails.size(), 1);
    EXPECT_EQ(facts.waveform, (QList<float>{0.5f, 0.25f}));
    EXPECT_TRUE(facts.duck.isEmpty());
    // A preview that is not the engine has no duck curve to give.
    TimelineItem music;
    music.selection = EditLabSelection::music();
    music.file = QStringLiteral("m.m4a");
    EXPECT_TRUE(ItemFacts::of(music, *document).duck.isEmpty());
    EXPECT_TRUE(previewDuckCurve(*document).isEmpty());
    EXPECT_TRUE(ItemFacts::of(TimelineItem{}, *document).thumbnails.isEmpty());
}

} // namespace
} // namespace tessary::editstudio
