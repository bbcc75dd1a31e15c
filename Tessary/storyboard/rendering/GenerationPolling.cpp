// The two loops that keep the open storyboard in step with the service: the generation polling while scenes
// render, and the watch while a new storyboard is still being written. Both sleep first, so a start never asks
// twice at once, and both stop by themselves when another storyboard is opened.
#include "Tessary/storyboard/rendering/StoryboardRendering.h"

#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/DockBadge.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardLoadRules.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include <chrono>

namespace tessary {

namespace {

// Both loops pause this long before every pass, so their limits below translate into time.
constexpr std::chrono::milliseconds kPass{3000};
// 240 readings at 3 seconds of sleep each come to 720 seconds, so the generation polling gives up
// after 12 minutes of pauses, plus the time its requests take.
constexpr int kMaximumWorkingReadings = 240;
// 80 passes of 3 seconds are 240 seconds, or 4 minutes of pauses before the watch gives up.
constexpr int kMaximumWatchPasses = 80;

// Numbers and booleans become text as well, so a status of an unexpected type can still be
// compared; an object, an array or a missing value gives an empty string.
QString statusText(const JSONValue &value)
{
    if (value.asString() || value.asNumber() || value.asBool())
        return value.stringValue().value_or(QString()).toLower();
    return {};
}

// Used for both the badge count and the list of finished scenes, so the two agree on what counts
// as done.
bool videoFinished(const StoryboardScene &scene)
{
    return scene.videoStatus.toLower() == QLatin1String("ready");
}

// Sleeps one pass; false when the loop was cancelled meanwhile.
QCoro::Task<bool> sleepPass(std::shared_ptr<Sleeper> sleeper, CancellationToken token)
{
    // An environment without a sleeper of its own falls back to the system one.
    Sleeper &waiting = sleeper ? *sleeper : systemSleeper();
    try {
        auto sleeping = waiting.sleepFor(kPass, token);
        co_await sleeping;
    } catch (const CancellationError &) {
        // Cancellation during the sleep becomes a plain false here, so the loops end with an
        // ordinary return instead of an exception.
        co_return false;
    }
    // A sleep may also end normally although the token was cancelled in the meantime, so the token
    // has the last word.
    co_return !token.isCancelled();
}

} // namespace

// An entry that is not an object counts as idle; otherwise one working status, of the image or the
// video, is enough.
bool isSceneStatusActive(const JSONValue &entry)
{
    const auto *object = entry.asObject();
    if (!object)
        return false;
    if (isWorkingStatus(statusText(entry["image_status"])) || isWorkingStatus(statusText(entry["video_status"])))
        return true;
    // A scene that is still composing keeps the polling alive even when both its statuses have
    // settled.
    return entry["composing"] == JSONValue(true);
}

// True means "keep polling". A failed request also answers true, so one network error costs a
// single reading and does not end the loop; cancellation is passed on as an exception.
QCoro::Task<bool> StoryboardRendering::readGenerationStatus(QString storyboardID, CancellationToken token)
{
    // The object can be destroyed while the coroutine is suspended, so this pointer is checked
    // after each co_await before a member is touched.
    QPointer<StoryboardRendering> self(this);
    const auto workspace = m_projects->currentStoryboardWorkspace();
    // Without the status tool the answer comes from the scenes already loaded. The polling reloads
    // them after this reading, so it lags one pass: a scene that turns ready in the reload of pass
    // 5 was still read as working in pass 5 and is read as idle in pass 6.
    if (!workspace || !m_projects->storyboardHasTool(QStringLiteral("generationStatus"), QStringLiteral("generation_status"))) {
        const auto &scenes = m_projects->storyboardScenes();
        co_return std::any_of(scenes.begin(), scenes.end(), [](const StoryboardScene &scene) {
            return isWorkingStatus(scene.imageStatus) || isWorkingStatus(scene.videoStatus);
        });
    }
    try {
        auto connecting = m_projects->storyboardClient(*workspace);
        const std::shared_ptr<MCPClient> client = co_await connecting;
        if (!self || !m_projects)
            co_return true;
        const JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(storyboardID)}};
        auto calling = m_projects->callTool(client,
            StoryboardToolCall{storyboardToolName(*workspace, QStringLiteral("generationStatus"), QStringLiteral("generation_status")),
                arguments, std::nullopt},
            token);
        const MCPCallResult result = co_await calling;
        if (!self || !m_projects)
            co_return true;
        // An error reported inside the result is thrown, so that it takes the same way as a failed
        // connection: a message to the user and another try.
        if (result.isError)
            throw MCPClientError::transport(0, result.text());
        const JSONValue::Object reply = storyboardObject(result);
        const auto scenes = reply.find(QStringLiteral("scenes"));
        // A reply without a list of scenes means nothing is active, which lets the polling finish.
        if (scenes == reply.end() || !scenes->second.asArray())
            co_return false;
        for (const JSONValue &entry : *scenes->second.asArray()) {
            if (isSceneStatusActive(entry))
                co_return true;
        }
        co_return false;
    } catch (const CancellationError &) {
        // Has to stand before the catch-all, which would otherwise show a cancelled polling as a
        // failed refresh.
        throw;
    } catch (...) {
        if (self)
            showActivity(m_model->localized(QStringLiteral("Vemaris could not refresh generation progress: "))
                + connectionErrorText(std::current_exception()));
    }
    co_return true;
}

