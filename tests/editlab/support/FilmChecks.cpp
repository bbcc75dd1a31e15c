/*
 * Reads a media file back through ffprobe, run as a child process, and through libebur128. Both
 * probe functions go through one helper that runs ffprobe, parses its JSON and fails the current
 * test when the run fails. The two meters each decode the whole file anew with AudioReader, and
 * nothing is kept between calls.
 */
#include "tests/editlab/support/FilmChecks.h"

#include "Tessary/editlab/media/AudioReader.h"

#include <ebur128.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessary::testmedia {

namespace {

// ffprobe's JSON reading of `path` with these options; empty (and the test failed) when it cannot read it.
QJsonObject ffprobe(QStringList options, const QString &path)
{
    QProcess process;
    options = QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"), QStringLiteral("json")}
        + options;
    options << path;
    process.start(QStringLiteral("ffprobe"), options);
    // The wait also returns false when ffprobe could not be started, so a missing program is
    // reported here as well.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed on " << path.toStdString();
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

QJsonObject pictureStreamOf(const QString &path)
{
    // Counting frames decodes the whole picture stream, so this takes longer than probeOf on a
    // long film.
    const QJsonArray streams = ffprobe({QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
                                           QStringLiteral("v:0"), QStringLiteral("-show_streams")},
                                       path)
                                   .value(QStringLiteral("streams"))
                                   .toArray();
    return streams.isEmpty() ? QJsonObject() : streams[0].toObject();
}

QJsonObject probeOf(const QString &path)
{
    return ffprobe({QStringLiteral("-show_streams"), QStringLiteral("-show_format")}, path);
}

double oracleLoudness(const QString &path)
{
    AudioReader reader(path, 0);
    // Channels and rate are fixed to what the reader delivers. Its samples are interleaved, hence
    // the division by 2 below: 9600 floats are 4800 frames.
    ebur128_state *state = ebur128_init(2, 48000, EBUR128_MODE_I);
    std::vector<float> buffer;
    while (reader.read(buffer))
        ebur128_add_frames_float(state, buffer.data(), buffer.size() / 2);
    double loudness = 0;
    ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    return loudness;
}

double oracleTruePeakDB(const QString &path)
{
    AudioReader reader(path, 0);
    ebur128_state *state = ebur128_init(2, 48000, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> buffer;
    while (reader.read(buffer))
        ebur128_add_frames_float(state, buffer.data(), buffer.size() / 2);
    double peak = 0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double value = 0;
        ebur128_true_peak(state, channel, &value);
        peak = std::max(peak, value);
    }
    ebur128_destroy(&state);
    // A linear peak of 1.0 gives 0 dB and 0.5 about -6.02; silence gives minus infinity without
    // taking the logarithm of 0.
    return peak > 0 ? 20 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

} // namespace tessary::testmedia
