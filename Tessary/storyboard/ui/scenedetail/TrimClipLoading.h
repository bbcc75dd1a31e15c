#pragma once

#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/ui/scenedetail/TrimSheetModel.h"

#include <QCoroTask>
#include <QUrl>

namespace tessary {

// The clip cache's local copy of the clip (the address itself when it cannot be had) and what can be read of it.
QCoro::Task<TrimClipLoad> loadTrimClip(QUrl clip, double fallbackDuration, CancellationToken token);

} // namespace tessary
