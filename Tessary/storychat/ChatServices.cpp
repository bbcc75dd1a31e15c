/*
 * Carries chat tool calls to the connected workspace and keeps chat deletions that failed, so that
 * they can be sent again. callChatTool() checks the name, gets a client from workspaceClient() and
 * hands both to callChatToolOn(), which runs the call through StoryboardProjects and drops cached
 * values after a call that is not a read. Failed deletions are stored per account scope in
 * Defaults; followWorkspace() starts sending them again when the server information changes.
 * Coroutines that use the service after a wait hold a QPointer to it and test that first, because
 * the service can be destroyed meanwhile. StoryboardProjects and WorkspaceToolHub must be attached
 * before attach() is called.
 */
#include "Tessary/storychat/ChatServices.h"

#include "Tessary/auth/CredentialHeaders.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/storychat/ChatSocket.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Race.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWebSocket>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>

namespace tessary {

namespace {

using namespace std::chrono_literals;

// One budget for all the quit work: the wait for the revocation gets what the deletion has left of
// it.
constexpr auto kQuitDeadline = 3000ms;
constexpr auto kLeastRevokeWait = 200ms;
constexpr double kAppEventTimeout = 30;
constexpr qint64 kHomeModelsLifetimeSeconds = 600;

// Decides two things in callChatToolOn(): whether a call may be repeated after a lost connection,
// and whether it leaves the cached values alone. A tool that charges or changes something must not
// be added here, since it could then run twice. A name not listed counts as a change.
bool isChatRead(const QString &name)
{
    return name == QLatin1String("chat_models") || name == QLatin1String("chat_list") || name == QLatin1String("chat_read");
}

// Whether an error text says that the chat itself does not exist (not the tool).
bool saysChatIsGone(const QString &text)
{
    // Tested before the phrases, because "Tool not found" also holds "not found". Taking it for a
    // missing chat would drop a deletion that still has to be sent.
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("tool")) || lower.contains(QLatin1String("method")))
        return false;
    for (const char *phrase : {"not found", "not_found", "no such chat", "does not exist", "already deleted"}) {
        if (lower.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

} // namespace

// Reads two shapes of entry: a bare chat id, or an object with the id, the time and the count of
// refusals. Data that is not a JSON array gives an empty list. Entries without an id are dropped,
// and of two entries for one chat the first stays, whatever the second one's count.
std::vector<KeptChatDeletion> keptChatDeletionsFromData(const QByteArray &data)
{
    std::vector<KeptChatDeletion> kept;
    const auto contains = [&kept](const QString &chatID) {
        return std::any_of(kept.begin(), kept.end(), [&](const KeptChatDeletion &entry) { return entry.chatID == chatID; });
    };
    for (const QJsonValue &value : QJsonDocument::fromJson(data).array()) {
        KeptChatDeletion entry;
        if (value.isString()) {
            entry.chatID = value.toString();
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            entry.chatID = object.value(QLatin1String("chat_id")).toString();
            // A missing or unreadable time leaves keptAt unset; recordFailedDeletion() fills it in
            // at the next failure.
            const QDateTime keptAt = QDateTime::fromString(object.value(QLatin1String("kept_at")).toString(), Qt::ISODateWithMs);
            if (keptAt.isValid())
                entry.keptAt = keptAt.toUTC();
            // A count that is missing or not a number reads as 0, and a negative one is raised to
            // 0, so stored data cannot buy a deletion extra refusals.
            entry.refusals = std::max(0, object.value(QLatin1String("refusals")).toInt());
        }
        if (!entry.chatID.isEmpty() && !contains(entry.chatID))
            kept.push_back(std::move(entry));
    }
    return kept;
}

// Writes the object shape for each entry, so a bare id that was read becomes an object at the next
// save. The time is left out when unset and otherwise written in UTC with milliseconds, the format
// the reader expects.
QByteArray keptChatDeletionsData(const std::vector<KeptChatDeletion> &kept)
{
    QJsonArray entries;
    for (const KeptChatDeletion &entry : kept) {
        QJsonObject object{{QStringLiteral("chat_id"), entry.chatID}, {QStringLiteral("refusals"), entry.refusals}};
        if (entry.keptAt)
            object.insert(QStringLiteral("kept_at"), entry.keptAt->toUTC().toString(Qt::ISODateWithMs));
        entries.append(object);
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

// Sorts a failure by what should become of the kept deletion: gone ends it, refused counts toward
// giving it up, unreached keeps it without counting. The error is rethrown so that it can be told
// by type; whatever is not an MCPClientError, a cancellation included, is unreached.
ChatDeletionFailure classifyChatDeletionFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MCPClientError &failure) {
        switch (failure.errorCase()) {
        case MCPClientError::Case::transport: {
            const qint64 status = failure.statusCode();
            // Status 0 is how callChatToolOn() marks an error that the tool itself returned, as
            // opposed to an HTTP failure.
            if (status == 0) {
                // The tool answered with an error.
                const auto body = MCPClientError::ServerError::fromText(failure.text());
                // When the body carries a code, the code alone decides: another code with "not
                // found" in its text is a refusal. The wording is consulted only for a body
                // without a code, and a text that does not parse at all is a refusal.
                const bool gone = body
                    && ((body->code && (*body->code == QLatin1String("NOT_FOUND") || *body->code == QLatin1String("CHAT_NOT_FOUND")))
                        || (!body->code && saysChatIsGone(body->detail)));
                return gone ? ChatDeletionFailure::gone : ChatDeletionFailure::refused;
            }
            // 401, 408, 429 and the 5xx statuses can pass with time, so they do not count against
            // the deletion. Thus 403 is refused, while 429 and 503 are unreached. A plain 404 is
            // refused rather than gone, as it need not be about the chat.
            const bool refused = status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
            return refused ? ChatDeletionFailure::refused : ChatDeletionFailure::unreached;
        }
        case MCPClientError::Case::rpc: {
            const auto &payload = failure.payload();
            // -32601 is JSON-RPC's code for an unknown method. It speaks of the call and not of
            // the chat, whatever its message says.
            const bool gone = payload && payload->code != -32601 && saysChatIsGone(payload->message);
            return gone ? ChatDeletionFailure::gone : ChatDeletionFailure::refused;
        }
        case MCPClientError::Case::connectionLost:
        case MCPClientError::Case::invalidResponse:
        case MCPClientError::Case::missingResult:
        case MCPClientError::Case::unauthorized:
        case MCPClientError::Case::invalidEndpoint:
            break;
        }
        // None of these cases tells what the service thinks of the deletion, so it stays kept and
        // no refusal is counted.
        return ChatDeletionFailure::unreached;
    } catch (...) {
        return ChatDeletionFailure::unreached;
    }
}

// Takes "install_token" out of the batch unless the tool's input schema declares it under
// "properties". A null schema, one that is not an object and one without properties all count as
// not declaring it. Other members pass unchecked.
JSONValue::Object analyticsBatchForSchema(JSONValue::Object batch, const JSONValue *appEventSchema)
{
    const JSONValue::Object *schema = appEventSchema ? appEventSchema->asObject() : nullptr;
    const JSONValue *properties = schema && !schema->empty() ? appEventSchema->find("properties") : nullptr;
    const JSONValue::Object *declared = properties ? properties->asObject() : nullptr;
    const bool takesToken = declared && !declared->empty() && declared->count(QStringLiteral("install_token")) > 0;
    if (!takesToken)
        batch.erase(QStringLiteral("install_token"));
    return batch;
}

ChatServices *ChatServices::attach(AppModel &model)
{
    // A second call returns the service already there, so the quit work is not registered twice.
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    auto *hub = WorkspaceToolHub::of(model);
    if (!projects || !hub)
        throw std::logic_error("ChatServices needs StoryboardProjects and WorkspaceToolHub attached first");
    auto *services = new ChatServices(model, *projects, *hub);
    model.addFeature(services);
    // The model holds the quit callbacks and may call them after the service is gone; the guarded
    // pointer then reads null and they report nothing to do.
    const QPointer<ChatServices> guarded(services);
    model.addQuitWork({[guarded] { return guarded && guarded->hasPendingQuitWork(); },
        [guarded]() -> QCoro::Task<> {
            if (guarded)
                co_await guarded->finishPendingWorkBeforeQuit();
        }});
    return services;
}

ChatServices *ChatServices::of(const AppModel &model)
{
    return model.feature<ChatServices>();
}

// ProviderConnections is looked up only here. If the model does not have it yet, the signal stays
// unconnected and attaching it later does not make up for that.
ChatServices::ChatServices(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub)
    : m_model(&model)
    , m_projects(&projects)
    , m_hub(&hub)
{
    // The kept deletions go once the workspace of the next launch (or sign-in) is connected.
    if (auto *connections = ProviderConnections::of(model))
        connect(connections, &ProviderConnections::serverInfoChanged, this, &ChatServices::followWorkspace);
}

// The names callChatTool() lets through. A new chat tool has to be added here before it can be
// called that way; "app_event" is absent because sendAppEvent() takes its own path.
const QStringList &ChatServices::chatToolNames()
{
    static const QStringList names{QStringLiteral("chat_models"), QStringLiteral("chat_list"),
        QStringLiteral("chat_create"), QStringLiteral("chat_rename"), QStringLiteral("chat_pin"),
        QStringLiteral("chat_delete"), QStringLiteral("chat_read"), QStringLiteral("chat_send"),
        QStringLiteral("chat_run_proposal"), QStringLiteral("chat_make_film"), QStringLiteral("chat_tool_result"),
        QStringLiteral("chat_cancel"), QStringLiteral("chat_connection_status")};
    return names;
}

// The scope is part of the key, so the deletions of one account are not read or sent for another.
// Entries stored under a changed prefix would no longer be found.
QString ChatServices::keptDeletionsKey(const QString &scope)
{
    return QStringLiteral("chat.pendingDeletes.v1.") + scope;
}

// Touches no member after the wait and so needs no guard of its own. Callers do, and must test
// theirs when it returns.
QCoro::Task<std::shared_ptr<MCPClient>> ChatServices::workspaceClient()
{
    if (!m_projects)
        throw MCPClientError::invalidResponse();
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        throw MCPClientError::invalidResponse();
    auto connecting = m_projects->storyboardClient(*workspace);
    std::shared_ptr<MCPClient> client = co_await connecting;
    co_return client;
}

// The parameters are taken by value because the coroutine can outlive the statement that called
// it; references could dangle across the waits.
QCoro::Task<JSONValue::Object> ChatServices::callChatTool(QString name, JSONValue::Object arguments, double timeout)
{
    // Checked before connecting, so an unknown name costs no connection.
    if (!chatToolNames().contains(name))
        throw MCPClientError::invalidResponse();
    QPointer<ChatServices> self(this);
    auto connecting = workspaceClient();
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self)
        throw CancellationError();
    auto calling = callChatToolOn(std::move(client), std::move(name), std::move(arguments), timeout);
    co_return co_await calling;
}

QCoro::Task<JSONValue::Object> ChatServices::callChatToolOn(std::shared_ptr<MCPClient> client, QString name,
    JSONValue::Object arguments, double timeout)
{
    QPointer<ChatServices> self(this);
    QPointer<StoryboardProjects> projects = m_projects;
    if (!projects)
        throw CancellationError();
    // The name is copied and not moved, because it is read again after the wait.
    StoryboardToolCall call{name, std::move(arguments)};
    call.timeout = timeout;
    // After a lost connection nobody knows whether the service acted. Asking for a read again does
    // no harm, but repeating "chat_send" could write or charge twice.
    call.retryOnLostConnection = isChatRead(name);
    auto calling = projects->callTool(std::move(client), std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (!self || !projects)
        throw CancellationError();
    // The status of 0 is a contract with classifyChatDeletionFailure(), which reads it as an
    // answer from the tool.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    if (!isChatRead(name)) {
        // It may have charged credits or changed the chats: the next reads ask again.
        projects->setStoryChatBalanceFetchedAt(std::nullopt);
        m_homeChatModels.reset();
    }
    co_return storyboardObject(result);
}

// Goes past callChatTool() and its list of names, and so leaves the credit balance and the cached
// models as they are.
QCoro::Task<> ChatServices::sendAppEvent(JSONValue::Object batch)
{
    if (!m_projects || !m_hub)
        throw MCPClientError::invalidResponse();
    QPointer<ChatServices> self(this);
    QPointer<StoryboardProjects> projects = m_projects;
    auto connecting = workspaceClient();
    std::shared_ptr<MCPClient> client = co_await connecting;
    if (!self || !projects || !m_hub)
        throw CancellationError();
    const JSONValue *schema = nullptr;
    // A local copy that has to stay alive until the batch is built, since schema points into it.
    // If the tool is not listed, schema stays null and the batch goes out without "install_token".
    const std::vector<MCPTool> tools = m_hub->workspaceTools();
    const auto appEvent = std::find_if(tools.begin(), tools.end(),
        [](const MCPTool &tool) { return tool.name == QLatin1String("app_event"); });
    if (appEvent != tools.end())
        schema = &appEvent->inputSchema;
    StoryboardToolCall call{QStringLiteral("app_event"), analyticsBatchForSchema(std::move(batch), schema)};
    call.timeout = kAppEventTimeout;
    auto calling = projects->callTool(std::move(client), std::move(call), CancellationToken());
    const MCPCallResult result = co_await calling;
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
}

// Must agree with what finishPendingWorkBeforeQuit() does. Deletions already kept in Defaults do
// not count: they wait for a later connection and do not hold up the quit.
bool ChatServices::hasPendingQuitWork() const
{
    const bool deletion = m_model && m_model->pendingChatDeleteID().has_value();
    const bool revocation = m_pendingRevoke.isValid() && !m_pendingRevoke.isFinished();
    return deletion || revocation;
}

QCoro::Task<> ChatServices::finishPendingWorkBeforeQuit()
{
    if (!m_model)
        co_return;
    QPointer<ChatServices> self(this);
    std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    std::shared_ptr<Clock> clock = m_model->environment().clock;
    // Fixed before the deletion starts, so the time that call takes is charged to the shared
    // budget.
    const auto deadline = clock->now() + kQuitDeadline;

    if (const std::optional<QString> chatID = m_model->pendingChatDeleteID()) {
        // Emptied first, so a second quit request during the call finds nothing to send.
        m_model->setPendingChatDeleteID(std::nullopt);
        // Read before the wait, because the account can change during it; a failure is then
        // recorded for the account that asked for the deletion. Without a scope a failure is not
        // recorded.
        const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
        auto deleting = sendChatDeletion(*chatID, ChatToolTimeouts::quitDeletion);
        const std::optional<ChatDeletionFailure> failure = co_await deleting;
        if (!self)
            co_return;
        // Kept for the account, so the next launch sends it again rather than leaving the chat on the service.
        if (failure && scope)
            recordFailedDeletion(*scope, *chatID, *failure);
    }

    // Without a sleeper the wait could not be ended in time, so there is none.
    if (!m_pendingRevoke.isValid() || m_pendingRevoke.isFinished() || !sleeper)
        co_return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock->now());
    // A deletion that took 2000 ms leaves 1000 ms for the revocation. One that took 2950 ms leaves
    // 50 ms, which is raised to 200 ms, and so is a negative rest after an overrun.
    const auto waitLimit = std::max<std::chrono::milliseconds>(left, kLeastRevokeWait);
    // A copy of the shared task, so the wait does not reach back into the service, which may go
    // away meanwhile.
    SharedTask<> revoke = m_pendingRevoke;
    // Only the waiting ends; the revocation itself goes on.
    auto revoked = [revoke](CancellationToken token) -> QCoro::Task<> { co_await revoke.wait(token); };
    // A timeout and a failed revocation end the same way: the error is swallowed, since the quit
    // must go on in either case.
    try {
        auto waiting = withTimeout(revoked, waitLimit, *sleeper);
        (void)co_await waiting;
    } catch (...) {
    }
}

