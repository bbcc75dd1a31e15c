#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace tessary::editlab {

// The media work the document hands to the look, effect and caption engines. GUI thread callers; the work itself
// runs wherever the engine likes.
class EditLabMediaJobs {
public:
    virtual ~EditLabMediaJobs() = default;

    // Writes a copy of the clip `source` played backwards to `target`. `progress` receives the fraction done (0 to
    // 1), from any thread. Throws EditLabError with the message to show; a cancelled job throws CancellationError.
    virtual QCoro::Task<> reverse(QString source, QString target, std::function<void(double)> progress,
                                  CancellationToken cancel) = 0;
};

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
