/*
 * A coroutine that waits, checks that its sheet and token still stand, and only then reads the
 * query and loads.
 */
#include "Tessary/storyboard/ui/sheets/ReferenceLibraryLoad.h"

#include <utility>

namespace tessary {

QCoro::Task<bool> loadReferenceLibraryAfterPause(QPointer<QObject> sheet, CancellationToken token,
    std::function<QCoro::Task<>(CancellationToken token)> pause,
    std::function<QCoro::Task<>(QString query, std::optional<QString> type)> load,
    std::function<ReferenceLibraryQuery()> begin)
{
    if (pause)
        co_await pause(token);
    if (!sheet || token.isCancelled())
        co_return false;
    // Called after the check, since `begin` may read the sheet, which can go during the pause.
    ReferenceLibraryQuery query = begin();
    if (load)
        co_await load(std::move(query.words), std::move(query.type));
    co_return sheet && !token.isCancelled();
}

} // namespace tessary