// The ids kept for the account now in force; empty when there is none.
QStringList ChatServices::keptDeletions() const
{
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    QStringList ids;
    if (!scope)
        return ids;
    for (const KeptChatDeletion &entry : keptDeletionsOf(*scope))
        ids << entry.chatID;
    return ids;
}

std::vector<KeptChatDeletion> ChatServices::keptDeletionsOf(const QString &scope) const
{
    if (!m_model)
        return {};
    // A key that was never written gives empty data, which the reader turns into an empty list.
    return keptChatDeletionsFromData(m_model->environment().defaults->data(keptDeletionsKey(scope)));
}

// An empty list removes the key instead of storing an empty array. The sync at the end writes the
// change out at once, which matters on the quit path, where the application may end right after.
// The model must still exist here.
void ChatServices::saveKeptDeletions(const QString &scope, const std::vector<KeptChatDeletion> &kept)
{
    Defaults &defaults = *m_model->environment().defaults;
    if (kept.empty())
        defaults.remove(keptDeletionsKey(scope));
    else
        defaults.setValue(keptDeletionsKey(scope), keptChatDeletionsData(kept));
    (void)defaults.sync();
}

void ChatServices::recordFailedDeletion(const QString &scope, const QString &chatID, ChatDeletionFailure failure)
{
    if (!m_model)
        return;
    // The chat no longer exists, so the deletion has reached its aim and is dropped like one that
    // succeeded.
    if (failure == ChatDeletionFailure::gone) {
        forgetDeletion(scope, chatID);
        return;
    }
    const QDateTime now = m_model->now();
    std::vector<KeptChatDeletion> kept = keptDeletionsOf(scope);
    auto entry = std::find_if(kept.begin(), kept.end(), [&](const KeptChatDeletion &one) { return one.chatID == chatID; });
    // insert() returns the new element, so entry is valid on both paths. Nothing is added to the
    // vector after this, which would invalidate it.
    if (entry == kept.end())
        entry = kept.insert(kept.end(), KeptChatDeletion{chatID, now, 0});
    // An entry stored without a time starts its lifetime at this failure.
    if (!entry->keptAt)
        entry->keptAt = now;
    // Only a refusal can end a kept deletion. One that is merely unreached stays, however old; but
    // once past its lifetime, its next refusal ends it even if the count is still low.
    if (failure == ChatDeletionFailure::refused) {
        ++entry->refusals;
        const bool tooOld = entry->keptAt->secsTo(now) >= kKeptDeletionLifetimeSeconds;
        if (entry->refusals >= kMostRefusals || tooOld) {
            qCWarning(lcChatTools) << "The service keeps refusing a chat deletion; it is given up.";
            kept.erase(entry);
        }
    }
    saveKeptDeletions(scope, kept);
}

