// Handing storyboard work to the rendering loops and taking it back: the start of the generation polling and the
// completion of a batch item.
#include "Tessary/storyboard/projects/StoryboardProjects.h"

#include "Tessary/model/AppModel.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardLoadRules.h"

#include <algorithm>
#include <chrono>

namespace tessary {

namespace {

const QString kBatchUnsavedText = QStringLiteral("Vemaris could not save its storyboard batch: ");
const QString kBatchCompleteText = QStringLiteral("The storyboard batch is complete.");
constexpr std::chrono::milliseconds kBatchItemPause{350};

} // namespace

void StoryboardProjects::startStoryboardGenerationPolling(const QString &storyboardID,
    const std::optional<QString> &startedSceneUID)
{
    QSet<QString> busy = busySceneUIDs(m_scenes);
    if (startedSceneUID) {
        busy.insert(*startedSceneUID);
        ++m_startedRenders;
    }
    if (busy.isEmpty() || m_pollingID == storyboardID)
        return;
    // The polling goes on without a title rather than leave the renders unfollowed; the missing hook is a fault of
    // the program's assembly and is said as such.
    if (!currentFilmTitle)
        qCWarning(lcStoryboard) << "The film title hook is not installed: ready notices will name no film.";
    const QString title = currentFilmTitle ? currentFilmTitle() : QString();
    if (m_pollingTask)
        m_pollingTask->cancel();
    CancellationSource task;
    const quint64 serial = ++m_pollingSerial;
    m_pollingTask = task;
    m_pollingID = storyboardID;
    m_model->setStoryboardGenerationPollingTask(task);

    [](QPointer<StoryboardProjects> self, QString id, QSet<QString> busy, QString title, quint64 serial,
        CancellationToken token) -> QCoro::Task<> {
        // A copy of the hook: the loop keeps using it even when the feature goes away meanwhile.
        const auto poll = self ? self->pollStoryboardGenerations : nullptr;
        if (poll) {
            try {
                auto polling = poll(id, std::move(busy), std::move(title), token);
                co_await polling;
            } catch (const std::exception &error) {
                qCWarning(lcStoryboard).noquote() << "the generation polling ended:" << QString::fromUtf8(error.what());
            }
        }
        // Only the loop still registered forgets itself; a replacement keeps its own.
        if (!self || self->m_pollingSerial != serial || self->m_pollingID != id)
            co_return;
        self->m_pollingID.reset();
        self->m_pollingTask.reset();
        self->m_model->setStoryboardGenerationPollingTask(std::nullopt);
    }(QPointer<StoryboardProjects>(this), storyboardID, busy, title, serial, task.token());
}

void StoryboardProjects::saveStoryboardBatch()
{
    SavedWork &saved = m_model->savedWork();
    try {
        saved.storyboardBatchStore().save(saved.storyboardBatchItems());
        m_batchSaveOwed = false;
        return;
    } catch (const LocalStoreError &error) {
        qCWarning(lcStoryboard) << "the storyboard batch could not be saved:" << error.message();
        if (!m_batchSaveOwed)
            showActivity(kBatchUnsavedText + error.personMessage() + u'.');
    }
    // The queue stays in memory and goes to the file with its next change.
    m_batchSaveOwed = true;
}

QCoro::Task<> StoryboardProjects::completeStoryboardBatchItem(StoryboardAttachmentTarget target)
{
    SavedWork &saved = m_model->savedWork();
    const auto active = saved.activeStoryboardBatchItemID();
    if (!active)
        co_return;
    auto items = saved.storyboardBatchItems();
    const auto found = std::find_if(items.begin(), items.end(), [&](const StoryboardBatchItem &item) { return item.id == *active; });
    if (found == items.end() || !found->matches(target))
        co_return;
    std::erase_if(items, [&](const StoryboardBatchItem &item) { return item.id == *active; });
    // A save still owed from an earlier failure happens on this change already.
    const bool owed = m_batchSaveOwed;
    saved.setStoryboardBatchItems(std::move(items));
    saved.setActiveStoryboardBatchItemID(std::nullopt);
    if (!owed)
        saveStoryboardBatch();

    if (!saved.storyboardBatchItems().empty()) {
        [](QPointer<StoryboardProjects> self, std::shared_ptr<Sleeper> sleeper) -> QCoro::Task<> {
            if (sleeper) {
                try {
                    auto pausing = sleeper->sleepFor(kBatchItemPause);
                    co_await pausing;
                } catch (const CancellationError &) {
                    // A pause cut short still carries the batch on.
                }
            }
            if (self && self->m_model)
                self->m_model->savedWork().resumeStoryboardBatch();
        }(QPointer<StoryboardProjects>(this), m_model->environment().sleeper);
        co_return;
    }
    m_batchApprovedCredits.reset();
    // A failed save keeps its note on the status line rather than a sentence that hides it.
    if (!m_batchSaveOwed)
        showActivity(kBatchCompleteText);
}

} // namespace tessary
