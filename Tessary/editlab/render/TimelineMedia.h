#pragma once

#include "Tessary/editlab/media/MediaProbe.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tessary::editlab {

// How the timeline build reads files: the facts of a clip or sound file and the picture of a still. The program
// reads the files themselves; unit tests give a table.
class TimelineMedia {
public:
    virtual ~TimelineMedia() = default;

    // Throws EditLabError (the media layer's own message) when the file cannot be opened or read.
    [[nodiscard]] virtual MediaFacts probe(const QString &path) = 0;
    // The still upright (EXIF orientation applied); none when it cannot be read.
    [[nodiscard]] virtual std::optional<QImage> still(const QString &path) = 0;
};

// The files themselves, through the media layer. No state: one instance serves any thread.
class FileTimelineMedia final : public TimelineMedia {
public:
    [[nodiscard]] MediaFacts probe(const QString &path) override;
    [[nodiscard]] std::optional<QImage> still(const QString &path) override;
};

} // namespace tessary::editlab
