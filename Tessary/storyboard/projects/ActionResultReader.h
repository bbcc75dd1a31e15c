#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tessary {

// Calls one workspace tool and returns its answer object, or throws. The caller builds it over the tool hub with
// the account scope it read when its operation started, adding checks of its own before each call.
using WorkspaceToolCaller = std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments)>;

// A caller of one workspace tool for the account scope named at each call.
using ScopedWorkspaceToolCaller =
    std::function<QCoro::Task<JSONValue::Object>(QString name, JSONValue::Object arguments, QString scope)>;

// The result of a finished production action: reads every page of `storychat_action_result` for the turn, one
// after the other, joins their contents and parses the text as a JSON object. Throws the tool caller's error
// unchanged; MCPClientError::invalidResponse when a page breaks the protocol ("available" not the boolean true, no
// readable "content", a "next_offset" that does not advance, is not finite or does not fit 64 bits, more than 128
// pages, more than 2,000,000 bytes); JSONDecodeError when the joined text is not a JSON object. Nothing is kept
// between calls.
QCoro::Task<JSONValue::Object> actionResult(QString turnID, WorkspaceToolCaller toolCaller);

} // namespace tessary
