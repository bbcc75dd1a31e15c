/*
 * Follows decoded frames from raw memory to the screen: conversion to an image, the surface that
 * shows what a video sink delivers, and the two players that must fail when frames cannot be read.
 * Frames are painted here with one known colour in each half, so a swapped channel, plane or side
 * shows up at a sampled pixel. Conversion runs off the main thread, so the surface and player
 * tests wait for a result instead of checking straight after sending a frame. The player tests
 * hand the fake engine a sink of their own and push frames into it.
 */
#include "Tessary/media/StyleLoopPlayer.h"
#include "Tessary/media/TessaryVideoPlayer.h"
#include "Tessary/media/VideoFrameImage.h"
#include "Tessary/media/VideoSurface.h"
#include "tests/media/support/FakePlayerEngine.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cmath>
#include <cstring>

using namespace tessary;
using tessary::test::FakePlayerEngine;

namespace {

using Format = QVideoFrameFormat;

// One colour as limited-range BT.601 YCbCr, the way a decoder hands ordinary video out.
struct YCbCr {
    int y, cb, cr;
};

// Takes 0 to 255 RGB and scales luma to 16 to 235 and chroma to 16 to 240. For example, (200, 60,
// 30) gives Y 101, Cb 94 and Cr 192. The weights in each chroma row add up to zero, so greys land
// on 128.
YCbCr ycbcrOf(QColor rgb)
{
    const double r = rgb.red(), g = rgb.green(), b = rgb.blue();
    return {int(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255)),
            int(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255)),
            int(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255))};
}

// A frame of `format` filled with `left` in its left half and `right` in its right half, written through its own
// mapped planes as a decoder would.
QVideoFrame paintedFrame(Format::PixelFormat pixelFormat, QColor left, QColor right, QSize size = QSize(16, 8))
{
    Format format(size, pixelFormat);
    // Colour space and range must match the arithmetic in ycbcrOf and be set before the frame is
    // made from this format; otherwise the conversion would be told to undo a different encoding.
    format.setColorSpace(Format::ColorSpace_BT601);
    format.setColorRange(Format::ColorRange_Video);
    QVideoFrame frame(format);
    // A frame that cannot be mapped comes back invalid, which converts to no picture and so fails
    // the calling test's assertion.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const auto colourAt = [&](int x) { return x < size.width() / 2 ? left : right; };
    // Steps by the frame's own line length, which can be larger than the pixels need because of
    // padding.
    const auto row = [&](int plane, int y) { return frame.bits(plane) + qsizetype(frame.bytesPerLine(plane)) * y; };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = colourAt(x);
            const YCbCr v = ycbcrOf(c);
            switch (pixelFormat) {
            case Format::Format_BGRA8888: {
                uchar *p = row(0, y) + x * 4;
                p[0] = uchar(c.blue()), p[1] = uchar(c.green()), p[2] = uchar(c.red()), p[3] = 255;
                break;
            }
            case Format::Format_RGBA8888: {
                uchar *p = row(0, y) + x * 4;
                p[0] = uchar(c.red()), p[1] = uchar(c.green()), p[2] = uchar(c.blue()), p[3] = 255;
                break;
            }
            case Format::Format_Y8: // plain grey levels, 0 to 255
                row(0, y)[x] = uchar(qGray(c.rgb()));
                break;
            // (Not 4:2:2 planes: this Qt's own frame memory gives them too short a line.)
            case Format::Format_YUV420P:
            case Format::Format_YV12: {
                // Luma has one sample per pixel, while each chroma sample covers a 2 by 2 block
                // and is written four times with the same colour. At the default width of 16 the
                // halves meet at x = 8, an even column, so no block mixes the two: x = 7 goes to
                // chroma column 3 and x = 8 to column 4.
                row(0, y)[x] = uchar(v.y);
                const bool yv12 = pixelFormat == Format::Format_YV12;
                // YV12 stores the Cr plane before the Cb plane, the reverse of YUV420P.
                row(yv12 ? 2 : 1, y / 2)[x / 2] = uchar(v.cb);
                row(yv12 ? 1 : 2, y / 2)[x / 2] = uchar(v.cr);
                break;
            }
            case Format::Format_NV12:
            case Format::Format_NV21: {
                row(0, y)[x] = uchar(v.y);
                // Chroma is interleaved in one plane, two bytes for every two pixels: x = 4 and x
                // = 5 both use bytes 4 and 5.
                uchar *pair = row(1, y / 2) + (x / 2) * 2;
                pair[0] = uchar(pixelFormat == Format::Format_NV12 ? v.cb : v.cr);
                pair[1] = uchar(pixelFormat == Format::Format_NV12 ? v.cr : v.cb);
                break;
            }
            case Format::Format_UYVY:
            case Format::Format_YUYV: {
                // Two neighbouring pixels share four bytes, with a luma each and one chroma pair.
                // For x = 5 the group starts at byte 8; its luma goes to byte 11 in UYVY and to
                // byte 10 in YUYV.
                uchar *p = row(0, y) + (x / 2) * 4;
                if (pixelFormat == Format::Format_UYVY)
                    p[0] = uchar(v.cb), p[1 + (x % 2) * 2] = uchar(v.y), p[2] = uchar(v.cr);
                else
                    p[x % 2 * 2] = uchar(v.y), p[1] = uchar(v.cb), p[3] = uchar(v.cr);
                break;
            }
            default:
                std::memset(row(0, y), 0, size_t(frame.bytesPerLine(0)));
                break;
            }
        }
    }
    // A frame mapped for writing cannot be mapped again for reading, so the conversion would get
    // nothing without this.
    frame.unmap();
    return frame;
}

