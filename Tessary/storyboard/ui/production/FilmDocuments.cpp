#include "Tessary/storyboard/ui/production/FilmDocuments.h"

#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storychat/ideas/ProductionReader.h"

namespace tessary {

QCoro::Task<JSONValue> readFilmDocument(ScopedToolCall call, QString scope, QString storyboardID, QString resource,
    std::shared_ptr<const Clock> clock)
{
    if (!clock)
        clock = std::make_shared<SystemClock>();
    // (Texts made outside the awaited expressions: GCC mishandles literals inside them.)
    const QString ensureTool = QStringLiteral("storychat_ensure_thread");
    const JSONValue::Object ensureArguments{{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}};
    const JSONValue::Object answer = co_await call(ensureTool, ensureArguments, scope);
    // A number is taken in its plain form: the id goes back to the service.
    const QString thread = ensuredThreadID(answer);
    const ProductionReader reader(
        [call, scope](QString name, JSONValue::Object arguments) {
            return call(std::move(name), std::move(arguments), scope);
        },
        clock);
    co_return co_await reader.read(std::move(resource), thread);
}

} // namespace tessary
