/*
 * Checks a loudness meter for accuracy and then for speed. A table first compares it with ffmpeg's
 * ebur128 filter on short made-up signals; two benchmarks then feed the same ten minutes of noise,
 * in the same blocks, to it and to libebur128. Every signal is interleaved stereo float at 48 kHz,
 * and the generators, the ffmpeg arguments and the block sizes all rely on that.
 */
#include "Tessary/editlab/media/LoudnessMeter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace {

using tessary::LoudnessMeter;

// A 1 kHz tone with its own peak level per channel. Left is at 2 * frame and right at the next
// place, so 10 s makes 480000 frames and 960000 floats.
std::vector<float> sine(double seconds, double amplitudeLeft, double amplitudeRight)
{
    std::vector<float> samples(std::size_t(seconds * 48000) * 2);
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame) {
        const double wave = std::sin(2 * std::numbers::pi * 1000 * double(frame) / 48000);
        samples[2 * frame] = float(amplitudeLeft * wave);
        samples[2 * frame + 1] = float(amplitudeRight * wave);
    }
    return samples;
}

// The fixed seed gives the same samples on every run, so results can be compared between runs.
// Left and right are independent of each other.
std::vector<float> noise(double seconds)
{
    std::mt19937 generator(11);
    std::normal_distribution<float> white(0, 0.05f);
    std::vector<float> samples(std::size_t(seconds * 48000) * 2);
    for (float &sample : samples)
        sample = white(generator);
    return samples;
}

// The last integrated loudness ffmpeg's ebur128 filter reports in its frame metadata (its summary prints zeros in
// 5.1 with framelog=quiet).
std::optional<double> ffmpegLoudness(const std::vector<float> &samples)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QTemporaryDir folder;
    if (ffmpeg.isEmpty() || !folder.isValid())
        return std::nullopt;
    const QString raw = folder.filePath(QStringLiteral("signal.f32"));
    std::FILE *file = std::fopen(raw.toLocal8Bit().constData(), "wb");
    if (file == nullptr)
        return std::nullopt;
    // Written as the machine holds them, which matches f32le below only on a little-endian
    // machine.
    std::fwrite(samples.data(), sizeof(float), samples.size(), file);
    std::fclose(file);
    QProcess process;
    process.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("f32le"),
                           QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-ac"), QStringLiteral("2"),
                           QStringLiteral("-i"), raw, QStringLiteral("-af"),
                           QStringLiteral("ebur128=metadata=1,ametadata=print:key=lavfi.r128.I"),
                           QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    process.waitForFinished(120000);
    const QString output = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
    const QRegularExpression value(QStringLiteral("lavfi\\.r128\\.I=(-?[0-9.]+)"));
    // Each match is the loudness of the signal up to that point, so the last one covers the most.
    // Without a match the result stays empty and the table says "not measured".
    std::optional<double> last;
    for (auto match = value.globalMatch(output); match.hasNext();)
        last = match.next().captured(1).toDouble();
    return last;
}

void printAccuracyTable()
{
    // -23 dBFS as an amplitude is 10^(-23/20), about 0.071. Dividing by the square root of 10
    // takes off another 10 dB, about 0.022.
    const double minus23 = std::pow(10.0, -23.0 / 20);
    const std::pair<const char *, std::vector<float>> signalSet[] = {
        {"sine -23 dBFS", sine(10, minus23, minus23)},
        {"sine -33 dBFS", sine(10, minus23 / std::sqrt(10.0), minus23 / std::sqrt(10.0))},
        {"left only -23", sine(10, minus23, 0)},
        {"noise", noise(10)},
    };
    std::printf("%-16s %10s %10s %8s\n", "signal", "ours", "ffmpeg", "delta");
    for (const auto &[name, samples] : signalSet) {
        LoudnessMeter meter = tessary::kWeightingFilters(2);
        meter.add(samples);
        const std::optional<double> ours = meter.integratedLoudness();
        const std::optional<double> reference = ffmpegLoudness(samples);
        if (!ours || !reference) {
            std::printf("%-16s (not measured)\n", name);
            continue;
        }
        // A difference above 0.1 LU is only marked in the table; the program goes on and still
        // returns 0.
        std::printf("%-16s %10.3f %10.3f %8.3f%s\n", name, *ours, *reference, *ours - *reference,
                    std::fabs(*ours - *reference) <= 0.1 ? "" : "  over 0.1 LU");
    }
}

// Built once and shared by both benchmarks: 600 * 48000 * 2 = 57.6 million floats, about 230 MB.
const std::vector<float> &tenMinutes()
{
    static const std::vector<float> samples = noise(600);
    return samples;
}

// A new meter per iteration keeps earlier sound out of the result. Blocks are 4096 frames, 8192
// floats; the last holds the remaining 2048 floats, which std::min takes care of.
void OurMeter(benchmark::State &state)
{
    for (auto _ : state) {
        LoudnessMeter meter = tessary::kWeightingFilters(2);
        for (std::size_t at = 0; at < tenMinutes().size(); at += 2 * 4096)
            meter.add(tenMinutes().data() + at, std::min<std::size_t>(2 * 4096, tenMinutes().size() - at));
        benchmark::DoNotOptimize(meter.integratedLoudness());
    }
}
BENCHMARK(OurMeter)->Unit(benchmark::kMillisecond);

// The same work through libebur128, which counts frames where the other meter is given floats,
// hence the division by 2. Creating and destroying the state is part of the measured time.
void Libebur128(benchmark::State &state)
{
    for (auto _ : state) {
        ebur128_state *meter = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
        for (std::size_t at = 0; at < tenMinutes().size(); at += 2 * 4096)
            ebur128_add_frames_float(meter, tenMinutes().data() + at,
                                     std::min<std::size_t>(2 * 4096, tenMinutes().size() - at) / 2);
        double loudness = 0;
        ebur128_loudness_global(meter, &loudness);
        benchmark::DoNotOptimize(loudness);
        ebur128_destroy(&meter);
    }
}
BENCHMARK(Libebur128)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    printAccuracyTable();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
