/*
 * Prices several scenes of one film and then voices them in order, with m_busy keeping a pricing
 * and a run from overlapping. prepare() asks for the film's thread, has one ScenePaidAction quote
 * each scene and publishes the items when all have a price. run() takes those same runners and
 * amounts, so a pricing has to come first, and empties the batch when it ends. Both are coroutines
 * that may outlive the object, so they look at a QPointer to it after a wait before touching
 * members.
 */
#include "Tessary/narration/NarrationVoiceBatch.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <algorithm>

namespace tessary {

namespace {

// Quoting, running and the lookup of held requests all pass this same value, so a request stored
// by a run can be found again.
const QString kNarration = QStringLiteral("narration");

// One workspace call of the batch for the scope its operation began with; nothing is sent once the hub is gone.
QCoro::Task<JSONValue::Object> callForBatch(QPointer<WorkspaceToolHub> hub, QString scope, QString name,
    JSONValue::Object arguments)
{
    // The parameters are taken by value because the coroutine frame must own them while the call
    // is suspended.
    if (!hub)
        throw CancellationError();
    JSONValue::Object answer = co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), std::move(scope));
    co_return answer;
}

WorkspaceToolCaller callerFor(QPointer<WorkspaceToolHub> hub, QString scope)
{
    // The account scope is fixed when the caller is made, so a later change of account does not
    // redirect a batch under way. The lambda is no coroutine itself: it copies its captures into
    // callForBatch, whose frame then no longer depends on the lambda.
    return [hub, scope](QString name, JSONValue::Object arguments) {
        return callForBatch(hub, scope, std::move(name), std::move(arguments));
    };
}

JSONValue::Object voiceParameters(const StoryboardScene &scene)
{
    // The service is told the scene's position, while target() builds the receipt key from the
    // uid, so the key stays the same when a scene moves.
    return {{QStringLiteral("action"), JSONValue(QStringLiteral("voice"))},
        {QStringLiteral("scene_index"), JSONValue(static_cast<double>(scene.position))}};
}

} // namespace

