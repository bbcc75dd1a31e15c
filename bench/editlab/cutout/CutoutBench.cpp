// The chroma key and the person cut-out at 1080p. The key: the program's picture services keying a picture held in
// memory (after the first call has built and cached the key's table; the picture is restored between frames outside
// the timing) against ffmpeg's `chromakey` on the same picture, whose time per frame is the difference between a run
// of all the frames and a run of one. The cut-out: the classic segmenter on a frame with a standing figure, changed
// a little each time so that no kept mask is reused. Medians of the rounds.
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "Tessary/editlab/looks/PersonSegmenter.h"
#include "bench/editlab/FFmpegReference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <cstdio>

using namespace tessary;
using namespace tessary::editlab;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A green screen with a presenter-like figure and colourful props in front of it.
QImage greenScreen()
{
    QImage image(QSize(kWidth, kHeight), QImage::Format_RGB888);
    image.fill(QColor(20, 190, 60));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient light(0, 0, kWidth, kHeight);
    light.setColorAt(0, QColor(255, 255, 255, 40));
    light.setColorAt(1, QColor(0, 0, 0, 60));
    painter.fillRect(image.rect(), light);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 50, 45));
    painter.drawEllipse(QPointF(960, 300), 70, 90);
    painter.drawRoundedRect(QRectF(820, 390, 280, 420), 60, 60);
    painter.drawRect(QRectF(840, 800, 100, 260));
    painter.drawRect(QRectF(980, 800, 100, 260));
    painter.setBrush(QColor(220, 60, 40));
    painter.drawRect(QRectF(200, 700, 300, 300));
    painter.setBrush(QColor(40, 80, 220));
    painter.drawEllipse(QPointF(1600, 500), 160, 160);
    return image;
}

// A dark figure standing in front of a light wall, 1080p.
QImage standingFigure()
{
    QImage image(QSize(kWidth, kHeight), QImage::Format_RGB888);
    image.fill(QColor(220, 210, 200));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 35, 40));
    const double s = 0.8 * kHeight / 180.0;
    const auto at = [&](double x, double y) { return QPointF(kWidth / 2.0 + x * s, 40 * kHeight / 180.0 + y * s); };
    const auto box = [&](double x0, double y0, double x1, double y1) { painter.drawRect(QRectF(at(x0, y0), at(x1, y1))); };
    painter.drawEllipse(at(0, 14), 11 * s, 14 * s);
    box(-5, 24, 5, 32);
    box(-20, 30, 20, 84);
    box(-28, 32, -21, 82);
    box(21, 32, 28, 82);
    box(-18, 84, -3, 150);
    box(3, 84, 18, 150);
    return image;
}

QStringList ffmpegArguments(const QString &input)
{
    return {QStringLiteral("-filter_threads"), QString::number(QThread::idealThreadCount()), QStringLiteral("-i"),
            input, QStringLiteral("-vf"),
            QStringLiteral("format=yuva444p,loop=loop=-1:size=1:start=0,settb=1/30,setpts=N,"
                           "chromakey=color=0x00FF00:similarity=0.2:blend=0.1")};
}

double ffmpegSeconds(const QString &input, int frames)
{
    QElapsedTimer timer;
    timer.start();
    if (!bench::runFFmpeg(ffmpegArguments(input) + QStringList{QStringLiteral("-frames:v"), QString::number(frames),
                                                               QStringLiteral("-f"), QStringLiteral("null"),
                                                               QStringLiteral("-")})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    const QString input = QDir(QDir::tempPath()).filePath(QStringLiteral("tessary-bench-chroma.png"));
    const QImage screen = greenScreen();
    screen.save(input);
    std::vector<double> theirs;
    for (int round = 0; round < rounds; ++round) {
        const int drawn = 4 * frames;
        theirs.push_back((ffmpegSeconds(input, drawn + 1) - ffmpegSeconds(input, 1)) / drawn);
    }

    const LooksPictureOps ops;
    const EditRecipe::Chroma key{QStringLiteral("#00FF00"), 0.4, 0.2};
    const WorkImage original = workImageOf(screen);
    WorkImage image = original;
    ops.chromaKey(image, key);
    std::vector<double> perFrame;
    float checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        qint64 nanoseconds = 0;
        for (int n = 0; n < frames; ++n) {
            std::copy(original.pixels.begin(), original.pixels.end(), image.pixels.begin());
            QElapsedTimer timer;
            timer.start();
            ops.chromaKey(image, key);
            nanoseconds += timer.nsecsElapsed();
            checksum += image.pixels[std::size_t(n * 4099) % image.pixels.size()];
        }
        perFrame.push_back(double(nanoseconds) / 1e6 / frames);
    }

    // The segmenter: a few frames per round (it is slow), each a little different.
    const ClassicSegmenter segmenter;
    const QImage figure = standingFigure();
    const int segmented = std::max(2, frames / 6);
    std::vector<double> segmentMs;
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        qint64 nanoseconds = 0;
        for (int n = 0; n < segmented; ++n) {
            WorkImage frame = workImageOf(figure);
            const float shade[4] = {float(round * segmented + n) / 1024.0f, 0.5f, 0.5f, 1};
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    std::copy_n(shade, 4, frame.at(x, y));
            QElapsedTimer timer;
            timer.start();
            const std::optional<PersonMask> mask = segmenter.segment(frame);
            nanoseconds += timer.nsecsElapsed();
            found += mask ? 1 : 0;
        }
        segmentMs.push_back(double(nanoseconds) / 1e6 / segmented);
    }

    const double oursMs = bench::median(perFrame);
    const double theirsMs = bench::median(theirs) * 1000;
    std::printf("Chroma key at %dx%d, %d frames, %d rounds, %d threads (median ms per frame)\n", kWidth, kHeight, frames,
                rounds, QThread::idealThreadCount());
    std::printf("  ours %.2f ms, ffmpeg chromakey %.2f ms, ratio %.2f (target <= 1.50), checksum %.3f\n", oursMs,
                theirsMs, oursMs / theirsMs, double(checksum));
    std::printf("Classic segmenter at %dx%d: %.1f ms per frame (%d frames per round, a person found in %d of %d)\n",
                kWidth, kHeight, bench::median(segmentMs), segmented, found, segmented * rounds);
    return 0;
}
