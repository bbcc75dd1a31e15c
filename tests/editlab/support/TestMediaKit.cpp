/*
 * Makes small clips, sounds and pictures on demand and keeps them in a folder fixed at build time.
 * Each maker derives a file name from a hash of its inputs, returns the file if it is there, and
 * otherwise writes it under a per-process name and renames it; an empty path means failure. Clips
 * and tones are ffmpeg argument lists handed to makeMedia, while pictures go through Qt's writer
 * or heif-enc. The grey pattern drawn into clips and the arithmetic in frameIndexOf are two halves
 * of one code and must change together.
 */
#include "tests/editlab/support/TestMediaKit.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace tessary::testmedia {

namespace {

QString cacheFolder()
{
    const QString folder = QStringLiteral(TESSARY_TEST_MEDIA_CACHE);
    QDir().mkpath(folder);
    return folder;
}

QString cachePath(const QByteArray &key, const QString &suffix)
{
    // The first 20 hex digits, 80 bits, serve as the name. A changed key gives a new name, and the
    // file made under the old one stays in the folder.
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(20);
    return cacheFolder() + QLatin1Char('/') + QString::fromLatin1(digest) + QLatin1Char('.') + suffix;
}

// Written under a private name, then renamed: test executables running side by side never see half a file.
QString temporaryName(const QString &path, const QString &suffix)
{
    // The suffix is repeated at the end because ffmpeg picks the container by extension: x.mp4
    // becomes x.mp4.part-123.mp4.
    return path + QStringLiteral(".part-%1.").arg(::getpid()) + suffix;
}

// Numbers become text the same way whatever the locale, so equal values give the same command and
// the same cached file: 2.0 is "2", 0.1 is "0.1".
QString number(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

QString makeMedia(const QStringList &arguments, const QString &suffix)
{
    // The newline between arguments keeps "a", "bc" apart from "ab", "c". An input file counts by
    // its path, not its content.
    const QString path = cachePath(arguments.join(QLatin1Char('\n')).toUtf8(), suffix);
    if (QFile::exists(path))
        return path;
    // Looked up only after the cache has missed, so a clip already stored needs no ffmpeg.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        ADD_FAILURE() << "ffmpeg is not installed (scripts/packages.txt lists it)";
        return {};
    }
    const QString partial = temporaryName(path, suffix);
    QProcess process;
    // -nostdin keeps ffmpeg from reading the test's input, and -y lets it replace a partial file
    // left by an earlier process with the same id.
    QStringList all{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
                    QStringLiteral("error")};
    all << arguments << partial;
    process.start(ffmpeg, all);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << all.join(QLatin1Char(' ')).toStdString() << "\n"
                      << process.readAllStandardError().toStdString();
        QFile::remove(partial);
        return {};
    }
    // QFile::rename does not replace an existing file. If another process stores the same clip in
    // between, the rename fails but the file is there, which counts as success.
    QFile::remove(path);
    if (!QFile::rename(partial, path) && !QFile::exists(path)) {
        ADD_FAILURE() << "could not store " << path.toStdString();
        return {};
    }
    // Does nothing after a successful rename; otherwise it clears our copy when another process
    // was first.
    QFile::remove(partial);
    return path;
}

QString codedFrames(int fps, double seconds, bool withSound, int keyInterval, const QString &suffix)
{
    // Frame 40 gets 16 + 6·4 = 40 in the top half and 16 + 6·1 = 22 in the bottom. The top never
    // passes 226; the bottom stays within the limited range's 235 up to frame 1331.
    QStringList arguments{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=black:s=64x36:r=%1:d=%2,format=yuv420p,"
                       "geq=lum='if(lt(Y,H/2),16+6*mod(N,36),16+6*floor(N/36))':cb=128:cr=128")
            .arg(fps)
            .arg(number(seconds))};
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(number(seconds));
    // Quantiser 0 is lossless in x264, so the grey levels survive the encoding. Equal longest and
    // shortest key frame gaps, with scene cut detection off, put key frames at exactly the asked
    // interval.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-qp") << QStringLiteral("0") << QStringLiteral("-g")
              << QString::number(keyInterval) << QStringLiteral("-keyint_min") << QString::number(keyInterval)
              << QStringLiteral("-sc_threshold") << QStringLiteral("0") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p");
    if (withSound)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac");
    return makeMedia(arguments, suffix);
}

