/*
 * Runs the work behind a production view and edits the ProductionState it holds by reference.
 * Showing the view reads the inputs, starts the settings and pricing tasks under keys made from
 * them and, the first time, settles the sources and the stage. After that, the reaction methods
 * and the state's change signal lead to evaluateTasks, which offers fresh keys to the task slots.
 * Without an embedded stage, a periodic coroutine and a refresh on window activation also run, and
 * both stamp lastRefresh.
 */
#include "Tessary/storyboard/ui/production/ProductionController.h"

#include <QLoggingCategory>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcProduction, "tessary.storyboard.production")

// The pricing pass of one stage: nothing on a stage without prices.
QCoro::Task<> priceStage(std::function<QCoro::Task<>(StoryboardMediaType, CancellationToken)> refresh,
    std::optional<StoryboardMediaType> kind, CancellationToken token)
{
    if (!kind || !refresh)
        co_return;
    co_await refresh(*kind, std::move(token));
}

// The callable and the ID are taken by value so that the coroutine's frame owns them while it is
// suspended; references could dangle once the caller returns.
QCoro::Task<> loadSettings(std::function<QCoro::Task<>(QString)> load, QString storyboardID)
{
    if (!load)
        co_return;
    co_await load(std::move(storyboardID));
}

QCoro::Task<> refreshOnce(std::function<QCoro::Task<>()> refresh)
{
    if (!refresh)
        co_return;
    co_await refresh();
}

} // namespace

ProductionController::ProductionController(ProductionState &state, ProductionServices services,
    std::optional<QString> embeddedStage, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_services(std::move(services))
    , m_embeddedStage(std::move(embeddedStage))
{
    // The empty deleter means the shared pointer does not own the system object, so releasing it
    // destroys nothing.
    if (!m_services.clock)
        m_services.clock = std::shared_ptr<Clock>(&systemClock(), [](Clock *) {});
    if (!m_services.sleeper)
        m_services.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    // A change of the stage or the sources changes the pricing key.
    connect(&m_state, &ProductionState::changed, this, [this](ProductionState::Aspect aspect) {
        // Edits of the width or the refresh time belong to the stage group too, so the active
        // stage is compared with the one last priced before the tasks are evaluated again.
        const bool stageMoved = aspect == ProductionState::Aspect::stage && m_state.stage().activeStage != m_pricedStage;
        if (stageMoved || aspect == ProductionState::Aspect::sources)
            evaluateTasks();
    });
}

ProductionController::~ProductionController()
{
    hidden();
}

QDateTime ProductionController::now() const
{
    return m_services.clock->currentDateTime();
}

void ProductionController::shown()
{
    if (m_shown)
        return;
    m_shown = true;
    // The time outlives hiding: a later showing keeps the earlier value, so the time spent away
    // counts towards the activation refresh.
    if (!m_state.stage().lastRefresh.isValid())
        m_state.editStage([&](ProductionState::Stage &stage) { stage.lastRefresh = now(); });
    if (m_services.performanceEvent)
        m_services.performanceEvent("storyboard.appear");
    const ProductionInputs inputs = m_services.inputs ? m_services.inputs() : ProductionInputs{};
    m_projectID = inputs.projectID;
    evaluateTasks(inputs);
    if (!m_reacting) {
        // The first stage and the sources, once.
        m_state.setSources(reconcileSources(m_state.sources(), inputs));
        if (m_embeddedStage) {
            m_state.editStage([&](ProductionState::Stage &stage) {
                stage.activeStage = *m_embeddedStage;
                stage.dockCollapsed = true;
                stage.didResolveInitialStage = true;
            });
        } else {
            // This may choose nothing, when there is no snapshot yet or the storyboard is loading.
            // inputsChanged then tries again, which is why m_reacting is set either way.
            takeFirstSnapshot(inputs);
        }
        m_reacting = true;
    }
    // The stand-alone form keeps the storyboard current, one loop per project.
    if (!m_embeddedStage)
        m_refreshLoop.start(m_projectID, [this](CancellationToken token) { return refreshLoop(std::move(token)); });
}

void ProductionController::hidden()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_settingsTask.cancel();
    m_pricingTask.cancel();
    m_refreshLoop.cancel();
}

ProductionRefreshReading ProductionController::refreshReading() const
{
    if (m_services.refreshReading)
        return m_services.refreshReading();
    if (!m_services.inputs)
        return {};
    const ProductionInputs inputs = m_services.inputs();
    return ProductionRefreshReading{inputs.activeWork, inputs.selectedStoryboardID, inputs.selectedSceneID};
}

void ProductionController::evaluateTasks()
{
    if (m_shown && m_services.inputs)
        evaluateTasks(m_services.inputs());
}

