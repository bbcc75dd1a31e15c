#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>
#include <QString>

#include <functional>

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

} // namespace tessary::editlab
