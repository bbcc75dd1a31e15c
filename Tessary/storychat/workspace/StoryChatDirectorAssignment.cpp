/*
 * Carries a choice of director to where it belongs: into the brief while no film is open, or to
 * the service through set_film_agent when one is. Each operation takes the account scope at its
 * start and builds its tool caller from it, so its requests stay with that account even if the
 * person switches. The results go into the shared workspace state, which the picker helpers here
 * read back. install() also puts refreshDecisions() into the state's steps, behind a weak pointer.
 */
#include "Tessary/storychat/workspace/StoryChatDirectorAssignment.h"

#include "Tessary/directors/AgentRunState.h"
#include "Tessary/directors/DirectorBriefRules.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"

namespace tessary {

namespace {

// The workspace tools under one account, as a film screen's operation captured it when it started.
WorkspaceToolCaller toolsOf(AppModel &model, QString scope)
{
    // The hub is held weakly: a caller used after the hub is gone throws invalidResponse instead
    // of reaching a deleted object.
    QPointer<WorkspaceToolHub> hub(WorkspaceToolHub::of(model));
    return [hub, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!hub)
            throw MCPClientError::invalidResponse();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
}

} // namespace

bool filmHasNoDirector(const StoryChatWorkspaceState &state)
{
    return state.selected() && state.agentRun()->agentAssigned() == false;
}

std::optional<QString> pickerCurrentDirector(const StoryChatWorkspaceState &state)
{
    // The shown director may be a mere proposal for a film that has none, so it must not be marked
    // as current then.
    if (filmHasNoDirector(state) || !state.agent())
        return std::nullopt;
    return state.agent()->id;
}

QStringList decisionMessageIDs(const StoryChatWorkspaceState &state)
{
    QStringList ids;
    for (const StoryChatMessage &message : state.messages()) {
        if (message.cardType == QLatin1String("agent_stop"))
            ids << message.id;
    }
    return ids;
}

StoryChatDirectorAssignment::StoryChatDirectorAssignment(StoryChatWorkspaceState &state)
    : QObject(&state)
    , m_state(&state)
{
    setObjectName(QStringLiteral("storyChatDirectorAssignment"));
}

StoryChatDirectorAssignment *StoryChatDirectorAssignment::install(StoryChatWorkspaceState &state)
{
    if (StoryChatDirectorAssignment *existing = of(state))
        return existing;
    auto *assignment = new StoryChatDirectorAssignment(state);
    QPointer<StoryChatDirectorAssignment> guard(assignment);
    // The ids passed to the step are not used; refreshDecisions() collects them from the state's
    // messages itself.
    state.steps().refreshDecisions = [guard](QStringList, CancellationToken token) -> QCoro::Task<> {
        if (guard)
            co_await guard->refreshDecisions(std::move(token));
    };
    return assignment;
}

StoryChatDirectorAssignment *StoryChatDirectorAssignment::of(const StoryChatWorkspaceState &state)
{
    return state.findChild<StoryChatDirectorAssignment *>(QString(), Qt::FindDirectChildrenOnly);
}

QCoro::Task<> StoryChatDirectorAssignment::applyPickedDirector(AccountDirector director)
{
    // A local weak pointer lives in the coroutine frame, so the code after the co_await can test
    // it without touching this object, which is deleted together with the state.
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state)
        throw CancellationError();
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        throw MCPClientError::invalidResponse();
    if (director.id.isEmpty())
        co_return;
    // A choice without a film is the brief's.
    if (!state->selected()) {
        state->setAgent(director);
        if (std::optional<DirectorBriefDraft> draft = state->draft()) {
            draft->agentID = director.id;
            // resolveDirector() lets a task override the id. A task left over from an earlier
            // choice would therefore replace the director just picked at the next load.
            draft->agentTask.reset();
            // resolveDirector() ignores a brief whose scope is another account's, so the scope has
            // to be written together with the id.
            draft->agentScope = *scope;
            // The brief is set on the state before it is saved, so a failed write does not undo
            // the choice.
            state->setDraft(draft);
            if (const std::shared_ptr<Defaults> &defaults = state->model().environment().defaults) {
                try {
                    defaults->setValue(storyChatBriefKey(*scope), draft->toJSON().serialized());
                    defaults->sync();
                } catch (...) {
                    // A brief that cannot be written stays on screen only.
                }
            }
        }
        state->setAgentError(std::nullopt);
        co_return;
    }

    const QString storyboardID = state->selected()->project.id;
    const WorkspaceToolCaller call = toolsOf(state->model(), *scope);
    // The arguments in a local of their own: GCC 12 cannot keep a braced list inside a co_await in a coroutine frame.
    const JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(storyboardID)},
        {QStringLiteral("agent_id"), JSONValue(director.id)}};
    const JSONValue::Object reply = co_await call(QStringLiteral("set_film_agent"), arguments);
    // Another film open now (or none): the assignment was made for the film it was asked for, which reads its
    // director again when it is opened.
    if (!state || !state->selected() || state->selected()->project.id != storyboardID
        || state->accountScope() != scope)
        co_return;
    const auto agent = reply.find(QStringLiteral("agent"));
    const JSONValue *id = agent == reply.end() || !agent->second.isObject() ? nullptr : agent->second.find("id");
    // The id may come as a string, a number or a Boolean, and is compared as text: a numeric 42
    // confirms the director "42". A missing id stays empty and cannot equal director.id, which was
    // checked above to be non-empty, so it ends in invalidResponse.
    const std::optional<QString> confirmed =
        id && (id->isString() || id->isNumber() || id->isBool()) ? id->plainText() : std::nullopt;
    if (confirmed != director.id)
        throw MCPClientError::invalidResponse();
    state->setAgent(AccountDirector::fromJSON(agent->second, false));
    state->setAgentError(std::nullopt);
}

QCoro::Task<> StoryChatDirectorAssignment::refreshDecisions(CancellationToken token)
{
    QPointer<StoryChatWorkspaceState> state(m_state);
    if (!state)
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!state->selected() || !scope) {
        state->decisions()->reset();
        co_return;
    }
    const QString threadID = state->selected()->id;
    const QStringList ids = decisionMessageIDs(*state);
    // The token is looked at before the load starts; load() itself is not given it.
    if (token.isCancelled())
        co_return;
    co_await state->decisions()->load(threadID, ids, toolsOf(state->model(), *scope));
}

QCoro::Task<> StoryChatDirectorAssignment::assignShownDirector()
{
    QPointer<StoryChatWorkspaceState> state(m_state);
    // Unlike applyPickedDirector(), a missing film, director or account is no error here: the
    // press has nothing to assign and ends quietly.
    if (!state || !state->selected() || !state->agent())
        co_return;
    const std::optional<QString> scope = state->accountScope();
    if (!scope)
        co_return;
    co_await state->agentRun()->assign(state->agent()->id, state->selected()->project.id,
        toolsOf(state->model(), *scope));
}

} // namespace tessary
