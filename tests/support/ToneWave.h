#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <numbers>

namespace tessary::test {

// A plain 16-bit mono PCM WAV of `seconds` of a 440 Hz tone at half of full scale, at `rate` samples a second: a
// sound the file gate takes (it hears something in it).
inline QByteArray toneWave(int seconds, quint32 rate = 8000)
{
    const auto little = [](quint32 value, int bytes) {
        QByteArray out;
        for (int index = 0; index < bytes; ++index)
            out.append(char((value >> (8 * index)) & 0xFF));
        return out;
    };
    QByteArray samples;
    const quint32 count = rate * quint32(seconds);
    samples.reserve(qsizetype(count) * 2);
    for (quint32 index = 0; index < count; ++index) {
        const auto sample = qint16(std::lround(16383.0 * std::sin(2.0 * std::numbers::pi * 440.0 * index / rate)));
        samples.append(little(quint16(sample), 2));
    }
    return QByteArray("RIFF") + little(36 + quint32(samples.size()), 4) + QByteArray("WAVEfmt ") + little(16, 4)
        + little(1, 2) + little(1, 2) + little(rate, 4) + little(rate * 2, 4) + little(2, 2) + little(16, 2)
        + QByteArray("data") + little(quint32(samples.size()), 4) + samples;
}

} // namespace tessary::test
