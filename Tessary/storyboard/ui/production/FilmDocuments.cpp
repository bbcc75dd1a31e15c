/*
 * Reads one film document in two awaited steps, where the thread id from the first is needed by
 * the second.
 */
#include "Tessary/storyboard/ui/production/FilmDocuments.h"

#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

namespace tessary {

QCoro::Task<JSONValue> readFilmDocument(ScopedToolCall call, QString scope, QString storyboardID, QString resource,
    std::shared_ptr<const Clock> clock, JSONValue::Object parameters, CancellationToken token)
{
    if (!clock)
        clock = std::make_shared<SystemClock>();
    const QString thread = co_await askFilmThread(call, storyboardID, scope);
    // The reader is a local of the coroutine, so it stays alive in the coroutine's frame until its
    // read has finished.
    const ProductionReader reader(callerForScope(call, scope), clock);
    co_return co_await reader.read(std::move(resource), thread, std::move(parameters), std::move(token));
}

} // namespace tessary
