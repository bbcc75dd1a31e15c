/*
 * Wraps the model's tool hub and account scope in plain callables, each holding the model through
 * a QPointer so that it may outlive it.
 */
#include "Tessary/directors/DirectorTools.h"

#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QPointer>

namespace tessary {

ScopedToolCall workspaceToolCall(AppModel &model)
{
    QPointer<AppModel> modelPointer(&model);
    return [modelPointer](QString name, JSONValue::Object arguments, QString scope) -> QCoro::Task<JSONValue::Object> {
        // Looked up at each call instead of being captured; with no hub the call throws before
        // there is a task to await.
        WorkspaceToolHub *hub = modelPointer ? WorkspaceToolHub::of(*modelPointer) : nullptr;
        if (!hub)
            throw CancellationError();
        return hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    };
}

std::function<std::optional<QString>()> accountScopeReader(AppModel &model)
{
    QPointer<AppModel> modelPointer(&model);
    return [modelPointer]() { return modelPointer ? AccountScopeWatch::currentScope(*modelPointer) : std::nullopt; };
}

} // namespace tessary