// Also right for a chat that is not kept: the list is then saved back as it was.
void ChatServices::forgetDeletion(const QString &scope, const QString &chatID)
{
    std::vector<KeptChatDeletion> kept = keptDeletionsOf(scope);
    std::erase_if(kept, [&](const KeptChatDeletion &entry) { return entry.chatID == chatID; });
    saveKeptDeletions(scope, kept);
}

void ChatServices::followWorkspace()
{
    // The signal can come many times for one connection, and m_resentScope holds it to one pass
    // per scope. When nothing is kept the scope is not noted, so a deletion kept later still goes
    // out at the next signal.
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (!scope || scope == m_resentScope || keptDeletions().isEmpty())
        return;
    // Set before the pass starts, so that a signal arriving during it does not start another.
    m_resentScope = scope;
    QPointer<ChatServices> self(this);
    m_resendSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->resendKeptDeletions();
    });
}

// Reports failure as a value instead of throwing: nothing returned means the service deleted the
// chat. Connecting and calling are tried apart, so that a failure to connect is never taken for a
// refusal and counted.
QCoro::Task<std::optional<ChatDeletionFailure>> ChatServices::sendChatDeletion(QString chatID, double timeout)
{
    QPointer<ChatServices> self(this);
    std::shared_ptr<MCPClient> client;
    try {
        auto connecting = workspaceClient();
        client = co_await connecting;
    } catch (...) {
        // Nothing reached the service: no workspace, no connection, a server that lacks the workspace's tools.
        co_return ChatDeletionFailure::unreached;
    }
    if (!self)
        co_return ChatDeletionFailure::unreached;
    try {
        const JSONValue::Object arguments{{QStringLiteral("chat_id"), JSONValue(chatID)}};
        // Uses callChatToolOn() directly, as the client is already in hand and the name is fixed.
        auto deleting = callChatToolOn(std::move(client), QStringLiteral("chat_delete"), arguments, timeout);
        (void)co_await deleting;
    } catch (...) {
        co_return classifyChatDeletionFailure(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<> ChatServices::resendKeptDeletions()
{
    // Read once for the whole pass, so the results are written to the same list that the scope
    // named at the start, even if the account changes in between.
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (!scope)
        co_return;
    QPointer<ChatServices> self(this);
    // A snapshot of the ids, because each step below rewrites the stored list.
    const QStringList chatIDs = keptDeletions();
    for (const QString &chatID : chatIDs) {
        // One deletion at a time, its result saved before the next begins: a quit halfway loses
        // nothing already settled.
        auto deleting = sendChatDeletion(chatID, ChatToolTimeouts::standard);
        const std::optional<ChatDeletionFailure> failure = co_await deleting;
        if (!self)
            co_return;
        if (failure)
            recordFailedDeletion(*scope, chatID, *failure); // kept for the next launch unless given up
        else
            forgetDeletion(*scope, chatID);
    }
    // What is left goes again at the next connection of the workspace.
    if (self && !keptDeletions().isEmpty())
        m_resentScope.reset();
}

// Gives true when the tool accepted the link. A failure does not leave as an exception but is kept
// under the message id, with the film and mode it was for.
QCoro::Task<bool> ChatServices::linkChatFilm(QString chatID, QString messageID, QString storyboardID, QString mode)
{
    QPointer<ChatServices> self(this);
    const JSONValue::Object arguments{{QStringLiteral("chat_id"), JSONValue(chatID)},
        {QStringLiteral("message_id"), JSONValue(messageID)}, {QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
        {QStringLiteral("mode"), JSONValue(mode)}};
    std::optional<QString> failure;
    try {
        auto linking = callChatTool(QStringLiteral("chat_make_film"), arguments, ChatToolTimeouts::standard);
        (void)co_await linking;
    } catch (const std::exception &error) {
        failure = classifyFailure(error).message;
    }
    // With the service gone there is nowhere to keep the failure, yet the caller still learns the
    // outcome.
    if (!self)
        co_return !failure;
    // There is one entry per message: a new failure replaces the old one, and a success clears it.
    if (failure)
        m_handoffFailures[messageID] = HandoffMarkFailure{storyboardID, mode, *failure};
    else
        m_handoffFailures.erase(messageID);
    // Sent after a success too, even if there was no entry to clear, so listeners must not take it
    // for a new failure.
    emit handoffMarkFailuresChanged();
    co_return !failure;
}

QCoro::Task<std::unique_ptr<QWebSocket>> ChatServices::openChatSocket()
{
    if (!m_projects || !m_model)
        throw MCPClientError::invalidResponse();
    QPointer<ChatServices> self(this);
    auto connecting = workspaceClient();
    std::shared_ptr<MCPClient> client = co_await connecting;
    // Awaited before the headers are built, so that they carry the credential as it stands after
    // the refresh. No test of self is needed between the two waits, because only the client, which
    // is held here, is used.
    auto refreshing = client->refreshCredential(false);
    co_await refreshing;
    if (!self || !m_model)
        throw CancellationError();
    const std::shared_ptr<SiteDomain> site = m_model->environment().siteDomain;
    // The endpoint and the domains come from the same source: both from the site domain when the
    // environment has one, otherwise the provider's own endpoint with the built-in domains.
    const QUrl endpoint = site ? site->rewrite(client->provider().endpoint) : client->provider().endpoint;
    const SiteDomain::Domains domains = site ? site->domains() : SiteDomain::builtInDomains();
    const CredentialHeaderFields headers = credentialHeaders(client->provider().authentication, client->credential());
    co_return openChatStreamSocket(chatSocketRequest(endpoint, domains, headers), m_model->environment().sleeper);
}

// Judged by the tools the workspace lists at this moment; no hub or an empty list gives false, so
// the answer can change once tools arrive.
bool ChatServices::supportsChatList() const
{
    if (!m_hub)
        return false;
    const std::vector<MCPTool> tools = m_hub->workspaceTools();
    return std::any_of(tools.begin(), tools.end(), [](const MCPTool &tool) { return tool.name == QLatin1String("chat_list"); });
}

QCoro::Task<JSONValue::Object> ChatServices::loadHomeChatModels()
{
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    const QDateTime now = m_model ? m_model->now() : QDateTime::currentDateTimeUtc();
    // The cached answer serves the same scope for less than 600 seconds: at 599 it is used, at 600
    // it is not. The last test covers a clock that was set back, where the age turns negative and
    // would pass the limit for as long as the clock lags behind.
    if (m_homeChatModels && m_homeChatModels->scope == scope && m_homeChatModels->at.secsTo(now) < kHomeModelsLifetimeSeconds
        && m_homeChatModels->at <= now) {
        const JSONValue::Object cached = m_homeChatModels->payload;
        co_return cached;
    }
    QPointer<ChatServices> self(this);
    // "chat_models" counts as a read, so this call does not clear the cache. If it fails, the
    // exception leaves here and the earlier entry stays as it was.
    auto reading = callChatTool(QStringLiteral("chat_models"), {}, ChatToolTimeouts::standard);
    JSONValue::Object answer = co_await reading;
    if (self) {
        // Scope and time are read again after the wait, so the age is counted from the arrival of
        // the answer and not from the request.
        const std::optional<QString> readScope = m_hub ? m_hub->accountScope() : std::nullopt;
        m_homeChatModels = HomeChatModels{m_model ? m_model->now() : now, readScope, answer};
    }
    co_return answer;
}

} // namespace tessary
