// Following a started job: the polling loop, the status call of a saved job, the recovery task the core starts for
// each saved job, the queue file, and jobs that the general chat started.
#include "Tessary/generation/runs/GenerationRuns.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/generation/runs/RunTexts.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessary {

namespace {

// Turns a configured interval into a wait that is valid for the sleeper. NaN, infinity, zero and
// negative values give no wait, and anything above a day is cut to 86400 s before the cast, so the
// product stays well inside qint64. 2.5 becomes 2500 ms; a fraction of a millisecond is dropped.
std::chrono::milliseconds secondsToWait(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(qint64(std::min(seconds, 86400.0) * 1000));
}

// Prefers the sleeper set in the model's environment and falls back to the system one, so the
// waits in `track` can be replaced from outside. It returns a reference, so the chosen sleeper has
// to outlive the wait.
Sleeper &sleeperOf(const AppModel &model)
{
    return model.environment().sleeper ? *model.environment().sleeper : systemSleeper();
}

bool isSoundKind(CreationKind kind)
{
    return kind == CreationKind::music || kind == CreationKind::speech;
}

} // namespace

// Picks the tool and arguments for one poll. The router's choice from the provider's current tools
// wins; the pair saved with the job is the fallback when there are no connections, the provider
// has no server info, or no tool fits. `track` asks again before each poll, so a tool list that
// arrives later is picked up.
std::pair<QString, JSONValue::Object> GenerationRuns::statusCall(const PendingGeneration &pending) const
{
    if (pending.keepsStatusTool != true) {
        // The lambda returns a reference to avoid copying the tool list, so the "nothing known"
        // cases need the static empty vector to refer to.
        const auto &tools = [&]() -> const std::vector<MCPTool> & {
            static const std::vector<MCPTool> none;
            const auto *connections = ProviderConnections::of(model());
            if (!connections)
                return none;
            const auto found = connections->serverInfo().find(pending.providerID);
            return found == connections->serverInfo().end() ? none : found->second.tools;
        }();
        const GenerationRouter router = generationRouter(pending.providerID);
        if (const auto tool = router.statusTool(pending.kind, tools))
            return {tool->name, router.statusArguments(tool->inputSchema, pending.jobID)};
    }
    return {pending.statusToolName, pending.statusArguments};
}

