// Wall time per frame of each catalogue transition at 1080p on the float path (the program's picture services
// drawing into the compositor's pictures), against ffmpeg's `xfade` with the nearest of its transitions (fade,
// slideleft, circleopen) between the same two pictures on the same cores. ffmpeg's time per frame is the
// difference between a run of all the frames and a run of one (start-up, reading and converting the pictures
// drop out); ours is the transition call alone. Median of the rounds.
#include "Tessary/editlab/looks/EditLabEffects.h"
#include "Tessary/editlab/looks/LooksPictureOps.h"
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

QImage picture(QColor from, QColor to, int stripes)
{
    QImage image(QSize(kWidth, kHeight), QImage::Format_RGBA8888);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, kWidth, kHeight);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.fillRect(image.rect(), fill);
    for (int k = 0; k < stripes; ++k)
        painter.fillRect(QRect(k * kWidth / stripes, 0, 8, kHeight), Qt::white);
    return image;
}

QString nearestReference(const QString &kind)
{
    static const QStringList slides{QStringLiteral("push-left"),  QStringLiteral("push-right"),
                                    QStringLiteral("push-up"),    QStringLiteral("slide-left"),
                                    QStringLiteral("slide-up"),   QStringLiteral("wipe-left"),
                                    QStringLiteral("wipe-right"), QStringLiteral("wipe-down"),
                                    QStringLiteral("split")};
    if (kind == QStringLiteral("circle"))
        return QStringLiteral("circleopen");
    if (slides.contains(kind))
        return QStringLiteral("slideleft");
    return QStringLiteral("fade");
}

// Seconds ffmpeg takes to draw `frames` frames of the transition between the two pictures.
double ffmpegSeconds(const QString &transition, const QString &first, const QString &second, int frames)
{
    const QString input = QStringLiteral("format=gbrap,loop=loop=-1:size=1:start=0,settb=1/30,setpts=N");
    const QString graph = QStringLiteral("[0:v]%1[a];[1:v]%1[b];[a][b]xfade=transition=%2:duration=%3:offset=0")
                              .arg(input, transition)
                              .arg(frames / 30.0 + 1);
    QElapsedTimer timer;
    timer.start();
    if (!bench::runFFmpeg({QStringLiteral("-filter_threads"), QString::number(QThread::idealThreadCount()),
                           QStringLiteral("-i"), first, QStringLiteral("-i"), second, QStringLiteral("-filter_complex"),
                           graph, QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-frames:v"),
                           QString::number(frames), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")})) {
        std::fprintf(stderr, "ffmpeg failed for %s\n", qUtf8Printable(transition));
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
    // One kind alone (for a profiler): ours only, no ffmpeg.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    const QImage outgoing = picture(Qt::red, Qt::blue, 12);
    const QImage incoming = picture(Qt::green, Qt::black, 7);
    const QString first = QDir(QDir::tempPath()).filePath(QStringLiteral("tessary-bench-transition-a.png"));
    const QString second = QDir(QDir::tempPath()).filePath(QStringLiteral("tessary-bench-transition-b.png"));
    outgoing.save(first);
    incoming.save(second);
    const WorkImage from = workImageOf(outgoing);
    const WorkImage to = workImageOf(incoming);
    WorkImage into = makeWorkImage(from.extent, false);
    const LooksPictureOps ops;

    // ffmpeg's per-frame time for each of its three transitions, measured once.
    std::map<QString, double> reference;
    for (const QString &transition : {QStringLiteral("fade"), QStringLiteral("slideleft"), QStringLiteral("circleopen")}) {
        if (!only.isEmpty())
            break;
        // Four times our frames, so the start-up's jitter weighs little against the drawing.
        const int drawn = 4 * frames;
        std::vector<double> perFrame;
        for (int round = 0; round < rounds; ++round)
            perFrame.push_back((ffmpegSeconds(transition, first, second, drawn + 1) -
                                ffmpegSeconds(transition, first, second, 1)) /
                               drawn);
        reference[transition] = bench::median(perFrame);
    }

    std::printf("%d frames a transition at %dx%d, %d rounds, %d threads (median ms per frame)\n", frames, kWidth,
                kHeight, rounds, QThread::idealThreadCount());
    std::printf("  %-12s %9s   %-10s %9s   %6s\n", "ours", "ms", "ffmpeg", "ms", "ratio");
    double worst = 0;
    float checksum = 0;
    for (const EditLabEffects::Category &category : EditLabEffects::transitions()) {
        for (const EditLabEffects::Entry &entry : category.entries) {
            if (!only.isEmpty() && entry.id != only)
                continue;
            std::vector<double> perFrame;
            for (int round = 0; round < rounds; ++round) {
                QElapsedTimer timer;
                timer.start();
                for (int n = 0; n < frames; ++n) {
                    ops.transition(entry.id, from, to, n, (n + 0.5) / frames, into);
                    checksum += into.pixels[std::size_t(n * 4099) % into.pixels.size()];
                }
                perFrame.push_back(double(timer.nsecsElapsed()) / 1e6 / frames);
            }
            const QString nearest = nearestReference(entry.id);
            const double ours = bench::median(perFrame);
            const double theirs = reference[nearest] * 1000;
            const double ratio = ours / theirs;
            worst = std::max(worst, ratio);
            std::printf("  %-12s %9.2f   %-10s %9.2f   %6.2f\n", qUtf8Printable(entry.id), ours,
                        qUtf8Printable(nearest), theirs, ratio);
        }
    }
    std::printf("  worst ratio %.2f (target <= 1.50), checksum %.3f\n", worst, double(checksum));
    return 0;
}
