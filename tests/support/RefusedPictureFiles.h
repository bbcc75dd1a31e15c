#pragma once

// Files chosen to be sent as pictures that are none, too large to use or cut short, each with the sentence that
// refuses it:
// for the composers and the upload, which must turn them away before a byte of them goes anywhere.
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QStringLiteral>

#include <vector>

namespace tessary::test {

// A PNG whose header claims `width` × `height` and holds no pixels (its chunks' checksums are right, so a decoder
// reads the size).
inline QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    const auto bigEndian = [](quint32 value) -> QByteArray {
        QByteArray bytes(4, '\0');
        for (int index = 0; index < 4; ++index)
            bytes[index] = char((value >> (24 - 8 * index)) & 0xFF);
        return bytes;
    };
    const auto crc32 = [](const QByteArray &bytes) -> quint32 {
        quint32 crc = 0xFFFFFFFFu;
        for (const char each : bytes) {
            crc ^= quint8(each);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) -> QByteArray {
        return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    // Eight bits a channel, RGB, no interlacing; an empty picture data chunk, where a reader stops reading the header.
    return QByteArray(QByteArray("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray("\x08\x02\x00\x00\x00", 5))
        + chunk("IDAT", QByteArray()) + chunk("IEND", QByteArray()));
}

// A file of `bytes` written as `name` into `folder`; its path.
inline QString writtenTestFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// 42 bytes of plain text: what a person may give under a picture's name ("photo.png").
inline QByteArray textNamedAsPicture()
{
    return QByteArray("This is a text file, not a picture at all\n");
}

// Pixels of noise of `width` × `height`: a picture that stays large once compressed, in any format (a real photo's
// share of its file).
inline QImage noiseImage(int width, int height)
{
    QImage noise(width, height, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    return noise;
}

// noiseImage encoded in `format` ("PNG", "JPEG") by Qt's writers; `progressive` for a JPEG written in several scans.
inline QByteArray noisePicture(int width, int height, const char *format, bool progressive = false)
{
    const QImage noise = noiseImage(width, height);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(noise);
    return buffer.data();
}

// The first 2 KB of a picture of noise in `format`: its header says a whole picture, its data stops (a download or
// copy that did not end).
inline QByteArray cutPicture(const char *format)
{
    return noisePicture(96, 96, format).left(2048);
}

struct RefusedPictureFile {
    QString name;
    QString path;
    QString sentence;
};

// Writes the files into `folder`: a short text named as a PNG, a short text that starts as a PNG, an empty PNG, a PNG claiming 100000 × 100000, one
// claiming a side wider than the program decodes, one whose pixels pass the decoder's allocation, a PNG and a JPEG
// cut after their first 2 KB, a folder named as a picture.
inline std::vector<RefusedPictureFile> writeRefusedPictureFiles(const QString &folder)
{
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    };
    std::vector<RefusedPictureFile> files;
    files.push_back({QStringLiteral("text.png"), write(QStringLiteral("text.png"), QByteArray("just some text")),
        QStringLiteral("text.png is not a picture")});
    // Fourteen bytes that start as a PNG does, and go on as text.
    files.push_back({QStringLiteral("lookalike.png"),
        write(QStringLiteral("lookalike.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("words!")),
        QStringLiteral("lookalike.png is not a picture")});
    files.push_back({QStringLiteral("empty.png"), write(QStringLiteral("empty.png"), QByteArray()),
        QStringLiteral("empty.png could not be read: the file is empty")});
    files.push_back({QStringLiteral("oversized.png"), write(QStringLiteral("oversized.png"), pngHeaderClaiming(100000, 100000)),
        QStringLiteral("oversized.png is too large to use (100000 × 100000)")});
    files.push_back({QStringLiteral("banner.png"), write(QStringLiteral("banner.png"), pngHeaderClaiming(20000, 10)),
        QStringLiteral("banner.png is too large to use (20000 × 10)")});
    files.push_back({QStringLiteral("poster.png"), write(QStringLiteral("poster.png"), pngHeaderClaiming(12000, 12000)),
        QStringLiteral("poster.png is too large to use (12000 × 12000)")});
    files.push_back({QStringLiteral("cut.png"), write(QStringLiteral("cut.png"), cutPicture("PNG")),
        QStringLiteral("cut.png is cut short")});
    files.push_back({QStringLiteral("cut.jpg"), write(QStringLiteral("cut.jpg"), cutPicture("JPEG")),
        QStringLiteral("cut.jpg is cut short")});
    QDir(folder).mkdir(QStringLiteral("album.png"));
    files.push_back({QStringLiteral("album.png"), QDir(folder).filePath(QStringLiteral("album.png")),
        QStringLiteral("album.png is not a regular file")});
    return files;
}

} // namespace tessary::test
