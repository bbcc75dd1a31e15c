#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QImage>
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

// The frame grabber of the program: the media layer's grabber with zero tolerance, on a worker thread.
class MediaFrameGrabber final : public EditLabFrameGrabber {
public:
    QCoro::Task<std::optional<QImage>> grabExactFrame(QString file, double seconds) override;
};

} // namespace tessary::editlab