// Called by both loops after the sleep and before they read, so that a pass does not settle for an
// answer shared from an earlier one. Without a workspace or a connected client there is nothing to
// forget.
void StoryboardRendering::forgetSharedStoryboardReads()
{
    if (!m_projects)
        return;
    const auto workspace = m_projects->currentStoryboardWorkspace();
    if (!workspace)
        return;
    const auto &clients = m_model->clients();
    if (const auto found = clients.find(workspace->providerId); found != clients.end() && found->second)
        found->second->forgetSharedReads(QStringLiteral("watch"));
}

// The polling goes on while any scene of the storyboard is working, not just those in sceneUIDs;
// that set only picks which finished scenes are announced at the end.
QCoro::Task<> StoryboardRendering::pollStoryboardGenerations(QString storyboardID, QSet<QString> sceneUIDs,
    QString filmTitle, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    int workingReadings = 0;
    while (true) {
        auto sleeping = sleepPass(sleeper, token);
        const bool awake = co_await sleeping;
        if (!awake || !self || !m_projects || m_projects->selectedStoryboardID() != storyboardID)
            co_return;
        forgetSharedStoryboardReads();
        // A render started after the reading was sent is not in it, and its start finds this loop still running.
        const quint64 startedBefore = m_projects->startedRenderCount();
        auto reading = readGenerationStatus(storyboardID, token);
        bool working = co_await reading;
        if (!self || !m_projects)
            co_return;
        // The reload also runs when nothing is working any more, because the badge and the
        // finished list below are taken from the loaded scenes. The selected scene is read afresh,
        // so a selection changed since the last pass is kept.
        auto loading = m_projects->loadStoryboard(storyboardID, m_projects->selectedStoryboardSceneID(), true);
        co_await loading;
        if (!self || !m_projects)
            co_return;
        // With a count of 4 before the reading and 5 after the reload, the loop takes another pass
        // even if the reading said idle.
        if (m_projects->startedRenderCount() != startedBefore)
            working = true;

        // The reference is taken after the last co_await of the pass; held across the reload, it
        // could point at replaced scenes.
        const auto &scenes = m_projects->storyboardScenes();
        DockBadge *badge = DockBadge::of(*m_model);
        const int total = static_cast<int>(scenes.size());
        // Counts all scenes of the storyboard: 5 ready out of 12 shows 5 of 12, however many this
        // polling was started for.
        const int ready = static_cast<int>(std::count_if(scenes.begin(), scenes.end(), videoFinished));
        if (badge)
            badge->setProgress(ready, total);

        if (working) {
            if (++workingReadings >= kMaximumWorkingReadings)
                co_return;
            continue;
        }
        showActivity(m_model->localized(QStringLiteral("Vemaris finished the active scene generations.")));
        std::vector<qint64> finished;
        for (const StoryboardScene &scene : scenes) {
            // A scene that ended without a ready video is left out, so three started scenes with
            // one failure announce two.
            if (sceneUIDs.contains(scene.uid) && videoFinished(scene))
                finished.push_back(sceneNumber(scene.position));
        }
        if (notifyScenesReady && !finished.empty())
            notifyScenesReady(finished, filmTitle);
        if (badge)
            badge->endProgress(static_cast<int>(finished.size()));
        co_return;
    }
}

// Waits until the storyboard has scenes and is no longer being written. An unsupported mode, an
// error status or the last allowed pass ends the watch as well.
QCoro::Task<> StoryboardRendering::watchStoryboard(QString storyboardID, CancellationToken token)
{
    QPointer<StoryboardRendering> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    for (int pass = 1;; ++pass) {
        auto sleeping = sleepPass(sleeper, token);
        const bool awake = co_await sleeping;
        if (!awake || !self || !m_projects || m_projects->selectedStoryboardID() != storyboardID)
            co_return;
        forgetSharedStoryboardReads();
        auto loading = m_projects->loadStoryboard(storyboardID, m_projects->selectedStoryboardSceneID(), false);
        co_await loading;
        // The token is checked again because the load takes time, and a cancelled watch must not
        // go on to change the state or reload the projects.
        if (!self || !m_projects || token.isCancelled())
            co_return;
        if (m_projects->storyboardState().which == StoryboardWorkspaceState::Case::unsupportedMode)
            co_return;
        const auto &snapshot = m_projects->storyboardSnapshot();
        // Without a snapshot the status is empty, which matches neither failure, so the watch goes
        // on.
        const QString status = snapshot ? snapshot->status.toLower() : QString();
        if (status == QLatin1String("error") || status == QLatin1String("failed"))
            co_return;
        // Scenes can appear while the rest is still being written, so both conditions must hold.
        // The project list is then reloaded once, as the last step.
        if (!m_projects->storyboardScenes().empty() && !m_projects->isStoryboardBeingWritten()) {
            auto listing = m_projects->loadStoryboardProjects();
            co_await listing;
            co_return;
        }
        if (pass >= kMaximumWatchPasses) {
            // The failure replaces the view only when there is no scene to show; with some scenes
            // loaded the watch ends quietly and they stay.
            if (m_projects->selectedStoryboardID() == storyboardID && m_projects->storyboardScenes().empty())
                m_projects->setStoryboardState(StoryboardWorkspaceState::failed(m_model->localized(
                    QStringLiteral("Vemaris is taking longer than expected. Your project is safe; refresh to check again."))));
            co_return;
        }
    }
}

} // namespace tessary