QString cutShort(int fps, double seconds, double keptShare)
{
    QStringList arguments{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=black:s=64x36:r=%1:d=%2,format=yuv420p,"
                       "geq=lum='if(lt(Y,H/2),16+6*mod(N,36),16+6*floor(N/36))':cb=128:cr=128")
            .arg(fps)
            .arg(number(seconds)),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(number(seconds)),
        QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
        QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-g"), QStringLiteral("10"),
        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
        QStringLiteral("-movflags"), QStringLiteral("+faststart")};
    // The uncut clip is cached as a file of its own, so several shares of one clip are cut from a
    // single encoding. Faststart has put its index ahead of the media data, which is why the index
    // can outlive the cut.
    const QString whole = makeMedia(arguments, QStringLiteral("mp4"));
    if (whole.isEmpty())
        return {};
    // The share joins the key, so each share of the same clip has its own file.
    const QString path = cachePath((arguments.join(QLatin1Char('\n')) + QStringLiteral("\ncut ") + number(keptShare))
                                       .toUtf8(),
                                   QStringLiteral("mp4"));
    if (QFile::exists(path))
        return path;
    QFile source(whole);
    if (!source.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "could not read " << whole.toStdString();
        return {};
    }
    const QByteArray bytes = source.readAll();
    const QString partial = temporaryName(path, QStringLiteral("mp4"));
    QFile cut(partial);
    // The byte count is rounded down: half of 1001 bytes keeps 500.
    if (!cut.open(QIODevice::WriteOnly) || cut.write(bytes.left(qsizetype(double(bytes.size()) * keptShare))) < 0) {
        ADD_FAILURE() << "could not write " << partial.toStdString();
        return {};
    }
    // Flushes the bytes to disk before the file gets its final name.
    cut.close();
    if (!QFile::rename(partial, path) && !QFile::exists(path)) {
        ADD_FAILURE() << "could not store " << path.toStdString();
        return {};
    }
    QFile::remove(partial);
    return path;
}

QString codedFramesAs(QSize size, double seconds, const QStringList &encoding, const QString &filter,
                      const QString &suffix)
{
    QString graph = QStringLiteral("color=c=black:s=%1x%2:r=30:d=%3,format=yuv420p,"
                                   "geq=lum='if(lt(Y,H/2),16+6*mod(N,36),16+6*floor(N/36))':cb=128:cr=128")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(number(seconds));
    // The extra filter runs after the pattern is drawn, so one that alters the greys also alters
    // what frameIndexOf reads.
    if (!filter.isEmpty())
        graph += QLatin1Char(',') + filter;
    return makeMedia(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph} + encoding,
                     suffix);
}

// Meant as the `encoding` of codedFramesAs. The interval is given as both the longest and the
// shortest gap, so key frames fall regularly.
QStringList bt709Encoding(int keyInterval)
{
    return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
            QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-g"), QString::number(keyInterval),
            QStringLiteral("-keyint_min"), QString::number(keyInterval), QStringLiteral("-sc_threshold"),
            QStringLiteral("0"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-colorspace"),
            QStringLiteral("bt709"), QStringLiteral("-color_primaries"), QStringLiteral("bt709"),
            QStringLiteral("-color_trc"), QStringLiteral("bt709"), QStringLiteral("-color_range"), QStringLiteral("tv")};
}

// Undoes the pattern of codedFrames. For frame 40 the coded levels 40 and 22 show as greys of
// about 28 and 7, which go back to steps 4 and 1, and 4 + 36·1 = 40. One step is about 7 greys, so
// an error of up to 3 still rounds to the right frame.
int frameIndexOf(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    auto bandLevel = [&](int top, int bottom) {
        double total = 0;
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = grey.width() / 4; x < grey.width() * 3 / 4; ++x) {
                // Only the middle half of the width, and below only the middle of each band, is
                // averaged, which keeps blended edges out. In a 64 × 36 picture these are columns
                // 16 to 47, rows 4 to 12 and rows 22 to 30.
                total += grey.pixelColor(x, y).red();
                ++count;
            }
        // Full-range grey back to the coded limited-range level.
        const double level = 16.0 + (total / std::max(count, 1)) * 219.0 / 255.0;
        return int(std::lround((level - 16.0) / 6.0));
    };
    const int half = grey.height() / 2;
    return bandLevel(half / 4, half * 3 / 4) + 36 * bandLevel(half + half / 4, half + half * 3 / 4);
}

int saturatedPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // Parts of the area outside the picture are left out; an area wholly outside counts 0.
    const QRect inside = area.intersected(image.rect());
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor colour = image.pixelColor(x, y).toHsv();
            // Both limits are needed: a nearly black pixel such as (2, 0, 0) is fully saturated
            // but has almost no value, while white has full value and no saturation.
            if (colour.hsvSaturationF() >= 0.5 && colour.valueF() >= 0.5)
                ++count;
        }
    return count;
}

