#pragma once

#include "Tessary/platform/async/Cancellation.h"

#include <QCoroTask>

class QNetworkReply;

namespace tessary {

// Waits until `reply` has finished (successfully or not: read reply->error() afterwards). Cancelling `token`
// aborts the reply, so the connection is really dropped, and the wait throws CancellationError. A reply
// destroyed before finishing also ends the wait with CancellationError. The reply stays the caller's;
// delete it with deleteLater().
[[nodiscard]] QCoro::Task<> awaitReply(QNetworkReply *reply, CancellationToken token = {});

} // namespace tessary