// Compares each channel by itself and ignores alpha. The tolerance absorbs the rounding of 8-bit
// YCbCr, which grows when chroma is scaled back to RGB.
bool near(QRgb pixel, QColor expected, int tolerance = 4)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// The two colours differ by at least 30 in every channel, and red and blue are far apart within
// each, so swapped halves or swapped channels cannot pass as near.
const QColor kLeft(200, 60, 30);
const QColor kRight(40, 90, 210);

} // namespace

TEST(VideoFrameImage, EachLayoutConvertsOnTheCPUWithItsColoursInPlace)
{
    for (const Format::PixelFormat format :
         {Format::Format_YUV420P, Format::Format_YV12, Format::Format_NV12,
          Format::Format_NV21, Format::Format_UYVY, Format::Format_YUYV, Format::Format_BGRA8888,
          Format::Format_RGBA8888}) {
        SCOPED_TRACE(int(format));
        const std::optional<QImage> image = videoFrameImage(paintedFrame(format, kLeft, kRight));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(16, 8));
        // Columns 2 and 13 lie well away from the seam at 8, so chroma smoothed across it does not
        // reach them.
        EXPECT_TRUE(near(image->pixel(2, 3), kLeft)) << describe(image->pixel(2, 3)).toStdString();
        EXPECT_TRUE(near(image->pixel(13, 3), kRight)) << describe(image->pixel(13, 3)).toStdString();
    }
    // Grey levels alone.
    const std::optional<QImage> grey = videoFrameImage(paintedFrame(Format::Format_Y8, Qt::black, Qt::white));
    ASSERT_TRUE(grey);
    EXPECT_TRUE(near(grey->pixel(0, 0), Qt::black));
    EXPECT_TRUE(near(grey->pixel(15, 0), Qt::white));
}

TEST(VideoFrameImage, FramesStandAsTheyAreMeantToBeSeen)
{
    QVideoFrame mirrored = paintedFrame(Format::Format_BGRA8888, kLeft, kRight);
    // Mirroring is a property of the frame and leaves its bytes alone; the conversion has to apply
    // it, which brings the right colour to column 2.
    mirrored.setMirrored(true);
    std::optional<QImage> image = videoFrameImage(mirrored);
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(image->pixel(2, 3), kRight));

    QVideoFrame turned = paintedFrame(Format::Format_BGRA8888, kLeft, kRight);
    // The turn makes 16 by 8 into 8 by 16. Pixel (3, 2) of the result comes from column 2, row 4
    // of the source, inside the left half.
    turned.setRotationAngle(QVideoFrame::Rotation90);
    image = videoFrameImage(turned);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(8, 16));
    EXPECT_TRUE(near(image->pixel(3, 2), kLeft)) << "a clockwise quarter turn puts the left half on top";

    // Nothing to map, or a layout without a conversion: no picture.
    EXPECT_FALSE(videoFrameImage(QVideoFrame()));
    EXPECT_FALSE(videoFrameImage(QVideoFrame(Format(QSize(16, 8), Format::Format_IMC1))));
}

TEST(VideoSurface, ShowsConvertedFramesAndReportsUnreadableOnesOnce)
{
    QVideoSink sink;
    VideoSurface surface;
    surface.setVideoSink(&sink);
    // firstFrame is counted over the whole test: one for this sink, despite its two shown frames,
    // and a second after the sink is replaced.
    QSignalSpy first(&surface, &VideoSurface::firstFrame);
    QSignalSpy unreadable(&surface, &VideoSurface::framesUnreadable);

    sink.setVideoFrame(paintedFrame(Format::Format_YUV420P, kLeft, kRight));
    EXPECT_FALSE(surface.hasFrame()) << "the conversion runs off the main thread, so nothing is there yet";
    ASSERT_TRUE(test::waitUntil([&] { return surface.hasFrame(); }));
    EXPECT_TRUE(near(surface.currentFrame().pixel(2, 3), kLeft));
    sink.setVideoFrame(paintedFrame(Format::Format_NV12, kRight, kLeft));
    // hasFrame is already true from the frame before, so the wait goes by the count. The halves
    // are swapped as well, which lets the same pixel tell the new picture from the old.
    ASSERT_TRUE(test::waitUntil([&] { return surface.shownFrameCount() == 2; }));
    EXPECT_TRUE(near(surface.currentFrame().pixel(2, 3), kRight));
    EXPECT_EQ(first.size(), 1);

    sink.setVideoFrame(QVideoFrame(Format(QSize(16, 8), Format::Format_IMC1)));
    ASSERT_TRUE(test::waitUntil([&] { return unreadable.size() == 1; }));
    // Both frames come after the failure: a second unreadable one must not be reported again, and
    // a readable one must not revive the surface.
    sink.setVideoFrame(QVideoFrame(Format(QSize(16, 8), Format::Format_IMC1)));
    sink.setVideoFrame(paintedFrame(Format::Format_YUV420P, kLeft, kRight));
    QCoreApplication::processEvents();
    // The condition never holds, so this simply runs for 100 ms and gives late conversion results
    // a chance to arrive before the counts are checked.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(unreadable.size(), 1);
    EXPECT_EQ(surface.shownFrameCount(), 2) << "nothing more is shown from a sink whose frames cannot be read";

    // A new sink starts afresh.
    QVideoSink next;
    // Replacing the sink clears the shown frame at once and lifts the refusal left by the
    // unreadable frame.
    surface.setVideoSink(&next);
    EXPECT_FALSE(surface.hasFrame());
    next.setVideoFrame(paintedFrame(Format::Format_YUV420P, kLeft, kRight));
    ASSERT_TRUE(test::waitUntil([&] { return surface.hasFrame(); }));
    EXPECT_EQ(first.size(), 2);
}