QString tone(double frequency, double amplitude, int sampleRate, int channels, double seconds, bool leftOnly,
             const QString &suffix)
{
    const QString wave = QStringLiteral("%1*sin(2*PI*%2*t)").arg(number(amplitude), number(frequency));
    QStringList expressions;
    // Stereo with leftOnly, 440 Hz and amplitude 0.5 gives "0.5*sin(2*PI*440*t)|0", one expression
    // per channel.
    for (int channel = 0; channel < channels; ++channel)
        expressions << (leftOnly && channel > 0 ? QStringLiteral("0") : wave);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3")
                              .arg(expressions.join(QLatin1Char('|')))
                              .arg(sampleRate)
                              .arg(number(seconds))};
    // Float samples keep an amplitude above 1 unclipped. For other suffixes ffmpeg picks the
    // container's default codec.
    if (suffix == QLatin1String("wav"))
        arguments << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le");
    return makeMedia(arguments, suffix);
}

QString rotated(const QString &clip, int degrees)
{
    // The clip's path is part of the cache key; as that name is itself a hash of how the clip was
    // made, another source clip gives another result.
    return makeMedia({QStringLiteral("-i"), clip, QStringLiteral("-c"), QStringLiteral("copy"),
                      QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(degrees)},
                     QStringLiteral("mp4"));
}

QString delayed(const QString &clip, double seconds)
{
    // Shifts the timestamps as they are written; the coded packets are copied as they are.
    return makeMedia({QStringLiteral("-i"), clip, QStringLiteral("-c"), QStringLiteral("copy"),
                      QStringLiteral("-output_ts_offset"), number(seconds)},
                     QStringLiteral("mkv"));
}

QString exifJPEG(const QImage &upright, QImageIOHandler::Transformation stored)
{
    // What is on disk is the upright picture turned back by the inverse of the orientation tag.
    QTransform inverse;
    // Only the three pure rotations are turned back; for any other value the matrix stays the
    // identity. A 40 × 20 picture with Rotate90 is stored as 20 × 40.
    if (stored == QImageIOHandler::TransformationRotate90)
        inverse.rotate(-90);
    else if (stored == QImageIOHandler::TransformationRotate270)
        inverse.rotate(90);
    else if (stored == QImageIOHandler::TransformationRotate180)
        inverse.rotate(180);
    const QImage onDisk = upright.transformed(inverse);
    // The orientation is in the key because different tags can go with the same pixels, as with a
    // plain colour turned by 180 degrees.
    QByteArray key = "exif-jpeg:" + QByteArray::number(int(stored)) + ":";
    key += QByteArray(reinterpret_cast<const char *>(onDisk.constBits()), int(onDisk.sizeInBytes()));
    const QString path = cachePath(key, QStringLiteral("jpg"));
    if (QFile::exists(path))
        return path;
    const QString partial = temporaryName(path, QStringLiteral("jpg"));
    QImageWriter writer(partial, "jpeg");
    writer.setQuality(95);
    // Only writes the orientation tag into the JPEG; the pixels were already turned above.
    writer.setTransformation(stored);
    if (!writer.write(onDisk)) {
        ADD_FAILURE() << "could not write " << partial.toStdString() << ": " << writer.errorString().toStdString();
        return {};
    }
    // If another process has stored this picture first, its file stays and the next line clears
    // ours.
    QFile::rename(partial, path);
    QFile::remove(partial);
    return path;
}

QString stillImage(const QImage &image, const QByteArray &format)
{
    // The format is in the key, and also serves as the file's suffix and the writer's choice of
    // encoder. The "still:" prefix keeps these keys apart from those of the other makers.
    QByteArray key = "still:" + format + ":";
    key += QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
    const QString suffix = QString::fromLatin1(format);
    const QString path = cachePath(key, suffix);
    if (QFile::exists(path))
        return path;
    const QString partial = temporaryName(path, suffix);
    QImageWriter writer(partial, format);
    if (!writer.write(image)) {
        ADD_FAILURE() << "could not write " << format.toStdString() << ": " << writer.errorString().toStdString();
        return {};
    }
    QFile::rename(partial, path);
    QFile::remove(partial);
    return path;
}

QString heicImage(const QImage &image)
{
    // PNG is lossless, so heif-enc's own encoding is the only step that loses detail.
    const QString png = stillImage(image, "png");
    if (png.isEmpty())
        return {};
    // The PNG's path stands for the picture here, since its name is a hash of the pixels.
    const QString path = cachePath("heic:" + png.toUtf8(), QStringLiteral("heic"));
    if (QFile::exists(path))
        return path;
    const QString encoder = QStandardPaths::findExecutable(QStringLiteral("heif-enc"));
    if (encoder.isEmpty()) {
        ADD_FAILURE() << "heif-enc is not installed (scripts/packages.txt lists libheif-examples)";
        return {};
    }
    const QString partial = temporaryName(path, QStringLiteral("heic"));
    QProcess process;
    process.start(encoder, {QStringLiteral("-q"), QStringLiteral("95"), png, QStringLiteral("-o"), partial});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "heif-enc failed: " << process.readAllStandardError().toStdString();
        QFile::remove(partial);
        return {};
    }
    QFile::rename(partial, path);
    QFile::remove(partial);
    return path;
}

} // namespace tessary::testmedia
