#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

namespace tessary {

ReferenceSlotsBatch::ReferenceSlotsBatch(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
{
}

ReferenceSlotsBatch::~ReferenceSlotsBatch()
{
    // The actions refer to the defaults and the sleeper held here: they go first.
    for (Item &item : m_items)
        delete item.action;
}

double ReferenceSlotsBatch::totalCredits() const
{
    std::vector<double> credits;
    credits.reserve(m_items.size());
    for (const Item &item : m_items)
        credits.push_back(item.credits);
    return referenceBatchTotal(credits);
}

void ReferenceSlotsBatch::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void ReferenceSlotsBatch::setFailure(std::optional<QString> failure)
{
    if (m_failure == failure)
        return;
    m_failure = std::move(failure);
    Q_EMIT changed();
}

void ReferenceSlotsBatch::setItems(std::vector<Item> items)
{
    for (Item &item : m_items)
        item.action->deleteLater();
    m_items = std::move(items);
    Q_EMIT changed();
}

void ReferenceSlotsBatch::setDone(int done)
{
    if (m_done == done)
        return;
    m_done = done;
    Q_EMIT changed();
}

QCoro::Task<bool> ReferenceSlotsBatch::quote(std::vector<StoryboardReferenceSlot> proposals,
    std::optional<QString> imageProvider, QString storyboardID)
{
    const QPointer<ReferenceSlotsBatch> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    if (!scope || m_busy || !m_defaults || !m_sleeper)
        co_return false;
    setBusy(true);
    setFailure(std::nullopt);
    setItems({});
    setDone(0);
    m_pricedScope.reset();

    std::optional<QString> thread;
    std::optional<QString> failure;
    try {
        thread = co_await askFilmThread(*hub, storyboardID, *scope);
    } catch (...) {
        failure = actionFailureMessage(std::current_exception());
    }
    if (!self)
        co_return false;
    if (failure) {
        setFailure(failure);
        setBusy(false);
        co_return false;
    }
    m_thread = thread;

    std::vector<Item> priced;
    const auto dropPriced = [&priced] {
        for (Item &item : priced)
            item.action->deleteLater();
        priced.clear();
    };
    for (const StoryboardReferenceSlot &slot : proposals) {
        JSONValue::Object parameters{{QStringLiteral("suggestion"), slot.jsonValue()}};
        if (imageProvider)
            parameters.emplace(QStringLiteral("image_provider"), JSONValue(*imageProvider));
        const QString target = referenceReceiptKey(slot.id());
        auto *action = new ScenePaidAction(*m_defaults, *m_sleeper, m_model ? &m_model->savedWork() : nullptr, this);
        const QPointer<ScenePaidAction> held(action);
        co_await action->quote(QString::fromLatin1(kAction), std::move(parameters), *thread, *scope, target,
            hubToolCaller(hub, *scope));
        if (!self)
            co_return false;
        if (!held) {
            dropPriced();
            setBusy(false);
            co_return false;
        }
        const ReferencePriceStep step = referencePriceStep(action->price());
        if (!step.credits) {
            // The proposals after this one are not priced: nothing is started without a price for every one.
            action->deleteLater();
            dropPriced();
            setFailure(step.failure);
            setBusy(false);
            co_return false;
        }
        priced.push_back(Item{slot, action, *step.credits, target});
    }
    const bool ready = !priced.empty();
    m_pricedScope = scope;
    m_storyboardID = storyboardID;
    setItems(std::move(priced));
    setBusy(false);
    co_return ready;
}

QCoro::Task<> ReferenceSlotsBatch::run()
{
    const QPointer<ReferenceSlotsBatch> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    if (m_busy || !m_thread || m_items.empty())
        co_return;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    if (!scope || scope != m_pricedScope) {
        // The receipts and op_ids were made for the account that priced them: another account must price anew.
        setItems({});
        setFailure(applicationText(QStringLiteral("Sign in again to draw these references.")));
        co_return;
    }
    if (const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        std::vector<StoryboardReferenceSlot> priced;
        for (const Item &item : m_items)
            priced.push_back(item.slot);
        if (projects->selectedStoryboardID() != m_storyboardID
            || !referenceBatchStillProposed(priced, projects->storyboardReferenceBoard().referenceSlots)) {
            // What the person chose is gone from the board: nothing is drawn in its place.
            setItems({});
            setFailure(applicationText(QStringLiteral("The proposals changed since they were priced. Nothing was drawn; choose them again.")));
            co_return;
        }
    }
    setBusy(true);
    const QString thread = *m_thread;
    // The items stay in place while they run; a copy of their list keeps the loop safe from a new pass.
    const std::vector<Item> items = m_items;
    for (const Item &item : items) {
        const QPointer<ScenePaidAction> action(item.action);
        if (!action)
            break;
        co_await action->run(QString::fromLatin1(kAction), item.credits, thread, *scope, item.target,
            hubToolCaller(hub, *scope));
        if (!self)
            co_return;
        if (!action) {
            break;
        }
        if (action->error()) {
            setFailure(action->error());
            break;
        }
        setDone(m_done + 1);
    }
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        co_await projects->refreshStoryboards();
    if (self)
        setBusy(false);
}

} // namespace tessary
