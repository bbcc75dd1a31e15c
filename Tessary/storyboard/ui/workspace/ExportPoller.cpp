#include "Tessary/storyboard/ui/workspace/ExportPoller.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

namespace tessary {

namespace {

constexpr char kSettingsResource[] = "project_settings";

// Whether the open storyboard's final film is still the one the card was made for (both none counts as the same).
bool stillExporting(const QPointer<StoryboardProjects> &projects, const std::optional<QUrl> &url)
{
    if (!projects)
        return false;
    const auto &snapshot = projects->storyboardSnapshot();
    const std::optional<QUrl> current = snapshot ? snapshot->finalVideoURL : std::nullopt;
    return current == url;
}

// Sleeps; a cancellation only cuts the wait short.
QCoro::Task<> waitOut(std::shared_ptr<Sleeper> sleeper, std::chrono::milliseconds duration, CancellationToken token)
{
    try {
        co_await sleeper->sleepFor(duration, std::move(token));
    } catch (const CancellationError &) {
    }
}

} // namespace

std::chrono::seconds ExportPoller::threadRetryDelay(int failures)
{
    if (failures <= 1)
        return std::chrono::seconds(5);
    if (failures == 2)
        return std::chrono::seconds(10);
    return std::chrono::seconds(30);
}

ExportPoller::ExportPoller(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_hub(WorkspaceToolHub::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_sleeper(model.environment().sleeper)
    , m_clock(model.environment().bootClock)
{
}

ExportPoller::~ExportPoller() = default;

void ExportPoller::start(const QString &projectID, const std::optional<QUrl> &url)
{
    if (m_slot.key() && *m_slot.key() != projectID) {
        setMetadata({});
        setCheckingAgain(false);
    }
    QPointer<ExportPoller> self(this);
    m_slot.start(projectID, [self, projectID, url](CancellationToken token) -> QCoro::Task<> {
        if (self)
            co_await self->follow(projectID, url, std::move(token));
    });
}

void ExportPoller::stop()
{
    m_slot.cancel();
}

void ExportPoller::setMetadata(ExportMetadata metadata)
{
    if (m_metadata == metadata)
        return;
    m_metadata = std::move(metadata);
    Q_EMIT changed();
}

void ExportPoller::setCheckingAgain(bool checking)
{
    if (m_checkingAgain == checking)
        return;
    m_checkingAgain = checking;
    Q_EMIT changed();
}

QCoro::Task<> ExportPoller::follow(QString projectID, std::optional<QUrl> url, CancellationToken token)
{
    // Everything a suspension may outlive is held here; `self` is checked before members are touched.
    const QPointer<ExportPoller> self(this);
    const QPointer<WorkspaceToolHub> hub = m_hub;
    const QPointer<StoryboardProjects> projects = m_projects;
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const std::shared_ptr<const Clock> clock = m_clock;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    if (!scope || !sleeper || !clock)
        co_return;

    // The thread: a failed lookup is asked again for as long as the card shows, rather than leave a spinner that
    // nothing moves.
    std::optional<QString> thread;
    for (int failures = 0; !thread;) {
        if (token.isCancelled() || !hub || !stillExporting(projects, url))
            co_return;
        thread = co_await ensureFilmThread(*hub, projectID, *scope);
        if (!self)
            co_return;
        if (thread)
            break;
        setCheckingAgain(true);
        ++failures;
        try {
            co_await sleeper->sleepFor(threadRetryDelay(failures), token);
        } catch (const CancellationError &) {
            co_return;
        }
        if (!self)
            co_return;
    }
    setCheckingAgain(false);

    const ProductionReader reader(
        [hub, scope = *scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
            if (!hub)
                throw MCPClientError::invalidResponse();
            co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
        },
        clock);
    while (!token.isCancelled() && stillExporting(projects, url)) {
        try {
            const JSONValue resource
                = co_await reader.read(QString::fromLatin1(kSettingsResource), *thread, JSONValue::Object{}, token);
            if (!self)
                co_return;
            setMetadata(readExportMetadata(resource));
        } catch (...) {
            // A failed read keeps the last state shown; the next cycle reads again.
        }
        if (!self)
            co_return;
        // A failed export does not finish by itself: the storyboard is left alone until the error clears.
        const bool failed = m_metadata.failure.has_value();
        co_await waitOut(sleeper, failed ? kFailurePollInterval : kPollInterval, token);
        if (failed) {
            if (!self)
                co_return;
            continue;
        }
        // The reloads bring the finished film (and end the loop); a card that left during the wait still gets
        // this cycle's reloads, and no further cycle.
        if (projects) {
            if (const std::optional<QString> selected = projects->selectedStoryboardID()) {
                auto loading = projects->loadStoryboard(*selected, projects->selectedStoryboardSceneID(), false);
                co_await loading;
            }
        }
        if (projects) {
            auto listing = projects->loadStoryboardProjects();
            co_await listing;
        }
        if (!self)
            co_return;
    }
}

} // namespace tessary
