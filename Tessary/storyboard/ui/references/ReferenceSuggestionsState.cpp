/*
 * Drives a round of asking for proposals and keeps the person's choice. analyze() records the ids
 * already on the board, runs the free action and then starts waitForProposals(), which reloads the
 * board until an unknown id appears or the passes run out. Changes are announced with changed(),
 * and listeners read the values back. The coroutines can resume after the object is gone, so they
 * hold a guarded pointer and test it after waiting.
 */
#include "Tessary/storyboard/ui/references/ReferenceSuggestionsState.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/references/ReferenceSuggestionRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include <QPointer>

#include <chrono>

namespace tessary {

namespace {

constexpr std::chrono::milliseconds kPassInterval{5000};

// Order is kept, so a mere reordering also counts as a change in proposalsChanged().
QStringList idsInOrder(const std::vector<StoryboardReferenceSlot> &proposals)
{
    QStringList ids;
    for (const StoryboardReferenceSlot &slot : proposals)
        ids << slot.id();
    return ids;
}

} // namespace

ReferenceSuggestionServices ReferenceSuggestionServices::of(AppModel &model)
{
    const QPointer<WorkspaceToolHub> hub = WorkspaceToolHub::of(model);
    const QPointer<StoryboardProjects> projects = StoryboardProjects::of(model);
    ReferenceSuggestionServices services;
    services.accountScope = hubAccountScope(hub);
    services.selectedStoryboardID = openStoryboardID(projects);
    services.callTool = hubScopedToolCaller(hub);
    // Reads the board at each call, so the state sees reloads without keeping its own list, and
    // gives an empty one once the projects object is gone.
    services.proposals = [projects]() -> std::vector<StoryboardReferenceSlot> {
        return projects ? projects->storyboardReferenceBoard().referenceSlots : std::vector<StoryboardReferenceSlot>{};
    };
    services.refresh = storyboardsRefresh(projects);
    services.defaults = model.environment().defaults;
    services.sleeper = model.environment().sleeper;
    return services;
}

ReferenceSuggestionsState::ReferenceSuggestionsState(QString projectID, std::optional<GenerationSourceOption> source,
    ReferenceSuggestionServices services, QObject *parent)
    : QObject(parent)
    , m_projectID(std::move(projectID))
    , m_source(std::move(source))
    , m_services(std::move(services))
{
    if (m_services.defaults && m_services.sleeper) {
        m_analysis = new SceneFreeAction(*m_services.defaults, *m_services.sleeper, this);
        followFreeAction(m_analysis, this, &ReferenceSuggestionsState::changed);
    }
    // Marks what is on the board at opening as already seen, so a reload that brings the same list
    // ticks nothing.
    m_lastIDs = idsInOrder(proposals());
}

// The wait and the action refer to the sleeper and the defaults held here: they go first.
ReferenceSuggestionsState::~ReferenceSuggestionsState()
{
    m_wait.cancel();
    // Deleted by hand: as a child it would go only in ~QObject(), after m_services has released
    // the defaults and the sleeper.
    delete m_analysis;
}

std::vector<StoryboardReferenceSlot> ReferenceSuggestionsState::proposals() const
{
    return m_services.proposals ? m_services.proposals() : std::vector<StoryboardReferenceSlot>{};
}

std::vector<StoryboardReferenceSlot> ReferenceSuggestionsState::newProposals() const
{
    // Before the first analysis m_slotsBefore is empty, so the whole board counts as new.
    return newReferenceSlots(proposals(), m_slotsBefore);
}

bool ReferenceSuggestionsState::canAnalyze() const
{
    return !m_waiting && !(m_analysis && m_analysis->busy());
}

bool ReferenceSuggestionsState::canGenerate() const
{
    return m_source.has_value() && !chosenProposals(m_chosen, proposals()).empty();
}

void ReferenceSuggestionsState::setChosen(const QString &id, bool on)
{
    // insert() and erase() tell whether the set really changed, so ticking an id twice emits
    // changed() once.
    const bool changedChoice = on ? m_chosen.insert(id).second : m_chosen.erase(id) > 0;
    if (changedChoice)
        Q_EMIT changed();
}

void ReferenceSuggestionsState::toggleAll()
{
    m_chosen = toggleAllProposals(m_chosen, proposals());
    Q_EMIT changed();
}

void ReferenceSuggestionsState::proposalsChanged()
{
    const std::vector<StoryboardReferenceSlot> now = proposals();
    const QStringList ids = idsInOrder(now);
    if (ids == m_lastIDs)
        return;
    m_lastIDs = ids;
    m_chosen = adoptNewProposals(m_chosen, now, m_slotsBefore);
    Q_EMIT changed();
}

void ReferenceSuggestionsState::setWaiting(bool waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    Q_EMIT changed();
}

QCoro::Task<> ReferenceSuggestionsState::analyze()
{
    QPointer<ReferenceSuggestionsState> self(this);
    if (!canAnalyze() || !m_analysis || !m_services.callTool)
        co_return;
    const std::optional<QString> scope = m_services.accountScope ? m_services.accountScope() : std::nullopt;
    if (!scope)
        co_return;
    if (!m_services.selectedStoryboardID || m_services.selectedStoryboardID() != m_projectID)
        co_return;
    const auto call = m_services.callTool;
    QString thread;
    try {
        thread = co_await askFilmThread(call, m_projectID, *scope);
    } catch (...) {
        // No thread: nothing is sent and nothing is said.
        co_return;
    }
    if (!self)
        co_return;
    // Taken after the thread is known and just before the action runs: with A and B on the board
    // now, a later A, B, C makes C the only new one.
    m_slotsBefore = referenceSlotIDs(proposals());
    m_note.reset();
    const QString action = QString::fromLatin1(kAction);
    const QString key = m_projectID + QStringLiteral(".suggest");
    JSONValue::Object parameters{
        {QStringLiteral("include_characters"), JSONValue(false)}, {QStringLiteral("user_brief"), JSONValue(m_brief)}};
    QPointer<SceneFreeAction> analysis(m_analysis);
    const QString runScope = *scope;
    WorkspaceToolCaller caller = callerForScope(call, runScope);
    Q_EMIT changed();
    co_await analysis->run(action, std::move(parameters), thread, runScope, key, std::move(caller));
    if (!self || !analysis || !analysis->complete())
        co_return;
    // The result was taken: the next analysis of the film is a new request.
    analysis->acknowledge(action, thread, runScope, key);
    // Set before the wait starts, since its loop runs only while m_waiting is true.
    setWaiting(true);
    const QPointer<ReferenceSuggestionsState> held(this);
    m_wait.start([held](CancellationToken token) -> QCoro::Task<> {
        if (held)
            co_await held->waitForProposals(std::move(token));
    });
}

QCoro::Task<> ReferenceSuggestionsState::waitForProposals(CancellationToken token)
{
    QPointer<ReferenceSuggestionsState> self(this);
    m_passes = 0;
    while (m_waiting && newProposals().empty()) {
        // Tested before sleeping, so the last reload is still looked at: the counts 0 to 23 each
        // sleep and reload, 24 × 5000 ms = 120 s of sleep in all, and at 24 the look ends.
        if (m_passes == kSuggestionPasses) {
            // Nothing came: the sheet is idle again and may analyse once more.
            m_note = applicationText(QStringLiteral("No new proposals yet."));
            // The note is stored first because this call emits changed(), upon which the sheet
            // reads it.
            setWaiting(false);
            co_return;
        }
        if (!m_services.sleeper)
            co_return;
        try {
            co_await m_services.sleeper->sleepFor(kPassInterval, token);
        } catch (...) {
            // Closed: the look ends here.
            co_return;
        }
        if (!self || token.isCancelled())
            co_return;
        if (m_services.refresh)
            co_await m_services.refresh();
        // The reload suspends too, so the object or the wait may have ended meanwhile; m_passes
        // must not be touched then.
        if (!self || token.isCancelled())
            co_return;
        ++m_passes;
        // The board's own change signal is connected only by the sheet built over a model, so new
        // proposals are adopted here as well; if that already happened, the unchanged ids make
        // this call do nothing.
        proposalsChanged();
    }
}

bool ReferenceSuggestionsState::generate()
{
    if (!m_source || !m_services.startBatch)
        return false;
    std::vector<StoryboardReferenceSlot> picked = chosenProposals(m_chosen, proposals());
    if (picked.empty())
        return false;
    m_services.startBatch(std::move(picked), *m_source);
    return true;
}

} // namespace tessary
