// Wall time of the compositor's general path against ffmpeg's filter graph doing the same drawing: a 3 s dissolve
// between two 1080p pictures, a half-size layer at 0.9 opacity over it and a picture title on top.
#include "Tessary/editlab/render/EditLabCompositor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <cstdio>

using namespace tessary;
using namespace tessary::editlab;

namespace {

QImage gradient(QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_RGBA8888);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    painter.fillRect(image.rect(), fill);
    return image;
}

EditLabFramePlan::Picture picture(int visualId, double start, double length)
{
    EditLabFramePlan::Picture made;
    made.visualId = visualId;
    made.range = TickRange{ticksFromSeconds(start), ticksFromSeconds(length)};
    return made;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 90;
    const double seconds = frames / 30.0;
    const QSize full(1920, 1080);
    const QSize half(960, 540);

    EditLabFramePlan::Content content;
    EditLabFramePlan::Picture outgoing = picture(1, 0, seconds);
    EditLabFramePlan::Picture incoming = picture(2, 0, seconds);
    content.main = {outgoing, incoming};
    EditLabFramePlan::Picture layer = picture(3, 0, seconds);
    layer.orient = QTransform::fromTranslate(480, 270);
    layer.transform = EditRecipe::Transform{};
    layer.transform->opacity = 0.9;
    content.layers = {layer};
    EditLabFramePlan::Title title;
    title.duration = seconds;
    const QImage titlePicture
        = gradient(QSize(600, 120), Qt::white, Qt::yellow).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    title.picture = std::make_shared<const TitlePicture>(titlePicture);
    title.centre = QPointF(960, 900);
    content.titles = {title};
    const EditLabFramePlan plan(RenderSize{full.width(), full.height()}, 30, QString(),
                                std::make_shared<EditLabFramePlan::Content>(content));
    const SourceFrames sources{{1, gradient(full, Qt::red, Qt::blue)},
                               {2, gradient(full, Qt::green, Qt::black)},
                               {3, gradient(half, Qt::cyan, Qt::magenta)}};

    const EditLabCompositor compositor;
    QElapsedTimer timer;
    timer.start();
    qint64 checksum = 0;
    for (int n = 0; n < frames; ++n) {
        const QImage frame = compositor.compose(plan, ticksFromSeconds(n / 30.0), sources);
        checksum += frame.constBits()[(n * 4099) % frame.sizeInBytes()];
    }
    const double ours = double(timer.nsecsElapsed()) / 1e9;

    const QString titleFile = QDir(QDir::tempPath()).filePath(QStringLiteral("tessary-bench-title.png"));
    titlePicture.save(titleFile);
    const QString graph =
        QStringLiteral("[0:v][1:v]xfade=transition=fade:duration=%1:offset=0[mix];"
                       "[2:v]scale=960:540,format=rgba,colorchannelmixer=aa=0.9[layer];"
                       "[mix][layer]overlay=480:270[withlayer];[withlayer][3:v]overlay=660:840")
            .arg(seconds - 0.001);
    const QString colour = QStringLiteral("color=c=%1:size=1920x1080:rate=30:duration=%2");
    QProcess ffmpeg;
    timer.restart();
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-filter_threads"), QString::number(std::max(1, QThread::idealThreadCount() - 1)),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour.arg(QStringLiteral("red")).arg(seconds + 1),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour.arg(QStringLiteral("green")).arg(seconds + 1),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), colour.arg(QStringLiteral("cyan")).arg(seconds + 1),
                  QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-i"), titleFile,
                  QStringLiteral("-filter_complex"), graph, QStringLiteral("-frames:v"), QString::number(frames),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", ffmpeg.readAllStandardError().constData());
        return 1;
    }
    const double theirs = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%d frames at 1080p: dissolve, half-size layer at 0.9, picture title (checksum %lld)\n", frames,
                static_cast<long long>(checksum));
    std::printf("  ours   %.3f s (%.1f frames/s)\n  ffmpeg %.3f s\n  ratio  %.2f (target <= 1.50)\n", ours,
                frames / ours, theirs, ours / theirs);
    return 0;
}
