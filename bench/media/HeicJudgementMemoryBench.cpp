// Resident memory after 20 judgements of a photograph-sized HEIC (4032 × 3024, about 11 MB, encoded by libheif's
// heif-enc from a picture with noise) by the gate of chosen files, on worker threads as the program judges them,
// with the allocator set up as the program's main sets it. Beside it, the same 20 judgements of the file read whole into memory first
// (what the gate did before it read the describing boxes only). Each way runs in a fresh process:
//
//   build/bench/bench/media/bench_heic_judgement_memory boxes
//   build/bench/bench/media/bench_heic_judgement_memory whole
//
// Prints the resident set before, after the judgements (and after a second's rest), its growth and the peak's.
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/platform/FreedMemory.h"
#include "Tessary/platform/pictures/PictureReader.h"
#include "bench/ProcessMemory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstring>

using namespace tessary;
using namespace tessary::bench;

namespace {

constexpr int kJudgements = 20;

// A HEIC of noise at 4032 × 3024 (a phone's photograph's size), about 11 MB; empty when heif-enc fails.
QString noiseHeic(const QTemporaryDir &folder)
{
    QImage noise(4032, 3024, QImage::Format_RGB32);
    quint32 seed = 2024;
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Noise in the low bits over a gradient: a photograph's share of detail.
            line[x] = qRgb((x / 16 + int(seed >> 29)) & 0xff, (y / 12 + int((seed >> 26) & 7)) & 0xff,
                int((seed >> 24) & 0x3f) + 96);
        }
    }
    const QString png = QDir(folder.path()).filePath(QStringLiteral("noise.png"));
    const QString heic = QDir(folder.path()).filePath(QStringLiteral("photo.heic"));
    if (!noise.save(png))
        return {};
    QProcess encoder;
    encoder.start(QStandardPaths::findExecutable(QStringLiteral("heif-enc")),
        {QStringLiteral("-q"), QStringLiteral("92"), png, QStringLiteral("-o"), heic});
    if (!encoder.waitForFinished(300'000) || encoder.exitCode() != 0)
        return {};
    return heic;
}

// One judgement on a worker thread: the gate on the path, or the file read whole and judged from memory.
QString judged(const QString &path, bool whole)
{
    return QtConcurrent::run([path, whole] {
        if (!whole) {
            const ChosenFileJudgement judgement = judgeChosenFile(path, ChosenFileKind::picture);
            return judgement.file ? QString() : judgement.refusal;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("unreadable");
        QBuffer buffer;
        buffer.setData(file.readAll());
        buffer.open(QIODevice::ReadOnly);
        return chosenPictureRefusal(buffer, QStringLiteral("photo.heic")).value_or(QString());
    }).result();
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    const bool whole = argc > 1 && std::strcmp(argv[1], "whole") == 0;
    QTemporaryDir folder;
    const QString heic = noiseHeic(folder);
    if (heic.isEmpty()) {
        std::fprintf(stderr, "heif-enc (libheif-examples) could not write the HEIC\n");
        return 1;
    }
    // The first judgement loads libheif and its decoders: the memory they keep is not the judgements'.
    if (const QString refusal = judged(heic, whole); !refusal.isEmpty()) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(refusal));
        return 1;
    }
    const qint64 before = restingResidentKilobytes();
    resetPeak();
    for (int round = 0; round < kJudgements; ++round)
        (void)judged(heic, whole);
    const qint64 after = restingResidentKilobytes();
    const qint64 peak = statusKilobytes("VmHWM");
    QThread::sleep(1);
    const qint64 rested = restingResidentKilobytes();
    std::printf("%s: %d judgements of a %.1f MB HEIC\n", whole ? "whole file" : "boxes", kJudgements,
        double(QFileInfo(heic).size()) / 1e6);
    std::printf("  resident before %.1f MiB, after %.1f MiB (+%.1f), after a second %.1f MiB; peak +%.1f MiB\n",
        double(before) / 1024, double(after) / 1024, double(after - before) / 1024, double(rested) / 1024,
        double(peak - before) / 1024);
    return 0;
}