void ProductionController::evaluateTasks(const ProductionInputs &inputs)
{
    if (!m_shown)
        return;
    const QString storyboardID = inputs.projectID;
    // The closures of both tasks capture copies of the service callables instead of this, so a
    // started load does not reach back into the controller.
    m_settingsTask.start(projectSettingsKey(inputs), [load = m_services.loadProjectSettings, storyboardID](CancellationToken) {
        return loadSettings(load, storyboardID);
    });
    const QString &stage = m_state.stage().activeStage;
    m_pricedStage = stage;
    m_pricingTask.start(pricingRequestKey(inputs, stage, m_state.sources()),
        [refresh = m_services.refreshPricing, kind = pricingKind(stage)](CancellationToken token) {
            return priceStage(refresh, kind, std::move(token));
        });
}

void ProductionController::takeFirstSnapshot(const ProductionInputs &inputs)
{
    if (m_embeddedStage || m_state.stage().didResolveInitialStage || !inputs.snapshot)
        return;
    // The snapshot of a storyboard still being opened comes before its cast: the choice waits for the whole load,
    // so that it reads the cast of this storyboard.
    if (inputs.workspaceState.which == StoryboardWorkspaceState::Case::loading)
        return;
    const QString first = initialStage(inputs);
    m_state.editStage([&](ProductionState::Stage &stage) {
        stage.activeStage = first;
        stage.didResolveInitialStage = true;
    });
}

void ProductionController::inputsChanged()
{
    // m_reacting stays true while the view is hidden: evaluateTasks then leaves the tasks alone,
    // but the first stage can still be chosen.
    if (!m_reacting || !m_services.inputs)
        return;
    const ProductionInputs inputs = m_services.inputs();
    evaluateTasks(inputs);
    takeFirstSnapshot(inputs);
}

void ProductionController::serverInfoChanged()
{
    if (!m_reacting || !m_services.inputs)
        return;
    m_state.setSources(reconcileSources(m_state.sources(), m_services.inputs()));
}

void ProductionController::setEmbeddedStage(std::optional<QString> stage)
{
    if (!m_embeddedStage)
        return; // the stand-alone form has no embedded stage to follow
    if (stage)
        m_embeddedStage = stage;
    if (!m_reacting || !stage)
        return;
    m_state.editStage([&](ProductionState::Stage &frame) { frame.activeStage = *stage; });
}

void ProductionController::setWindowActivity(WindowActivity activity)
{
    const WindowActivity before = m_state.stage().windowActivity;
    if (before == activity)
        return;
    // Recorded before the early return, so in the embedded form and while hidden too: the refresh
    // loop reads the activity from the state.
    m_state.editStage([&](ProductionState::Stage &stage) { stage.windowActivity = activity; });
    if (m_embeddedStage || !m_shown)
        return;
    const QDateTime last = m_state.stage().lastRefresh;
    // With no valid last refresh the elapsed time is 0. A refresh at 12:00:00 and a change at
    // 12:01:30 give 90,000 ms.
    const auto elapsed = std::chrono::milliseconds(last.isValid() ? last.msecsTo(now()) : 0);
    if (!activationRefreshes(before, activity, elapsed, refreshReading().activeWork))
        return;
    // Stamped when the refresh starts, not when it ends, so that a second quick return of the
    // window measures from this one.
    m_state.editStage([&](ProductionState::Stage &stage) { stage.lastRefresh = now(); });
    m_activationRefresh.start([refresh = m_services.refreshStoryboards](CancellationToken) { return refreshOnce(refresh); });
}

void ProductionController::setProductionWidth(qreal width)
{
    m_state.editStage([&](ProductionState::Stage &stage) { stage.productionWidth = width; });
}

QCoro::Task<> ProductionController::refreshLoop(CancellationToken token)
{
    // The controller can be destroyed while the coroutine is suspended. The guarded pointer is
    // checked after each co_await before a member is touched, and the local shared pointer keeps
    // its hold on the sleeper through the sleep.
    QPointer<ProductionController> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_services.sleeper;
    while (!token.isCancelled()) {
        try {
            co_await sleeper->sleepFor(kProductionRefreshInterval, token);
        } catch (const CancellationError &) {
        } catch (...) {
            qCWarning(lcProduction) << "the storyboard refresh could not sleep";
        }
        if (!self || token.isCancelled())
            co_return;
        // Read after the sleep, so the decision rests on the current work and selection; a refusal
        // waits for another full interval.
        const ProductionRefreshReading reading = refreshReading();
        if (!refreshLoopReloads(reading.activeWork, m_state.stage().windowActivity))
            continue;
        // The refresh of the open storyboard, step by step so that a cancelled loop stops between them.
        if (reading.storyboardID && m_services.loadStoryboard) {
            auto loading = m_services.loadStoryboard(*reading.storyboardID, reading.sceneID, false);
            co_await std::move(loading);
            if (!self || token.isCancelled())
                co_return;
        }
        if (m_services.loadStoryboardProjects) {
            auto listing = m_services.loadStoryboardProjects();
            co_await std::move(listing);
            // Only the controller's life is checked here: the loads are done, so the time is noted
            // even if the loop was cancelled meanwhile, and the loop condition then ends it.
            if (!self)
                co_return;
        }
        m_state.editStage([&](ProductionState::Stage &stage) { stage.lastRefresh = now(); });
    }
}

} // namespace tessary
