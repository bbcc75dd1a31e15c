#pragma once

#include "Tessary/editlab/media/MediaTime.h"

#include <QSize>
#include <QString>
#include <QTransform>

namespace tessary {

// What the engine needs to know of a clip or sound file before using it.
struct MediaFacts {
    Ticks duration = 0; // the container's, else the longest stream's
    bool hasVideo = false;
    // The first picture stream: its size before rotation (pixel aspect applied), the rotation or flip stored with it
    // (maps the natural rectangle onto the display one, with its origin kept at 0,0) and its frame rate.
    QSize naturalSize;
    QTransform preferredTransform;
    double nominalFrameRate = 0;
    // Each stream's span in file time: from the file's earliest first timestamp, so a sound that starts later than
    // the picture starts later here too. A stream without a stored length runs to the end of the file.
    Ticks videoStart = 0;
    Ticks videoDuration = 0;
    bool hasAudio = false;
    int audioSampleRate = 0;
    int audioChannels = 0;
    Ticks audioStart = 0;
    Ticks audioDuration = 0;

    // The size the picture shows at: a quarter turn swaps the sides.
    [[nodiscard]] QSize displaySize() const;
    bool operator==(const MediaFacts &) const = default;
};

class MediaProbe {
public:
    // Throws EditLabError::media when the file cannot be opened or is not a media file the studio reads.
    [[nodiscard]] static MediaFacts probe(const QString &path);
};

} // namespace tessary
