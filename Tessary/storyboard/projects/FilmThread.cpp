/*
 * Asks a workspace tool for the story-chat thread of a storyboard and takes the thread id out of
 * its answer. The overloads narrow down to the one with a plain caller: the scoped form and the
 * hub form each bind the account scope into a WorkspaceToolCaller first, then await that one.
 * Failures travel up as exceptions until ensureFilmThread turns them into an empty result.
 */
#include "Tessary/storyboard/projects/FilmThread.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

QString ensuredThreadID(const JSONValue::Object &answer)
{
    const auto found = answer.find(QStringLiteral("thread_id"));
    if (found == answer.end())
        throw MCPClientError::invalidResponse();
    // A number is taken in its plain form, whatever the locale: the id goes back to the service and into receipt
    // keys.
    const auto id = found->second.plainText();
    // An object or a list has no plain text, so it fails just as a missing key does.
    if (!id)
        throw MCPClientError::invalidResponse();
    return *id;
}

QCoro::Task<QString> askFilmThread(WorkspaceToolCaller call, QString storyboardID)
{
    // (Texts made outside the awaited expressions: GCC mishandles literals inside them.)
    const QString tool = QStringLiteral("storychat_ensure_thread");
    JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(std::move(storyboardID))}};
    const JSONValue::Object answer = co_await call(tool, std::move(arguments));
    co_return ensuredThreadID(answer);
}

QCoro::Task<QString> askFilmThread(ScopedWorkspaceToolCaller call, QString storyboardID, QString scope)
{
    co_return co_await askFilmThread(callerForScope(std::move(call), std::move(scope)), std::move(storyboardID));
}

QCoro::Task<QString> askFilmThread(WorkspaceToolHub &hub, QString storyboardID, QString scope)
{
    WorkspaceToolCaller call = [&hub, scope = std::move(scope)](QString name, JSONValue::Object arguments) {
        return hub.callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
    co_return co_await askFilmThread(std::move(call), std::move(storyboardID));
}

QCoro::Task<std::optional<QString>> ensureFilmThread(WorkspaceToolHub &hub, QString storyboardID, QString scope)
{
    try {
        co_return co_await askFilmThread(hub, std::move(storyboardID), std::move(scope));
    } catch (...) {
        // Every exception ends here, a cancellation included, so the caller cannot tell why there
        // is no id.
        co_return std::nullopt;
    }
}

WorkspaceToolCaller callerForScope(ScopedWorkspaceToolCaller call, QString scope)
{
    // The lambda is not mutable, so its scope stays unchanged for each further call.
    return [call = std::move(call), scope = std::move(scope)](QString name, JSONValue::Object arguments) {
        return call(std::move(name), std::move(arguments), scope);
    };
}

} // namespace tessary