NarrationVoiceBatch::NarrationVoiceBatch(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_hub(WorkspaceToolHub::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
    , m_savedWork(&model.savedWork())
{
    connect(&model.savedWork(), &SavedWork::changed, this, &NarrationVoiceBatch::dropFailureOfLetGoRequest);
}

void NarrationVoiceBatch::dropFailureOfLetGoRequest()
{
    // A change that arrives during a run is passed over here; run() calls this once more after
    // clearing m_busy, so it is not lost.
    if (!m_heldFailure || m_busy)
        return;
    // The lookup uses the account and thread stored with the failure, not the current ones, so
    // switching accounts alone does not count as letting the request go.
    if (ScenePaidAction::holdsRequest(m_savedWork.data(), kNarration, m_heldFailure->thread, m_heldFailure->scope,
            m_heldFailure->target))
        return;
    // The button over the scene no longer reads Check again: nothing here says it does.
    m_heldFailure.reset();
    m_failure.reset();
    Q_EMIT changed();
}

NarrationVoiceBatch::~NarrationVoiceBatch()
{
    // The runners refer to the defaults and the sleeper held here: they go first.
    m_items.clear();
}

double NarrationVoiceBatch::total() const
{
    double sum = 0;
    // Firm prices and estimates add up alike: 3 credits and an estimate of 4.5 give 7.5. An empty
    // batch gives 0.
    for (const Item &item : m_items)
        sum += item.credits;
    return sum;
}

std::vector<StoryboardScene> NarrationVoiceBatch::heldScenes(const std::vector<StoryboardScene> &scenes) const
{
    const std::optional<QString> scope = accountScope();
    std::vector<StoryboardScene> held;
    if (!scope || !m_thread)
        return held;
    for (const StoryboardScene &scene : scenes) {
        if (ScenePaidAction::holdsRequest(m_savedWork.data(), kNarration, *m_thread, *scope, target(scene)))
            held.push_back(scene);
    }
    return held;
}

SavedWork *NarrationVoiceBatch::savedWork() const
{
    return m_savedWork;
}

void NarrationVoiceBatch::learnThread(const QString &threadID)
{
    // Priced items were quoted on the current thread and run() sends them to m_thread, so the
    // thread must not change under them. While no thread is set, the comparison is unequal and the
    // first id is taken.
    if (m_busy || !m_items.empty() || m_thread == threadID)
        return;
    m_thread = threadID;
    Q_EMIT changed();
}

bool NarrationVoiceBatch::checksAgainOnly() const
{
    // all_of is true for an empty range, so without the first test an empty batch would count as
    // held requests.
    return !m_items.empty()
        && std::all_of(m_items.begin(), m_items.end(), [](const Item &item) { return item.action->lost(); });
}

QString NarrationVoiceBatch::target(const StoryboardScene &scene)
{
    return QStringLiteral("narration-voice:") + scene.uid;
}

QString NarrationVoiceBatch::unpricedText()
{
    return mcp::clientText("The server did not name a price for every scene. Nothing was started.");
}

QString NarrationVoiceBatch::unfinishedText()
{
    return mcp::clientText("Voicing stopped before the scene was finished. Inspect the film before retrying.");
}

QString NarrationVoiceBatch::noFilmText()
{
    return mcp::clientText("The film's narration has not been read yet. Open the film again and retry.");
}

std::optional<QString> NarrationVoiceBatch::accountScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

void NarrationVoiceBatch::stopPricing(std::optional<QString> failure)
{
    // A pricing failure speaks of no held request, so a later change in the saved work must not
    // remove it. The items need no clearing: prepare() emptied them and fills them only on
    // success.
    m_heldFailure.reset();
    m_failure = std::move(failure);
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<bool> NarrationVoiceBatch::prepare(std::vector<StoryboardScene> scenes, QString projectID)
{
    const std::optional<QString> scope = accountScope();
    if (!scope || m_busy)
        co_return false;
    QPointer<NarrationVoiceBatch> self(this);
    // Set before the first wait, so a second prepare() or a run() called meanwhile returns at
    // once.
    m_busy = true;
    m_failure.reset();
    m_heldFailure.reset();
    m_items.clear();
    m_done = 0;
    Q_EMIT changed();

    if (projectID.isEmpty() || !m_defaults || !m_sleeper) {
        // No film to ask the thread of.
        stopPricing(noFilmText());
        co_return false;
    }
    const WorkspaceToolCaller call = callerFor(m_hub, *scope);
    QString threadID;
    try {
        threadID = co_await askFilmThread(call, projectID);
    } catch (...) {
        // The object may be gone when the thread request fails; then there is nobody to report to.
        if (self)
            stopPricing(actionFailureMessage(std::current_exception()));
        co_return false;
    }
    if (!self)
        co_return false;
    // Stored before the test for an empty list, so heldScenes() can work even when there is
    // nothing to price.
    m_thread = threadID;
    if (scenes.empty()) {
        stopPricing(std::nullopt);
        co_return false;
    }

    // Collected aside so that a partly priced batch is never offered: if the third of three scenes
    // has no price, the first two are dropped with this vector.
    std::vector<Item> priced;
    for (const StoryboardScene &scene : scenes) {
        auto action = std::make_shared<ScenePaidAction>(*m_defaults, *m_sleeper, m_savedWork.data());
        const QString key = target(scene);
        // The quote gets the same key that run() passes later as item.target, which ties price,
        // receipt and held request to one scene.
        co_await action->quote(kNarration, voiceParameters(scene), threadID, *scope, key, call);
        if (!self)
            co_return false;
        const ScenePaidAction::Price &price = action->price();
        switch (price.kind) {
        case ScenePaidAction::Price::Kind::credits:
        case ScenePaidAction::Price::Kind::estimate:
            priced.push_back(Item{scene, action, price.amount, key});
            break;
        case ScenePaidAction::Price::Kind::unavailable:
            stopPricing(price.reason);
            co_return false;
        default:
            stopPricing(unpricedText());
            co_return false;
        }
    }
    m_items = std::move(priced);
    m_busy = false;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> NarrationVoiceBatch::run()
{
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_thread || m_busy)
        co_return;
    QPointer<NarrationVoiceBatch> self(this);
    m_busy = true;
    Q_EMIT changed();
    // The loop walks a copy, so its item references do not hang on m_items if the object is
    // destroyed during a wait.
    const std::vector<Item> items = m_items;
    const QString threadID = *m_thread;
    const WorkspaceToolCaller call = callerFor(m_hub, *scope);
    for (const Item &item : items) {
        co_await item.action->run(kNarration, item.credits, threadID, *scope, item.target, call);
        if (!self)
            co_return;
        // The error is tested before completion so that the runner's own message wins over the
        // general text for an unfinished scene.
        if (item.action->error()) {
            m_failure = item.action->error();
            if (item.action->lost())
                m_heldFailure = HeldFailure{item.target, threadID, *scope};
            // Later scenes are not sent after a failure. With three items and a failure in the
            // second, m_done stays 1 and the third is never run.
            break;
        }
        if (!item.action->complete()) {
            m_failure = unfinishedText();
            break;
        }
        ++m_done;
        Q_EMIT changed();
    }
    // The items go before the film is read again, but m_busy stays set until that read ends, so no
    // new pricing can start in between.
    m_items.clear();
    Q_EMIT changed();
    co_await refreshStoryboardsAfterNarration(m_projects);
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
    // Let go while the film was read again.
    dropFailureOfLetGoRequest();
}

QCoro::Task<> refreshStoryboardsAfterNarration(QPointer<StoryboardProjects> projects)
{
    if (!projects)
        co_return;
    // Nothing may escape here: run() clears m_busy after this wait, and an exception would leave
    // the batch busy for good.
    try {
        co_await projects->refreshStoryboards();
    } catch (...) {
        // The reload reports its own failures; none of them belongs to the narration call.
    }
}

} // namespace tessary
