#pragma once

#include "Tessary/editlab/jobs/EditLabMediaJobs.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace tessary::editlab {

// The reversal seam (EditLabMediaJobs) lives with its engine in jobs/; the frame seams of the document stay here.

// Exact single frames of a clip, for freeze frames.
class EditLabFrameGrabber {
public:
    virtual ~EditLabFrameGrabber() = default;

    // The frame shown at `seconds` into the clip at full size, turned upright by the clip's stored rotation; none
    // when the file cannot be read or has no picture there. Never throws.
    virtual QCoro::Task<std::optional<QImage>> grabExactFrame(QString file, double seconds) = 0;
};

// The picture size of a clip as it shows, for taking the film's frame shape from a clip.
class EditLabClipProbe {
public:
    virtual ~EditLabClipProbe() = default;

    // The natural size with the stored rotation applied; none for a file without picture or one that cannot be
    // read. Never throws.
    virtual QCoro::Task<std::optional<QSize>> displaySize(QString file) = 0;
};

// The clip probe of the program: the media layer's probe on a worker thread.
class MediaClipProbe final : public EditLabClipProbe {
public:
    QCoro::Task<std::optional<QSize>> displaySize(QString file) override;
};

// The frame grabber of the program: the media layer's grabber with zero tolerance, on a worker thread.
class MediaFrameGrabber final : public EditLabFrameGrabber {
public:
    QCoro::Task<std::optional<QImage>> grabExactFrame(QString file, double seconds) override;
};

} // namespace tessary::editlab