TEST(VideoPlayerView, FailuresTheEngineCannotRepairShowAMessage)
{
    enum class Cause { engineFailure, unreadableFrames };
    for (const Cause cause : {Cause::engineFailure, Cause::unreadableFrames}) {
        SCOPED_TRACE(int(cause));
        QVideoSink sink;
        QPointer<FakePlayerEngine> engine;
        TessaryVideoPlayer::Services services;
        // Captures the sink and the engine pointer by reference; both are declared before the
        // player and so outlive it.
        services.makeEngine = [&] {
            auto fake = std::make_unique<FakePlayerEngine>();
            fake->sink = &sink;
            engine = fake.get();
            return fake;
        };
        TessaryVideoPlayer player(QUrl::fromLocalFile(QStringLiteral("/clips/local.mp4")), TessaryVideoPlayerStyle::full,
                                  false, {}, std::nullopt, nullptr, services);
        player.resize(320, 240);
        player.show();
        EXPECT_FALSE(player.failureShown());
        player.controller().togglePlayPause();
        // Makes sure playback is on, since the later check that unreadable frames stop it would
        // otherwise prove nothing.
        ASSERT_TRUE(player.controller().isPlaying());
        if (cause == Cause::engineFailure)
            engine->reportFailure();
        else
            sink.setVideoFrame(QVideoFrame(Format(QSize(16, 8), Format::Format_IMC1)));
        // Unreadable frames become known after a conversion attempt on another thread, so the
        // failure has to be waited for.
        ASSERT_TRUE(test::waitUntil([&] { return player.failureShown(); }));
        EXPECT_EQ(player.failureText(), QStringLiteral("This video can't be played."));
        EXPECT_TRUE(player.controller().hasFailed());
        if (cause == Cause::unreadableFrames) {
            // The surface finds the problem, not the engine, so the player has to pass it on, and
            // does so once.
            EXPECT_EQ(engine->calls.filter(QStringLiteral("unreadable frames")).size(), 1);
            EXPECT_FALSE(player.controller().isPlaying()) << "an item whose frames cannot be seen stops";
        }
    }
}

TEST(StyleLoopPlayerFrames, UnreadableFramesFailTheClipAndKeepTheStillBeneath)
{
    QVideoSink sink;
    QPointer<FakePlayerEngine> engine;
    StyleLoopPlayer loop(QUrl::fromLocalFile(QStringLiteral("/clips/loop.mp4")), true, nullptr, [&] {
        auto fake = std::make_unique<FakePlayerEngine>();
        fake->sink = &sink;
        engine = fake.get();
        return fake;
    });
    loop.resize(160, 90);
    loop.show();
    sink.setVideoFrame(QVideoFrame(Format(QSize(16, 8), Format::Format_IMC1)));
    ASSERT_TRUE(test::waitUntil([&] { return loop.hasFailed(); }));
    // With the surface hidden, whatever lies under it stays visible in place of an empty picture.
    EXPECT_FALSE(loop.surfaceShown());
    EXPECT_EQ(engine->calls.filter(QStringLiteral("unreadable frames")).size(), 1);

    // A new address starts afresh, and readable frames fade in.
    loop.setURL(QUrl::fromLocalFile(QStringLiteral("/clips/other.mp4")));
    // The failure belongs to the address and is cleared as soon as the new one is set, before a
    // frame arrives. The next frame comes through the same sink that carried the unreadable one,
    // so that sink must be listened to again.
    EXPECT_FALSE(loop.hasFailed());
    sink.setVideoFrame(paintedFrame(Format::Format_YUV420P, kLeft, kRight));
    ASSERT_TRUE(test::waitUntil([&] { return loop.surfaceShown(); }));
    EXPECT_FALSE(loop.hasFailed());
}
