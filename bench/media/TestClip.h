#pragma once

// The 1080p30 H.264 clip the media benchmarks read, play and cut, made by the ffmpeg tool from its test pattern; with
// a 440 Hz tone as AAC sound when asked.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessary::bench {

inline void makeTestClip1080p(const QString &path, int seconds, bool withTone = false)
{
    const QString duration = QString::number(seconds);
    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=") + duration};
    if (withTone)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:duration=") + duration;
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("veryfast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (withTone)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest");
    arguments << path;
    QProcess::execute(QStringLiteral("ffmpeg"), arguments);
}

} // namespace tessary::bench
