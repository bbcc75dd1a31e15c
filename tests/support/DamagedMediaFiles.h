#pragma once

// Sounds and clips a person may give that are no media to use, made from real recordings and clips that the
// machine's tools (sox, ffmpeg) write: a WAV whose header was zeroed, a clip cut short after its index. Each helper
// fails the test (and gives an empty path) when its tool is missing or refuses.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::test {

// Runs a tool of the machine to its end; whether it succeeded (a failure is added to the test).
inline bool ranTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A second of a 440 Hz tone at 16 kHz, mono, written by sox as plain 16-bit PCM into `folder` as `name`, then the
// channel count (and with `zeroRate` the sample rate and byte rate too) of its format chunk set to 0: RIFF/WAVE
// magic and a format chunk that names no sound. Its path, or empty.
inline QString zeroedWave(const QString &folder, const QString &name, bool zeroRate = true)
{
    const QString path = QDir(folder).filePath(name);
    if (!ranTool(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                                            QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                            QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
                                            QStringLiteral("-t"), QStringLiteral("wavpcm"), path, QStringLiteral("synth"),
                                            QStringLiteral("1"), QStringLiteral("sine"), QStringLiteral("440")}))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    QByteArray bytes = file.readAll();
    // RIFF, size, WAVE, "fmt ", its size, then the format (2 bytes), channels (2), rate (4) and byte rate (4).
    if (bytes.size() < 44 || bytes.mid(8, 8) != QByteArrayLiteral("WAVEfmt ")) {
        ADD_FAILURE() << "sox wrote no plain WAV header";
        return {};
    }
    bytes.replace(22, 2, QByteArray(2, '\0'));
    if (zeroRate)
        bytes.replace(24, 8, QByteArray(8, '\0'));
    file.seek(0);
    file.write(bytes);
    return path;
}

// A recording written by sox into `folder` as `name`: `seconds` of a 440 Hz tone at 22.05 kHz, mono, its peak at
// `peakDecibels` below full scale; with no peak, silence (every sample 0). Its path, or empty.
inline QString quietWave(const QString &folder, const QString &name, double seconds,
    std::optional<double> peakDecibels = std::nullopt)
{
    const QString path = QDir(folder).filePath(name);
    QStringList arguments{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
        QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
        QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")};
    if (peakDecibels)
        arguments += {QStringLiteral("gain"), QStringLiteral("-n"), QString::number(*peakDecibels)};
    else
        arguments += {QStringLiteral("vol"), QStringLiteral("0")};
    return ranTool(QStringLiteral("sox"), arguments) ? path : QString();
}

// A 3 s clip (320 × 240 at 25 fps with a 440 Hz sound, H.264 and AAC) written by ffmpeg with its index first, of which
// only the first `kept` bytes are written into `folder` as `name`: its index still lists every sample, most of them
// past its end (a download or copy that stopped). Its path, or empty.
inline QString cutClip(const QString &folder, const QString &name, qint64 kept = 4096)
{
    const QString whole = QDir(folder).filePath(QStringLiteral("whole-") + name);
    if (!QFile::exists(whole)
        && !ranTool(QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                   QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=duration=3:size=320x240:rate=25"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3"),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
                   QStringLiteral("-movflags"), QStringLiteral("+faststart"), whole}))
        return {};
    QFile source(whole);
    const QString path = QDir(folder).filePath(name);
    QFile cut(path);
    if (!source.open(QIODevice::ReadOnly) || !cut.open(QIODevice::WriteOnly) || source.size() <= kept) {
        ADD_FAILURE() << "cannot cut " << whole.toStdString();
        return {};
    }
    cut.write(source.read(kept));
    return path;
}

} // namespace tessary::test
