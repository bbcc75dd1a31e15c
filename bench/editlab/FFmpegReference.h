#pragma once

// What the edit engine's benchmarks that race the ffmpeg tool share: running the tool quietly, overwriting its
// output, and the median of the timed rounds.
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace tessary::bench {

inline bool runFFmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-y"),
                                                        QStringLiteral("-loglevel"), QStringLiteral("error")} +
                                                arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace tessary::bench