// Polls one job until it yields assets, fails or uses up its attempts. Normal return means the
// assets went to `completeGeneration`; every other ending is an exception, and the queue tells the
// callers which kind: a job that is over has been removed, one worth asking about again is still
// there. `pending` is taken by value because the coroutine needs it across suspensions.
QCoro::Task<> GenerationRuns::track(PendingGeneration pending, std::shared_ptr<MCPClient> client, bool resumed,
    CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    // Copied, so attempts and intervals stay fixed for this run even if the configuration changes;
    // the result rules are read afresh after each answer instead.
    const PollingConfiguration polling = model().configuration().routing.polling;
    // With progressAttempts 20, attempt 5 shows 0.25, and from attempt 19 on the bar stays at
    // 0.95, so it never looks complete while polling. A setting below 2 divides by 1, which gives
    // 0.95 from the first attempt.
    const double divisor = polling.progressAttempts >= 2 ? double(polling.progressAttempts) : 1.0;
    const bool showsState = !pending.storyboardTarget && isSoundKind(pending.kind);
    // Whether the last answer said the job was done without giving anything to fetch.
    bool finishedWithoutMedia = false;
    // Why the last status call gave no status (an error answer, a call that failed); none after a read status.
    std::optional<QString> lastStatusError;
    for (qint64 attempt = 1; attempt <= polling.maxAttempts; ++attempt) {
        token.throwIfCancelled();
        if (showsState) {
            model().setGenerationOwner(pending.kind);
            // A title and a progress value make sense for a single job only; otherwise the shared
            // text about all of them is shown. The count is read on each attempt, so the display
            // switches as jobs come and go.
            if (model().savedWork().pendingGenerations().size() == 1) {
                const QString title = localizedText(rawValue(pending.kind), &model().configuration());
                model().setGenerationState(GenerationState::running(
                    fillName(model().localized(QStringLiteral("Rendering: %@")), title),
                    std::min(double(attempt) / divisor, 0.95)));
            } else {
                model().setGenerationState(GenerationState::running(model().savedWork().restoringGenerationsText()));
            }
        }
        // A resumed job may have finished long ago, so its first poll goes out at once; a job just
        // started waits first.
        if (!(resumed && attempt == 1)) {
            // The comparison is strict: with fastAttempts 5, attempts 1 to 4 use the fast interval
            // and attempt 5 is the first steady one.
            const double seconds = attempt < polling.fastAttempts ? polling.fastIntervalSeconds : polling.steadyIntervalSeconds;
            auto sleeping = sleeperOf(model()).sleepFor(secondsToWait(seconds), token);
            co_await std::move(sleeping);
            // This object may have been destroyed during the suspension, so `self` has to be
            // tested after each await before `model()` or any member is used again.
            if (!self)
                throw CancellationError();
            token.throwIfCancelled();
        }
        const auto [toolName, arguments] = statusCall(pending);
        std::optional<MCPCallResult> answer;
        try {
            auto polling_ = client->callTool(toolName, arguments, std::nullopt, false, false, token);
            answer = co_await std::move(polling_);
        } catch (const MCPClientError &error) {
            // A status that could not be read is one attempt used: the next poll may read it.
            lastStatusError = error.message();
        }
        if (!self)
            throw CancellationError();
        // Checked before the answer is judged, so a call cut short by cancellation ends the run
        // instead of counting as a failed status.
        token.throwIfCancelled();
        if (answer && answer->isError)
            lastStatusError = answer->text();
        if (!answer || answer->isError) {
            // An earlier "completed" no longer counts once a later poll fails. Completed at poll 9
            // and an error at poll 10, the last, leaves the job saved and marked stalled instead
            // of removed.
            finishedWithoutMedia = false;
            continue;
        }
        lastStatusError.reset();
        const MCPCallResult &result = *answer;
        const auto &routing = model().configuration().routing;
        // Media is looked for before the status is read, so an answer that carries assets
        // completes the job whatever its status word says.
        GenerationOutput output = model().library().assetStore().importToolResult(
            result.payload, pending.kind, pending.providerName, pending.prompt, pending.id, routing.results, routing.media);
        if (!output.assets.empty()) {
            auto completing = completeGeneration(std::move(output.assets), output.rawText, pending.id,
                pending.storyboardTarget, pending.providerName, pending.modelName.value_or(QString()), pending.jobID, {},
                pending.chargedCredits);
            co_await std::move(completing);
            co_return;
        }
        // Both sides are lowered before comparing, so "COMPLETED" matches a configured
        // "Completed". A missing status becomes an empty string.
        const QString status = output.status.value_or(QString()).toLower();
        const auto listed = [&status](const QStringList &statuses) {
            return std::any_of(statuses.begin(), statuses.end(),
                [&status](const QString &candidate) { return candidate.toLower() == status; });
        };
        if (listed(routing.results.failedStatuses)) {
            // Removal comes before the throw because `refreshPending` looks in the queue to decide
            // whether it may say that the job is still saved.
            removePendingGeneration(pending.id);
            throw MCPClientError::transport(0, output.rawText);
        }
        // Completion without media does not end the loop: the remaining attempts are still used in
        // case the media follows. An empty status never counts as completed.
        finishedWithoutMedia = !status.isEmpty() && listed(routing.results.completedStatuses);
    }
    // At most one of the two outcomes below can hold, since a failed poll clears this flag and a
    // readable status clears the error. With neither set, including when maxAttempts is 0 and
    // nothing was polled, the final throw reports the job as still rendering and leaves it queued.
    if (finishedWithoutMedia) {
        // Polling it again at every launch would never bring anything: it leaves the queue and says so.
        qCWarning(lcGeneration) << "job" << pending.jobID << "of" << pending.providerName << "completed without media";
        removePendingGeneration(pending.id);
        throw MCPClientError::transport(0, pending.providerName + QStringLiteral(" finished the job but returned no media."));
    }
    if (lastStatusError) {
        // Every poll failed to the end: the job stays saved, but is not followed (or counted as being made) again
        // until the person checks on it or the program starts again.
        qCWarning(lcGeneration) << "the status of job" << pending.jobID << "of" << pending.providerName
                                << "could not be read:" << *lastStatusError;
        // Marked before throwing, because `refreshPending` reads the stalled ids to choose its
        // wording.
        model().savedWork().markStalled(pending.id, true);
        throw MCPClientError::transport(0, fillName(model().localized(QStringLiteral(
                                                        "%@ could not say how the work is going, so Vemaris stopped "
                                                        "asking. It stays saved; Check again asks again.")),
                                               pending.providerName)
                + QStringLiteral(" (") + lastStatusError->trimmed() + QStringLiteral(")"));
    }
    throw MCPClientError::transport(0, pending.providerName
            + QStringLiteral(" is still rendering. The generation remains saved and Vemaris will check it again."));
}

