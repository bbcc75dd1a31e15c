#pragma once

// Pictures of every kind a person may choose, whole and cut short: written by the machine's tools (ffmpeg) or by
// Qt's own writers, and cut as a download or a copy that stopped (head -c). Each helper fails the test (and gives an
// empty path) when its tool is missing or refuses.
#include "tests/support/DamagedMediaFiles.h"
#include "tests/support/RefusedPictureFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessary::test {

// A still of ffmpeg's test pattern of `size` written by ffmpeg into `folder` as `name`, in the kind its extension
// names (png, jpg, gif, bmp, tiff, webp, ppm, ...); `arguments` go before the file (a pixel format, a compression);
// `source` is another of ffmpeg's sources of pictures ("color=red:size=160x90").
// Its path, or empty.
inline QString toolPicture(const QString &folder, const QString &name, const QStringList &arguments = {},
    const QString &size = QStringLiteral("160x120"), const QString &source = {})
{
    const QString path = QDir(folder).filePath(name);
    QStringList all{QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        source.isEmpty() ? QStringLiteral("testsrc=size=%1:rate=1").arg(size) : source, QStringLiteral("-frames:v"),
        QStringLiteral("1")};
    all += arguments;
    all.append(path);
    return ranTool(QStringLiteral("ffmpeg"), all) ? path : QString();
}

// The first `kept` bytes of the file at `whole`, written by head -c into `folder` as `name`. Its path, or empty.
inline QString headOf(const QString &whole, const QString &folder, const QString &name, qint64 kept)
{
    const QString path = QDir(folder).filePath(name);
    QProcess head;
    head.setStandardOutputFile(path);
    head.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(kept), whole});
    if (!head.waitForFinished(60'000) || head.exitStatus() != QProcess::NormalExit || head.exitCode() != 0) {
        ADD_FAILURE() << "head -c " << kept << " " << whole.toStdString() << ": " << head.readAllStandardError().toStdString();
        return {};
    }
    return path;
}

// The file at `whole` without its last `dropped` bytes, written into `folder` as `name`. Its path, or empty.
inline QString withoutLast(const QString &whole, const QString &folder, const QString &name, qint64 dropped)
{
    return headOf(whole, folder, name, QFileInfo(whole).size() - dropped);
}

