#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tessary {

class AppModel;

// Calls one workspace tool for an account scope: what the directors' states are given instead of the model.
using ScopedToolCall = std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)>;

// Over the model's workspace tool hub; a call after the model or the hub went away fails with CancellationError.
[[nodiscard]] ScopedToolCall workspaceToolCall(AppModel &model);
// The signed-in account scope, read anew at every call; none once the model went away.
[[nodiscard]] std::function<std::optional<QString>()> accountScopeReader(AppModel &model);

} // namespace tessary
