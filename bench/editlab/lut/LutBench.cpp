// A 33³ film LUT at 1080p: the program's picture services grading a picture held in memory (the look's .cube step
// alone) against ffmpeg's `lut3d=interp=trilinear` on the same picture and the same table, on the same cores.
// ffmpeg's time per frame is the difference between a run of all the frames and a run of one (start-up and reading
// drop out); ours is the look call alone, after the first call has read and cached the table. Median of the rounds.
// Then the largest difference of 8-bit values between the two graded pictures.
#include "Tessary/editlab/looks/LooksPictureOps.h"
#include "bench/editlab/FFmpegReference.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <cmath>
#include <cstdio>

using namespace tessary;
using namespace tessary::editlab;

namespace {

// The size is used for the picture, the table and the comparison, but the report's heading spells
// out 33^3 itself, so a new cube size needs a change there too.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kCubeSize = 33;

// Colours change from left to right and darken downwards to about a tenth of their brightness
// (alpha 230 of 255), so the table is read at many different places. The nine translucent white
// stripes, about 213 pixels apart, add hard edges.
QImage picture()
{
    QImage image(QSize(kWidth, kHeight), QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient across(0, 0, kWidth, 0);
    across.setColorAt(0, QColor(10, 40, 200));
    across.setColorAt(0.5, QColor(230, 200, 30));
    across.setColorAt(1, QColor(250, 20, 90));
    painter.fillRect(image.rect(), across);
    QLinearGradient down(0, 0, 0, kHeight);
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, QColor(0, 0, 0, 230));
    painter.fillRect(image.rect(), down);
    for (int k = 0; k < 9; ++k)
        painter.fillRect(QRect(k * kWidth / 9, 0, 6, kHeight), QColor(255, 255, 255, 180));
    return image;
}

// A film-like grade: warm highlights, teal shadows, a soft S curve; red varying fastest.
QByteArray filmCube()
{
    QByteArray text = "TITLE \"bench film\"\nLUT_3D_SIZE " + QByteArray::number(kCubeSize) + "\n";
    for (int b = 0; b < kCubeSize; ++b)
        for (int g = 0; g < kCubeSize; ++g)
            for (int r = 0; r < kCubeSize; ++r) {
                // Grid position to colour value: step 16 of 0 to 32 is 0.5.
                const double c[3] = {double(r) / (kCubeSize - 1), double(g) / (kCubeSize - 1),
                                     double(b) / (kCubeSize - 1)};
                const double l = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
                double out[3];
                for (int k = 0; k < 3; ++k) {
                    // The S curve takes off 0.075 * sin(2πc): 0.25 falls to 0.175 and 0.75 rises
                    // to 0.825, while 0, 0.5 and 1 stay where they are.
                    const double s = c[k] + 0.15 * std::sin(2 * M_PI * c[k]) * -0.5;
                    out[k] = s;
                }
                // The tint follows the brightness l. Black gets 0.06 of blue; white gets 0.06 more
                // red and loses 0.04 of blue. White's red would reach 1.06, which is why the
                // values are clamped afterwards.
                out[0] += 0.06 * l;
                out[2] += 0.06 * (1 - l) - 0.04 * l;
                for (double &v : out)
                    v = std::clamp(v, 0.0, 1.0);
                text += QByteArray::number(out[0], 'f', 6) + ' ' + QByteArray::number(out[1], 'f', 6) + ' '
                      + QByteArray::number(out[2], 'f', 6) + '\n';
            }
    return text;
}

// The filter loops the one decoded picture for ever, so reading the file costs the same for any
// number of frames, and setpts=N gives each copy its own time. The list stops before the output:
// callers must add -frames:v, which ends the run.
QStringList ffmpegArguments(const QString &input, const QString &cube)
{
    return {QStringLiteral("-filter_threads"), QString::number(QThread::idealThreadCount()), QStringLiteral("-i"),
            input, QStringLiteral("-vf"),
            QStringLiteral("format=rgb24,loop=loop=-1:size=1:start=0,settb=1/30,setpts=N,lut3d=file=%1:interp=trilinear")
                .arg(cube)};
}

double ffmpegSeconds(const QString &input, const QString &cube, int frames)
{
    QElapsedTimer timer;
    timer.start();
    if (!bench::runFFmpeg(ffmpegArguments(input, cube) + QStringList{QStringLiteral("-frames:v"),
                                                                     QString::number(frames), QStringLiteral("-f"),
                                                                     QStringLiteral("null"), QStringLiteral("-")})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is made, so this must come first.
    // The benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int frames = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;

    const QDir temp(QDir::tempPath());
    const QString input = temp.filePath(QStringLiteral("tessary-bench-lut.png"));
    const QString cube = temp.filePath(QStringLiteral("tessary-bench-lut.cube"));
    const QString graded = temp.filePath(QStringLiteral("tessary-bench-lut.rgb"));
    const QImage source = picture();
    // PNG loses nothing, so ffmpeg starts from the same 8-bit values as our own grading.
    source.save(input);
    {
        // The inner scope closes the file, which puts the whole table on disk before ffmpeg or the
        // look reads it.
        QFile file(cube);
        if (!file.open(QIODevice::WriteOnly) || file.write(filmCube()) < 0)
            return 1;
    }

    std::vector<double> theirs;
    for (int round = 0; round < rounds; ++round) {
        // With 60 frames, runs of 241 frames and of 1 are subtracted, and the rest is the time of
        // 240 frames.
        const int drawn = 4 * frames;
        theirs.push_back((ffmpegSeconds(input, cube, drawn + 1) - ffmpegSeconds(input, cube, 1)) / drawn);
    }

    const LooksPictureOps ops;
    EditRecipe::Look look;
    look.lut = cube;
    WorkImage image = workImageOf(source);
    // Grades the picture in place and loads the table. The result is kept as ours before the
    // timing loop, because that loop grades the same picture again and again, and only a single
    // pass can be compared with ffmpeg's.
    ops.look(image, look, QString());
    const QImage ours = imageOf(image, image.extent).convertToFormat(QImage::Format_RGB888);
    std::vector<double> perFrame;
    float checksum = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; n < frames; ++n) {
            ops.look(image, look, QString());
            // Reads a result from every call, and the sum is printed at the end, so the graded
            // values are really used. The remainder keeps the index inside the picture.
            checksum += image.pixels[std::size_t(n * 4099) % image.pixels.size()];
        }
        perFrame.push_back(double(timer.nsecsElapsed()) / 1e6 / frames);
    }

