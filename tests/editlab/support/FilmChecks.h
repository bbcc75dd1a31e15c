#pragma once

#include <QJsonObject>
#include <QString>

namespace tessary::testmedia {

// Outside readings of a rendered film, to hold our own probe and meter against.

// ffprobe's reading of a film's first picture stream, its frames counted ("nb_read_frames"). Fails the test and
// gives an empty object when ffprobe cannot read it.
[[nodiscard]] QJsonObject pictureStreamOf(const QString &path);
// ffprobe's reading of a whole file: its "streams" (codec type and name, duration...) and its "format". Fails the
// test and gives an empty object when ffprobe cannot read it.
[[nodiscard]] QJsonObject probeOf(const QString &path);
// libebur128's integrated loudness of a file's sound, decoded by our reader (48 kHz stereo float).
[[nodiscard]] double oracleLoudness(const QString &path);
// libebur128's true peak (4× oversampled) of a file's sound in dBFS, the larger of the two channels.
[[nodiscard]] double oracleTruePeakDB(const QString &path);

} // namespace tessary::testmedia
