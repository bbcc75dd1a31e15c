/*
 * Reads and keeps what the plan of one film shows, and sends the two edits that concern its
 * director. runTasks starts load and loadPreparations in separate slots; both wait for service
 * replies, write the members and emit changed(). The state can be destroyed while a coroutine
 * waits, so a QPointer is tested after a wait before a member is touched. The edits do not store
 * the new director or ceiling: on success they raise the agent revision, which is part of loadKey,
 * so the next runTasks with that revision loads again.
 */
#include "Tessary/directors/DirectorPlanState.h"

#include "Tessary/directors/DirectorChanges.h"
#include "Tessary/directors/DirectorPlanRules.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/WhenAll.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QPointer>

#include <cmath>
#include <memory>

namespace tessary {

const QString DirectorPlanState::kDetailsOpenKey = QStringLiteral("director.plan.detailsOpen");

bool sceneInFilm(const StoryboardScene &scene)
{
    const auto inFilm = scene.cardFields.find(QStringLiteral("in_film"));
    // A missing key or a value that is no bool leaves the scene in the film, because an empty
    // result also differs from false.
    return inFilm == scene.cardFields.end() || inFilm->second.asBool() != false;
}

std::vector<StoryboardScene> filmScenes(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> film;
    for (const StoryboardScene &scene : scenes) {
        if (sceneInFilm(scene))
            film.push_back(scene);
    }
    return film;
}

std::vector<StoryboardScene> scenesNeedingPreparation(const std::vector<StoryboardScene> &scenes)
{
    std::vector<StoryboardScene> chosen;
    for (const StoryboardScene &scene : scenes) {
        if (scene.hasVideo || !sceneInFilm(scene))
            continue;
        const auto prep = scene.cardFields.find(QStringLiteral("prep_status"));
        if (prep != scene.cardFields.end() && prep->second.plainText())
            continue;
        // The presence of the key is enough; its value is not looked at.
        if (scene.cardFields.contains(QStringLiteral("keyframe_as_reference")))
            continue;
        chosen.push_back(scene);
    }
    return chosen;
}

std::optional<qint64> roundedEstimate(std::optional<double> minutes)
{
    if (!minutes || !std::isfinite(*minutes) || *minutes <= 0)
        return std::nullopt;
    const double rounded = std::round(*minutes); // halves away from zero
    // Tested after the rounding and before the cast, since converting a double outside the range
    // of qint64 is undefined. 2.5 has become 3 here and passes.
    if (rounded >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

DirectorPlanState::DirectorPlanState(Inputs inputs, QString projectID, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_projectID(std::move(projectID))
{
    if (m_inputs.defaults)
        m_detailsOpen = m_inputs.defaults->boolean(kDetailsOpenKey);
}

DirectorPlanState::Inputs DirectorPlanState::modelInputs(AppModel &model)
{
    // The lambdas that capture this pointer may be called after the model is gone; it then reads
    // null, and they return no storyboard, return no scenes or do nothing.
    QPointer<AppModel> pointer(&model);
    Inputs inputs;
    inputs.call = workspaceToolCall(model);
    inputs.accountScope = accountScopeReader(model);
    inputs.selectedStoryboardID = [pointer]() -> std::optional<QString> {
        return pointer ? pointer->openStoryboard().selectedStoryboardID() : std::nullopt;
    };
    inputs.storyboardScenes = [pointer]() {
        return pointer ? pointer->openStoryboard().storyboardScenes() : std::vector<StoryboardScene>{};
    };
    inputs.language = [] { return AppLanguage::current(); };
    // Borrowed, not owned: the defaults have to outlive the state that gets these inputs.
    inputs.defaults = model.environment().defaults.get();
    inputs.raiseAgentRevision = [pointer] {
        if (DirectorChanges *changes = pointer ? DirectorChanges::of(*pointer) : nullptr)
            changes->noteDirectorSaved();
    };
    return inputs;
}

void DirectorPlanState::setDetailsOpen(bool open)
{
    if (m_detailsOpen == open)
        return;
    m_detailsOpen = open;
    if (m_inputs.defaults)
        m_inputs.defaults->setValue(kDetailsOpenKey, open);
    emit changed();
}

std::vector<StoryboardScene> DirectorPlanState::filmScenes() const
{
    // The qualified name is needed because the member function hides the free one.
    return tessary::filmScenes(m_inputs.storyboardScenes());
}

QString DirectorPlanState::loadKey(qint64 agentRevision) const
{
    // Without an account the scope part is empty: project p1 at revision 3 gives "/p1/3". Signing
    // in therefore changes the key, and the next runTasks starts a new load.
    return m_inputs.accountScope().value_or(QString()) + u'/' + m_projectID + u'/' + QString::number(agentRevision);
}

QString DirectorPlanState::preparationsKey() const
{
    QStringList items;
    // A changed video status, a finished video or a new order of the scenes changes the key:
    // "p1/s1:queued:false" becomes "p1/s1:queued:true" once s1 has its video.
    for (const StoryboardScene &scene : m_inputs.storyboardScenes())
        items << scene.id + u':' + scene.videoStatus + u':' + (scene.hasVideo ? u"true" : u"false");
    return m_projectID + u'/' + items.join(u',');
}

void DirectorPlanState::runTasks(qint64 agentRevision)
{
    // Two slots keep the reads independent: a scene whose video status changes restarts the
    // preparation reads but not the load of the director. The weak pointer makes a task that
    // begins after destruction do nothing.
    QPointer<DirectorPlanState> self(this);
    m_loadTask.start(loadKey(agentRevision), [self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->load(token);
    });
    m_preparationsTask.start(preparationsKey(), [self](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->loadPreparations(token);
    });
}

void DirectorPlanState::cancelTasks()
{
    m_loadTask.cancel();
    m_preparationsTask.cancel();
}

bool DirectorPlanState::isCurrent(const CancellationToken &cancellation) const
{
    // Callers have to test their QPointer before calling this, as it reads members. With no
    // storyboard open the ids differ, and the result counts as stale.
    return !cancellation.isCancelled() && m_inputs.selectedStoryboardID() == m_projectID;
}

QCoro::Task<> DirectorPlanState::load(CancellationToken cancellation)
{
    const std::optional<QString> scope = m_inputs.accountScope();
    if (!scope)
        co_return;
    QPointer<DirectorPlanState> self(this);
    m_loading = true;
    m_failure.reset();
    // The old values go before the first request, so a read that fails below leaves its value
    // unknown and not that of an earlier load.
    m_budget.reset();
    m_agent.reset();
    m_eta.reset();
    m_assigned.reset();
    emit changed();
    const JSONValue::Object film{{QStringLiteral("storyboard_id"), JSONValue(m_projectID)}};
    // A copy held by the coroutine, like film and scope, so that the later requests need no member
    // of an object that may be gone.
    const ScopedToolCall call = m_inputs.call;

    try {
        auto calling = call(QStringLiteral("film_status"), film, *scope);
        const JSONValue::Object reply = co_await calling;
        const auto agent = reply.find(QStringLiteral("agent"));
        if (self && agent != reply.end() && agent->second.isObject() && isCurrent(cancellation)) {
            m_assigned = agent->second["assigned"].asBool();
            emit changed();
        }
    } catch (...) {
        // The assignment stays unknown.
    }
    if (!self)
        co_return;

    // The reads run one after another. A failure here or in the assignment read is swallowed; the
    // director's read below is the one that sets m_failure.
    try {
        JSONValue::Object arguments = film;
        arguments.insert_or_assign(QStringLiteral("action"), JSONValue("status"));
        auto calling = call(QStringLiteral("agent_run"), std::move(arguments), *scope);
        const JSONValue::Object reply = co_await calling;
        if (self && isCurrent(cancellation)) {
            const auto minutes = reply.find(QStringLiteral("eta_minutes"));
            m_eta = roundedEstimate(minutes == reply.end() ? std::nullopt : minutes->second.doubleValue());
            emit changed();
        }
    } catch (...) {
        // No estimate.
    }
    if (!self)
        co_return;

    std::exception_ptr failure;
    try {
        auto complexity = call(QStringLiteral("read_agent_complexity"), film, *scope);
        const JSONValue::Object reply = co_await complexity;
        const auto agentID = reply.find(QStringLiteral("agent_id"));
        const std::optional<QString> id = agentID == reply.end() ? std::nullopt : agentID->second.plainText();
        // Without a director id there is nothing to ask read_agent for, so the reply is treated
        // like a failed request and goes through the catch below.
        if (!id)
            throw MCPClientError::invalidResponse();
        if (!self)
            co_return;
        const QString language = m_inputs.language ? m_inputs.language() : QStringLiteral("en");
        auto reading = call(QStringLiteral("read_agent"),
            {{QStringLiteral("agent_id"), JSONValue(*id)}, {QStringLiteral("lang"), JSONValue(language)}}, *scope);
        const JSONValue::Object director = co_await reading;
        if (self && isCurrent(cancellation)) {
            m_agent = AccountDirector::fromJSON(JSONValue(director), false);
            const auto budget = director.find(QStringLiteral("budget_credits"));
            // A missing number leaves the ceiling unknown, which is not the same as 0, shown as
            // "off".
            m_budget = budget == director.end() ? std::nullopt : budget->second.doubleValue();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !cancellation.isCancelled())
        m_failure = actionFailureMessage(failure);
    m_loading = false;
    emit changed();
}

QCoro::Task<std::optional<QString>> DirectorPlanState::preparationStatus(StoryboardScene scene, QString storyboardID, QString scope)
{
    try {
        auto reading = m_inputs.call(QStringLiteral("read_scenes"),
            {{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}, {QStringLiteral("detail"), JSONValue("full")},
                {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), JSONValue(scene.uid)}})}},
            scope);
        const JSONValue::Object reply = co_await reading;
        const auto read = reply.find(QStringLiteral("scene"));
        if (read == reply.end())
            co_return std::nullopt;
        co_return read->second["agent_prep"]["status"].plainText();
    } catch (...) {
        // A failed read becomes an empty status, so one scene does not end the round for the
        // others.
        co_return std::nullopt;
    }
}

namespace {

// One round of reads, shared by its readers through a shared_ptr. It has no lock, because the
// readers run on the main thread and give way to each other at a co_await. "next" is the index of
// the first scene that no reader has taken.
struct PreparationRound {
    std::vector<StoryboardScene> scenes;
    std::size_t next = 0;
    std::map<QString, QString> statuses;
};

} // namespace

QCoro::Task<std::map<QString, QString>> DirectorPlanState::preparationStatuses(std::vector<StoryboardScene> scenes,
    QString storyboardID, QString scope)
{
    auto round = std::make_shared<PreparationRound>();
    round->scenes = std::move(scenes);
    QPointer<DirectorPlanState> self(this);
    // Each reader takes the next scene in list order when its read finished, so at most four are outstanding.
    const auto reader = [](QPointer<DirectorPlanState> plan, std::shared_ptr<PreparationRound> shared, QString id,
                            QString accountScope) -> QCoro::Task<> {
        while (plan && shared->next < shared->scenes.size()) {
            // The index moves on before the wait, so two readers cannot take the same entry. With
            // six scenes the four readers take 0 to 3, and whichever finishes first takes 4.
            const StoryboardScene scene = shared->scenes[shared->next++];
            auto reading = plan->preparationStatus(scene, id, accountScope);
            const std::optional<QString> status = co_await reading;
            if (status)
                shared->statuses.insert_or_assign(scene.id, *status);
        }
    };
    std::vector<QCoro::Task<>> readers;
    const std::size_t count = std::min<std::size_t>(kPreparationReadsAtOnce, round->scenes.size());
    for (std::size_t index = 0; index < count; ++index)
        readers.push_back(reader(self, round, storyboardID, scope));
    auto all = whenAll(std::move(readers));
    co_await all;
    co_return std::move(round->statuses);
}

QCoro::Task<> DirectorPlanState::loadPreparations(CancellationToken cancellation)
{
    const std::optional<QString> scope = m_inputs.accountScope();
    if (!scope)
        co_return;
    QPointer<DirectorPlanState> self(this);
    std::vector<StoryboardScene> chosen = scenesNeedingPreparation(m_inputs.storyboardScenes());
    if (chosen.empty()) {
        m_preparations.clear();
        emit changed();
        co_return;
    }
    auto reading = preparationStatuses(std::move(chosen), m_projectID, *scope);
    std::map<QString, QString> statuses = co_await reading;
    if (!self || !isCurrent(cancellation))
        co_return;
    // The earlier statuses stay visible until the new map is complete and are then replaced as a
    // whole, so a status that no read gave this time disappears.
    m_preparations = std::move(statuses);
    emit changed();
}

QCoro::Task<> DirectorPlanState::saveBudget(QString text)
{
    // m_savingBudget also keeps a second save from starting while one waits.
    if (m_savingBudget || !canSaveBudget(text) || !m_agent)
        co_return;
    // A copy, because a load that runs during the request resets m_agent.
    const AccountDirector director = *m_agent;
    const std::optional<double> ceiling = budgetNumber(text);
    const std::optional<QString> scope = m_inputs.accountScope();
    if (!ceiling || !scope || m_inputs.selectedStoryboardID() != m_projectID)
        co_return;
    QPointer<DirectorPlanState> self(this);
    m_savingBudget = true;
    emit changed();
    // Empty until a valid reply has come, then true or false by whether the reply has a
    // "forked_from" text. The test after the request therefore asks whether the save succeeded,
    // not whether it made a copy.
    std::optional<bool> forked;
    std::exception_ptr failure;
    try {
        // A whole number, so that the service never sees a fraction or "-0".
        const JSONValue::Object patch{{QStringLiteral("budget_credits"), JSONValue(double(qint64(*ceiling)))}};
        auto calling = m_inputs.call(QStringLiteral("edit_agent"),
            {{QStringLiteral("agent_id"), JSONValue(director.id)}, {QStringLiteral("patch"), JSONValue(patch)}}, *scope);
        const JSONValue::Object reply = co_await calling;
        const auto agent = reply.find(QStringLiteral("agent"));
        // A reply without the director's id is not accepted as saved, even though the request
        // itself did not fail.
        if (agent == reply.end() || !agent->second.isObject() || !agent->second["id"].plainText())
            throw MCPClientError::invalidResponse();
        const auto from = reply.find(QStringLiteral("forked_from"));
        forked = from != reply.end() && from->second.plainText().has_value();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (forked) {
        m_personalCopy = *forked;
        if (m_inputs.raiseAgentRevision)
            m_inputs.raiseAgentRevision();
    } else {
        m_failure = actionFailureMessage(failure);
    }
    // The announcement runs code outside this class that may destroy this object, so self is
    // tested again before the flag is cleared.
    if (!self)
        co_return;
    m_savingBudget = false;
    emit changed();
}

QCoro::Task<> DirectorPlanState::assign(AccountDirector director)
{
    const std::optional<QString> scope = m_inputs.accountScope();
    if (!scope || m_assigning)
        co_return;
    QPointer<DirectorPlanState> self(this);
    m_assigning = true;
    m_failure.reset();
    emit changed();
    std::exception_ptr failure;
    try {
        auto calling = m_inputs.call(QStringLiteral("set_film_agent"),
            {{QStringLiteral("storyboard_id"), JSONValue(m_projectID)}, {QStringLiteral("agent_id"), JSONValue(director.id)}},
            *scope);
        co_await calling;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The new director is not stored here; a load under the raised revision brings it.
    if (failure)
        m_failure = actionFailureMessage(failure);
    else if (m_inputs.raiseAgentRevision)
        m_inputs.raiseAgentRevision();
    if (!self)
        co_return;
    m_assigning = false;
    emit changed();
}

} // namespace tessary