    // ffmpeg's graded picture, as raw 8-bit RGB.
    if (!bench::runFFmpeg(ffmpegArguments(input, cube)
                          + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                        QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                        graded})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    QFile reference(graded);
    if (!reference.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = reference.readAll();
    int worst = 0;
    qint64 differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        const uchar *line = ours.constScanLine(y);
        for (int x = 0; x < kWidth * 3; ++x) {
            // The raw file has its rows packed end to end, 5760 bytes each, while a QImage row is
            // reached through its scan line, as rows may be padded.
            const qsizetype at = qsizetype(y) * kWidth * 3 + x;
            if (at >= bytes.size())
                break;
            // char may be signed, and a byte of 200 would then read as -56; the cast to uchar
            // prevents that.
            const int difference = std::abs(int(line[x]) - int(uchar(bytes[at])));
            worst = std::max(worst, difference);
            differing += difference > 0 ? 1 : 0;
        }
    }

    const double oursMs = bench::median(perFrame);
    // ffmpeg's times are in seconds per frame and ours already in milliseconds, hence the factor
    // here only.
    const double theirsMs = bench::median(theirs) * 1000;
    std::printf("33^3 LUT at %dx%d, %d frames, %d rounds, %d threads (median ms per frame)\n", kWidth, kHeight, frames,
                rounds, QThread::idealThreadCount());
    std::printf("  ours %.2f ms, ffmpeg lut3d trilinear %.2f ms, ratio %.2f (target <= 1.20)\n", oursMs, theirsMs,
                oursMs / theirsMs);
    std::printf("  largest 8-bit difference %d (target <= 1), %lld of %d values differ, checksum %.3f\n", worst,
                differing, kWidth * kHeight * 3, double(checksum));
    return 0;
}
