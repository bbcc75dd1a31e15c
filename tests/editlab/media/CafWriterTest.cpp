// The spoken-title file format: 16-bit little-endian PCM in a CAF file that the program's own reader reads back.

#include "Tessary/editlab/media/AudioReader.h"
#include "Tessary/editlab/media/CafWriter.h"
#include "Tessary/editlab/recipe/EditLabError.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tessary {
namespace {

std::vector<qint16> pcmSine(double frequency, double amplitude, int rate, int frames)
{
    std::vector<qint16> samples(std::size_t(frames), 0);
    // Scaling by 32767, not 32768, keeps an amplitude of 1 inside qint16 on both sides; amplitudes
    // above 1 would not fit.
    for (int index = 0; index < frames; ++index)
        samples[std::size_t(index)] = qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * index / rate)));
    return samples;
}

std::vector<float> readSpokenSound(const QString &path)
{
    AudioReader reader(path, 2);
    std::vector<float> all;
    std::vector<float> buffer;
    while (reader.read(buffer))
        all.insert(all.end(), buffer.begin(), buffer.end());
    return all;
}

QByteArray cafFileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, which the size check in the caller
    // catches before any byte is addressed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CafWriter, WritesLittleEndianPcmThatTheReaderReadsBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("title.caf"));
    {
        // A longer earlier file is replaced, not written over.
        QFile earlier(path);
        // The inner scope closes this file, so all 400,000 bytes are on disk before the writer
        // opens the same path.
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(QByteArray(400'000, 'x'));
    }
    const std::vector<qint16> samples = pcmSine(441, 0.5, 22050, 22050);
    CafWriter writer(path, 22050, 1);
    // Two unequal writes, 10,000 and 12,050 samples, must join without a gap and add up in the
    // frame count.
    writer.write(samples.data(), 10'000);
    writer.write(samples.data() + 10'000, samples.size() - 10'000);
    EXPECT_EQ(writer.frames(), 22050);
    // The bytes are read while the writer is still in scope, so the file has to be complete after
    // finish and not only after destruction.
    writer.finish();

    const QByteArray bytes = cafFileBytes(path);
    // 8 bytes of file header, 12 of chunk header and 32 of description: the raw pointer reads
    // below go up to byte 52, hence an assertion that stops the test.
    ASSERT_GE(bytes.size(), 8 + 12 + 32);
    // The sound takes 22050 · 2 = 44,100 bytes; leftovers of the earlier file would push the size
    // to 400,000.
    EXPECT_LT(bytes.size(), 60'000);
    EXPECT_EQ(bytes.left(4), QByteArray("caff"));
    // The description chunk, big-endian: rate, 'lpcm', little-endian integer flags, 2 bytes a packet, 1 frame a
    // packet, 1 channel, 16 bits.
    const char *description = bytes.constData() + 8;
    EXPECT_EQ(QByteArray(description, 4), QByteArray("desc"));
    // The rate is a 64-bit float stored big-endian. Its bytes are swapped as an integer and then
    // copied as bits, since a cast would convert the number instead of reinterpreting it.
    const quint64 rateBits = qFromBigEndian<quint64>(description + 12);
    double rate = 0;
    std::memcpy(&rate, &rateBits, sizeof rate);
    EXPECT_EQ(rate, 22050.0);
    EXPECT_EQ(QByteArray(description + 20, 4), QByteArray("lpcm"));
    EXPECT_EQ(qFromBigEndian<quint32>(description + 24), 2u);
    EXPECT_EQ(qFromBigEndian<quint32>(description + 28), 2u);
    EXPECT_EQ(qFromBigEndian<quint32>(description + 32), 1u);
    EXPECT_EQ(qFromBigEndian<quint32>(description + 36), 1u);
    EXPECT_EQ(qFromBigEndian<quint32>(description + 40), 16u);

    // One second of the tone at the reader's 48 kHz.
    const std::vector<float> read = readSpokenSound(path);
    // 22050 frames become 48,000; the 64 frames of slack are for the resampler's edges.
    EXPECT_NEAR(double(read.size()) / 2, 48'000, 64);
    float peak = 0;
    for (const float value : read)
        peak = std::max(peak, std::abs(value));
    EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST(CafWriter, AFileThatCannotBeMadeSaysSoAndAnUnfinishedOneKeepsItsSound)
{
    QTemporaryDir folder;
    try {
        CafWriter writer(folder.filePath(QStringLiteral("missing/title.caf")), 22050, 1);
        ADD_FAILURE() << "a file in a missing folder was made";
    } catch (const EditLabError &error) {
        EXPECT_EQ(error.errorCase(), EditLabError::Case::exportError);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The file could not be written: ")))
            << error.message().toStdString();
    }
    // A rate of 0 is refused by the constructor already, before a sample is written.
    EXPECT_THROW(CafWriter(folder.filePath(QStringLiteral("zero.caf")), 0, 1), EditLabError);

    const QString path = folder.filePath(QStringLiteral("partial.caf"));
    {
        const std::vector<qint16> samples = pcmSine(441, 0.5, 22050, 11025);
        CafWriter writer(path, 22050, 1);
        // The writer goes out of scope without finish. Its 11025 frames are half a second, so
        // 24,000 frames must still come back.
        writer.write(samples.data(), samples.size());
    }
    EXPECT_NEAR(double(readSpokenSound(path).size()) / 2, 24'000, 64);
}

} // namespace
} // namespace tessary