// Follows a saved job with an immediate first poll. Failures from `track` end here as text for the
// person and are not passed on; cancellation stays silent.
QCoro::Task<> GenerationRuns::refreshPending(PendingGeneration pending, std::shared_ptr<MCPClient> client, CancellationToken token)
{
    QPointer<GenerationRuns> self(this);
    std::exception_ptr failure;
    try {
        auto tracking = track(pending, client, true, token);
        co_await std::move(tracking);
    } catch (...) {
        failure = std::current_exception();
    }
    // The core forgets the task and its active id when this returns.
    if (!self || !failure || isCancellation(failure) || token.isCancelled())
        co_return;
    const QString description = runErrorText(failure);
    const auto &queue = model().savedWork().pendingGenerations();
    // Tells a temporary failure from a final one: `track` has already removed a job that failed or
    // finished without media.
    const bool stillQueued = std::any_of(queue.begin(), queue.end(),
        [&](const PendingGeneration &entry) { return entry.id == pending.id; });
    const bool stalled = model().savedWork().stalledGenerationIDs().contains(pending.id);
    if (!pending.storyboardTarget) {
        model().setGenerationOwner(pending.kind);
        // The "saved safely" prefix is left out for a stalled job, whose description already says
        // that it stays saved.
        model().setGenerationState(GenerationState::failed(stillQueued && !stalled
                ? QStringLiteral("The generation is saved safely, but ") + pending.providerName
                    + QStringLiteral(" could not be refreshed: ") + description
                : description));
        model().setActivityText(description);
    } else {
        // A storyboard render reports through the activity text alone and leaves the generation
        // state untouched, as `track` does while polling.
        model().setActivityText(stillQueued ? QStringLiteral("The storyboard render is saved safely, but ")
                    + pending.providerName + QStringLiteral(" could not be refreshed: ") + description
                                            : description);
    }
}

