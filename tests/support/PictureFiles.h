#pragma once

#include <QByteArray>

namespace tessary::test {

inline quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims `width` × `height` but holds no pixel data at all; with `dataChunk`, an empty data chunk
// and the end chunk follow the header (the reader learns the size, then finds no pixels).
inline QByteArray pngHeaderOnly(quint32 width, quint32 height, bool dataChunk = false)
{
    QByteArray chunk("IHDR");
    const auto appendBigEndian = [](QByteArray &out, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((value >> shift) & 0xff));
    };
    appendBigEndian(chunk, width);
    appendBigEndian(chunk, height);
    chunk.append("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendBigEndian(png, 13);
    png.append(chunk);
    appendBigEndian(png, pngCrc(chunk));
    if (dataChunk) {
        for (const char *type : {"IDAT", "IEND"}) {
            appendBigEndian(png, 0);
            png.append(type, 4);
            appendBigEndian(png, pngCrc(QByteArray(type, 4)));
        }
    }
    return png;
}

} // namespace tessary::test