// A JPEG of ffmpeg's test pattern of 1100 × 825 written by ffmpeg, with its end marker in place, damaged as `damage`
// says: `huffman`, its first Huffman table given more codes of length 1 than can exist (three codes moved there from a
// longer length, so the table's length and every byte after it stay as they were); `zeroed`, the middle half of the
// file zeroed, as a damaged download leaves it. Written into `folder` as `name`; its path, or empty.
enum class JpegDamage { huffman, zeroed };
inline QString damagedJpeg(const QString &folder, const QString &name, JpegDamage damage)
{
    const QString made = toolPicture(folder, QStringLiteral("undamaged-") + name, {}, QStringLiteral("1100x825"));
    QFile file(made);
    if (made.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(made);
    if (damage == JpegDamage::zeroed) {
        const qsizetype quarter = bytes.size() / 4;
        bytes.replace(quarter, 2 * quarter, QByteArray(2 * quarter, '\0'));
    } else {
        // After the marker, its length and the table's class and number: the counts of codes of each length.
        const qsizetype table = bytes.indexOf(QByteArray("\xff\xc4", 2));
        if (table < 0)
            return {};
        const qsizetype counts = table + 5;
        qsizetype from = counts + 1;
        while (from < counts + 16 && quint8(bytes[from]) < 3)
            ++from;
        if (from == counts + 16)
            return {};
        bytes[from] = char(quint8(bytes[from]) - 3);
        bytes[counts] = char(quint8(bytes[counts]) + 3);
    }
    if (!bytes.endsWith(QByteArray("\xff\xd9", 2)))
        return {};
    const QString path = QDir(folder).filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// A whole big TIFF (the 64-bit form: its signature "II+", 8-byte offsets) of `width` × `height` grey pixels of noise in
// one uncompressed strip, little-endian, its directory before its pixels.
inline QByteArray wholeBigTiff(int width, int height)
{
    const auto append = [](QByteArray &out, quint64 value, int bytes) {
        for (int index = 0; index < bytes; ++index)
            out.append(char((value >> (8 * index)) & 0xff));
    };
    struct Entry {
        quint16 tag;
        quint16 type; // 3: 16 bits, 4: 32 bits, 16: 64 bits
        quint64 value;
    };
    const quint64 pixels = quint64(width) * quint64(height);
    std::vector<Entry> entries{{256, 4, quint64(width)}, {257, 4, quint64(height)}, {258, 3, 8}, {259, 3, 1},
        {262, 3, 1}, {273, 16, 0}, {277, 3, 1}, {278, 4, quint64(height)}, {279, 16, pixels}};
    const quint64 pixelsAt = 16 + 8 + 20 * entries.size() + 8;
    QByteArray tiff("II+\0", 4);
    append(tiff, 8, 2);
    append(tiff, 0, 2);
    append(tiff, 16, 8);
    append(tiff, entries.size(), 8);
    for (Entry entry : entries) {
        if (entry.tag == 273)
            entry.value = pixelsAt;
        append(tiff, entry.tag, 2);
        append(tiff, entry.type, 2);
        append(tiff, 1, 8);
        append(tiff, entry.value, 8);
    }
    append(tiff, 0, 8); // no next directory
    const QImage noise = noiseImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            tiff.append(char(qGray(noise.pixel(x, y))));
    }
    return tiff;
}

// An uncompressed TIFF of noise of `width` × `height`, little-endian, with its directory before its pixels (as
// scanners and many cameras write them): in colour, in strips of 8 rows, or with `tiled` in grey, in tiles of 16 × 16
// (Qt's reader does not read tiles of three channels). Cut anywhere after its first few hundred bytes,
// its directory is whole and its pixels are not.
inline QByteArray directoryFirstTiff(int width, int height, bool tiled)
{
    const auto append = [](QByteArray &out, quint32 value, int bytes) {
        for (int index = 0; index < bytes; ++index)
            out.append(char((value >> (8 * index)) & 0xff));
    };
    constexpr int kRowsPerStrip = 8;
    constexpr int kTile = 16;
    const int across = tiled ? (width + kTile - 1) / kTile : 1;
    const int down = tiled ? (height + kTile - 1) / kTile : (height + kRowsPerStrip - 1) / kRowsPerStrip;
    const int pieces = across * down;
    struct Entry {
        quint16 tag;
        quint16 type; // 3: 16 bits, 4: 32 bits
        quint32 count;
        quint32 value; // or where the values lie
    };
    const int samples = tiled ? 1 : 3;
    std::vector<Entry> entries{{256, 4, 1, quint32(width)}, {257, 4, 1, quint32(height)},
        {258, 3, quint32(samples), tiled ? 8u : 0u}, {259, 3, 1, 1}, {262, 3, 1, tiled ? 1u : 2u}};
    if (!tiled)
        entries.push_back({273, 4, quint32(pieces), 0});
    entries.push_back({277, 3, 1, quint32(samples)});
    if (!tiled)
        entries.insert(entries.end(), {{278, 4, 1, kRowsPerStrip}, {279, 4, quint32(pieces), 0}});
    entries.push_back({284, 3, 1, 1});
    if (tiled) {
        entries.insert(entries.end(), {{322, 3, 1, kTile}, {323, 3, 1, kTile}, {324, 4, quint32(pieces), 0},
            {325, 4, quint32(pieces), 0}});
    }
    // After the header and the directory: the bits of each sample, where each piece starts, how long each is, then
    // the pieces.
    const quint32 directoryEnd = 8 + 2 + 12 * quint32(entries.size()) + 4;
    const quint32 bitsAt = directoryEnd;
    const quint32 offsetsAt = bitsAt + 8;
    const quint32 countsAt = offsetsAt + 4 * quint32(pieces);
    const quint32 pixelsAt = countsAt + 4 * quint32(pieces);
    const QImage noise = noiseImage(tiled ? across * kTile : width, tiled ? down * kTile : height);
    std::vector<QByteArray> data;
    for (int piece = 0; piece < pieces; ++piece) {
        QByteArray bytes;
        const int left = tiled ? (piece % across) * kTile : 0;
        const int top = tiled ? (piece / across) * kTile : piece * kRowsPerStrip;
        const int columns = tiled ? kTile : width;
        const int rows = tiled ? kTile : std::min(kRowsPerStrip, height - top);
        for (int y = top; y < top + rows; ++y) {
            for (int x = left; x < left + columns; ++x) {
                const QRgb pixel = noise.pixel(x, y);
                if (tiled)
                    bytes.append(char(qGray(pixel)));
                else
                    bytes.append(char(qRed(pixel))).append(char(qGreen(pixel))).append(char(qBlue(pixel)));
            }
        }
        data.push_back(bytes);
    }
    QByteArray tiff("II*\0", 4);
    append(tiff, 8, 4);
    append(tiff, quint32(entries.size()), 2);
    for (Entry entry : entries) {
        if (entry.tag == 258 && samples > 1)
            entry.value = bitsAt;
        else if ((entry.tag == 273 || entry.tag == 324) && pieces > 1)
            entry.value = offsetsAt;
        else if ((entry.tag == 279 || entry.tag == 325) && pieces > 1)
            entry.value = countsAt;
        else if (entry.tag == 273 || entry.tag == 324)
            entry.value = pixelsAt;
        else if (entry.tag == 279 || entry.tag == 325)
            entry.value = quint32(data.front().size());
        append(tiff, entry.tag, 2);
        append(tiff, entry.type, 2);
        append(tiff, entry.count, 4);
        append(tiff, entry.value, 4);
    }
    append(tiff, 0, 4); // no next directory
    for (int index = 0; index < 3; ++index)
        append(tiff, 8, 2);
    append(tiff, 0, 2);
    quint32 at = pixelsAt;
    for (const QByteArray &bytes : data) {
        append(tiff, at, 4);
        at += quint32(bytes.size());
    }
    for (const QByteArray &bytes : data)
        append(tiff, quint32(bytes.size()), 4);
    for (const QByteArray &bytes : data)
        tiff.append(bytes);
    return tiff;
}

} // namespace tessary::test