// Follows a job inside the run that started it, so the first poll waits and the failure goes back
// to the caller. The job is marked as tracked for the whole time.
QCoro::Task<> GenerationRuns::trackInRun(PendingGeneration pending, std::shared_ptr<MCPClient> client, CancellationToken token)
{
    auto &savedWork = model().savedWork();
    savedWork.markTracking(pending.id, true);
    QPointer<GenerationRuns> self(this);
    std::exception_ptr failure;
    try {
        auto tracking = track(pending, std::move(client), false, token);
        co_await std::move(tracking);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, so the mark cannot outlast the tracking. The exception
    // was stored for this reason and is rethrown afterwards, even if this object is gone, since
    // that touches no member.
    if (self)
        model().savedWork().markTracking(pending.id, false);
    if (failure)
        std::rethrow_exception(failure);
}

// Adding is idempotent by id: an entry already queued is kept as it is, not updated with the new
// values. The queue file is written in either case.
void GenerationRuns::addPendingGeneration(const PendingGeneration &pending)
{
    auto &savedWork = model().savedWork();
    auto list = savedWork.pendingGenerations();
    const bool known = std::any_of(list.begin(), list.end(), [&](const PendingGeneration &entry) { return entry.id == pending.id; });
    if (!known) {
        list.push_back(pending);
        savedWork.setPendingGenerations(std::move(list));
    }
    saveRecoveryQueue();
}

// An unknown id leaves the list unchanged, so removing twice does no harm.
void GenerationRuns::removePendingGeneration(const QUuid &id)
{
    auto &savedWork = model().savedWork();
    auto list = savedWork.pendingGenerations();
    std::erase_if(list, [&](const PendingGeneration &entry) { return entry.id == id; });
    savedWork.setPendingGenerations(std::move(list));
    saveRecoveryQueue();
}

void GenerationRuns::saveRecoveryQueue()
{
    // Written whole and at once on the main thread, so saves land in the order they were asked for and the file
    // always ends with the latest queue.
    auto &savedWork = model().savedWork();
    try {
        savedWork.pendingGenerationStore().save(savedWork.pendingGenerations());
        // Counts successful saves only. A failed save is logged or shown but not thrown, and the
        // queue in memory stays as it was, so the next save writes it again.
        ++m_queueSaves;
    } catch (const LocalStoreError &error) {
        qCWarning(lcGeneration) << "the recovery queue could not be saved:" << error.message();
        model().setActivityText(QStringLiteral("Vemaris could not save the list of work it is waiting for: ") + error.personMessage() + u'.');
    } catch (const std::exception &error) {
        model().setActivityText(QStringLiteral("Vemaris could not save the list of work it is waiting for: ") + QString::fromUtf8(error.what()));
    }
}

// Queues a job found in a chat message and starts following it. True means newly queued; each
// refusal returns false before anything is changed.
bool GenerationRuns::trackChatGeneration(const GeneralChatJob &job, const QString &prompt)
{
    const auto *projects = StoryboardProjects::of(model());
    const auto workspace = projects ? projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        return false;
    // The job comes from a chat message: only a configured status tool may be polled, and never with arguments that
    // could confirm a charge.
    const auto &routing = model().configuration().routing;
    bool statusTool = false;
    // A tool listed for any kind is accepted; the kind it is listed under is not compared with the
    // job's.
    for (const auto &[kind, names] : routing.results.statusToolNames)
        statusTool = statusTool || names.contains(job.tool);
    const auto &confirmation = routing.confirmation;
    const bool confirms = std::any_of(job.arguments.begin(), job.arguments.end(), [&](const auto &member) {
        const QString &name = member.first;
        // A field name left empty in the configuration is skipped, so it cannot match an argument.
        return (!confirmation.confirmField.isEmpty() && name == confirmation.confirmField)
            || (!confirmation.costField.isEmpty() && name == confirmation.costField)
            || (!confirmation.operationIDField.isEmpty() && name == confirmation.operationIDField);
    });
    if (!statusTool || confirms) {
        qCWarning(lcGeneration) << "a chat job with tool" << job.tool << "was not tracked:"
                                << (statusTool ? "its arguments carry a confirmation field" : "not a configured status tool");
        return false;
    }
    const auto &queue = model().savedWork().pendingGenerations();
    const bool queued = std::any_of(queue.begin(), queue.end(), [&](const PendingGeneration &entry) { return entry.jobID == job.jobID; });
    // The queue covers jobs still waiting; the set also remembers those that have left it, so
    // seeing the same message again after its job finished does not start a second run. The
    // comparison uses the job id because `pending.id` is new on each call.
    if (m_trackedChatJobs.contains(job.jobID) || queued)
        return false;
    m_trackedChatJobs.insert(job.jobID);
    PendingGeneration pending;
    pending.id = QUuid::createUuid();
    pending.createdAt = model().now();
    pending.providerID = workspace->providerId;
    pending.providerName = QStringLiteral("Vemaris");
    // Anything other than exactly "video" is treated as an image.
    pending.kind = job.kind == QLatin1String("video") ? CreationKind::video : CreationKind::image;
    pending.prompt = prompt;
    pending.jobID = job.jobID;
    pending.statusToolName = job.tool;
    pending.statusArguments = job.arguments;
    pending.configurationRevision = model().configuration().revision;
    // Makes `statusCall` use the tool and arguments checked above exactly as they are, instead of
    // letting the router choose others.
    pending.keepsStatusTool = true;
    addPendingGeneration(pending);
    // The job has to be in the queue before this call, which works from the saved jobs.
    model().savedWork().resumeSavedGenerations(workspace->providerId);
    return true;
}

} // namespace tessary
