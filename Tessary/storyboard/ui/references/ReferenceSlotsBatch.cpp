/*
 * Prices a set of proposed references, then draws them in order under one confirmation, and picks
 * up draws whose answer was lost. quote() fills m_items with one priced action per proposal, run()
 * sends them, and checkAgain() either resumes those items or rebuilds a list from the held draws
 * before handing over to run(). m_busy keeps these passes from overlapping, so a pass must clear
 * it before it calls the next. The items are tied to the account, thread and storyboard stored
 * beside them, and run() tests account and storyboard again before sending. Held draws can be
 * looked up only once the open film's thread is known, through quote() or findHeld().
 */
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/workspace/HubToolCaller.h"

#include <algorithm>

namespace tessary {

ReferenceSlotsBatch::ReferenceSlotsBatch(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
{
    // A held draw kept, checked or set aside by any button, or another film's board: the held proposals move.
    connect(&model.savedWork(), &SavedWork::changed, this, &ReferenceSlotsBatch::noteHeld);
    if (StoryboardProjects *projects = StoryboardProjects::of(model))
        connect(projects, &StoryboardProjects::openStoryboardChanged, this, &ReferenceSlotsBatch::noteHeld);
}

// The actions are children of the batch, but QObject deletes children in its own destructor, which
// runs after m_defaults and m_sleeper have been released.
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

// Takes over the new actions and schedules the old ones for deletion, so an action still in
// m_items must not be passed in again.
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

// Builds the list aside and stores it only when every proposal has a price. With no proposals it
// ends with an empty list, no failure and false.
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
    // Until this pass stores its own items, holdsOwnItems answers no.
    m_pricedScope.reset();

    std::optional<QString> thread;
    std::optional<QString> failure;
    try {
        thread = co_await askFilmThread(*hub, storyboardID, *scope);
    } catch (...) {
        // The text is kept in a local first, because the batch may have been destroyed during the
        // wait and self is tested only below.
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
    if (thread) {
        m_knownThread = thread;
        // The thread is stored with the film and account it belongs to, as "film\naccount", so
        // knownThread can reject it once either differs.
        m_knownThreadFor = storyboardID + u'\n' + *scope;
    }
    // A draw sent before whose answer was lost, found only now that the thread is known: that call is checked as it
    // was sent, with no new price and no question; the other proposals are priced once it is settled.
    if (thread && !heldDraws().empty()) {
        // checkAgain returns at once while busy, so the flag is cleared first.
        setBusy(false);
        noteHeld();
        co_await checkAgain();
        co_return false;
    }

    std::vector<Item> priced;
    // For exits where the batch still exists. When self is gone the actions, being its children,
    // went with it and must not be touched.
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
        // The batch is the parent from the start, so the action has an owner even before it
        // reaches m_items. The QPointer shows whether it survived the wait.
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
        // With three proposals and no price for the second, the first action is dropped, the third
        // is never quoted and m_items stays empty.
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
    // Read before the list is moved into setItems.
    const bool ready = !priced.empty();
    // Account and storyboard are stored before setItems, whose changed signal may lead listeners
    // to ask about the new items.
    m_pricedScope = scope;
    m_storyboardID = storyboardID;
    setItems(std::move(priced));
    setBusy(false);
    co_return ready;
}

// Can be called again on the same items: complete ones are skipped, and m_done carries on from its
// last value. If the third of five fails, m_done stays at 2, and a later run that succeeds takes
// it from there to 5.
QCoro::Task<> ReferenceSlotsBatch::run()
{
    const QPointer<ReferenceSlotsBatch> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    if (m_busy || !m_thread || m_items.empty())
        co_return;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    // Signed out counts as another account here.
    if (!scope || scope != m_pricedScope) {
        // The receipts and op_ids were made for the account that priced them: another account must price anew.
        setItems({});
        setFailure(applicationText(QStringLiteral("Sign in again to draw these references.")));
        co_return;
    }
    if (const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr) {
        // A held draw was sent already: it is checked whatever the board shows now.
        std::vector<StoryboardReferenceSlot> priced;
        // Only items neither complete nor pending must still be on the board. This also spares the
        // items built by checkAgain, which are pending and carry an empty slot.
        for (const Item &item : m_items) {
            if (item.action && !item.action->complete() && !item.action->pending())
                priced.push_back(item.slot);
        }
        // With no storyboard open the comparison is unequal as well, so the items are dropped.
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
        // Drawn before a held one stopped the batch: not sent again.
        if (action->complete())
            continue;
        // The parameters were given to the action by quote(), so only the confirmed credits and
        // the key details are passed now.
        co_await action->run(QString::fromLatin1(kAction), item.credits, thread, *scope, item.target,
            hubToolCaller(hub, *scope));
        if (!self)
            co_return;
        if (!action) {
            break;
        }
        // The failed item is not counted in m_done, and the items after it stay unsent in m_items
        // for a later run.
        if (action->error()) {
            setFailure(action->error());
            break;
        }
        setDone(m_done + 1);
    }
    // Reached after an early stop too, since earlier items may have been drawn. The batch stays
    // busy until the reload ends.
    if (StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr)
        co_await projects->refreshStoryboards();
    if (self)
        setBusy(false);
}

// Compares the stored pair with the film and account of this moment. A thread learned for film A
// gives nothing while B is open, and serves again on return to A if no other has replaced it.
std::optional<QString> ReferenceSlotsBatch::knownThread() const
{
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
    if (!scope || !film || !m_knownThread || m_knownThreadFor != *film + u'\n' + *scope)
        return std::nullopt;
    return m_knownThread;
}

// Reads the saved work on each call instead of keeping a list, so draws sent by other buttons are
// found too.
QStringList ReferenceSlotsBatch::heldDraws() const
{
    QStringList held;
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    const std::optional<QString> thread = knownThread();
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    if (!thread || !scope)
        return held;
    // The draws' receipt keys of this film and account: "<prefix><target>.<action>", the target a reference's key.
    const QString action = QString::fromLatin1(kAction);
    // The key is built with an empty target and the action is cut off its end:
    // "generate_reference" has 18 characters, and one more goes for the dot.
    const QString prefix = ScenePaidAction::receiptKey(action, *thread, *scope, QString()).chopped(action.size() + 1);
    const QString suffix = u'.' + action;
    for (const ConfirmedCallReceipt &receipt : m_model->savedWork().confirmedCallReceipts()) {
        // A receipt without a key becomes an empty string, which fails the suffix test.
        const QString key = receipt.roadKey.value_or(QString());
        if (!key.startsWith(prefix) || !key.endsWith(suffix))
            continue;
        // What lies between prefix and suffix is the target: a key of 34 characters with a prefix
        // of 10 and a suffix of 19 leaves 5.
        const QString target = key.mid(prefix.size(), key.size() - prefix.size() - suffix.size());
        // A matching key alone is not enough: the target must be a reference's key, not listed
        // yet, and still hold a request in the saved work.
        if (isReferenceReceiptKey(target) && !held.contains(target)
            && ScenePaidAction::holdsRequest(&m_model->savedWork(), action, *thread, *scope, target))
            held << target;
    }
    return held;
}

// The saved work also changes for other reasons, so the list is compared, order included, with the
// last one seen to avoid needless signals.
void ReferenceSlotsBatch::noteHeld()
{
    const QStringList held = heldDraws();
    if (held == m_heldSeen)
        return;
    m_heldSeen = held;
    Q_EMIT changed();
}

QCoro::Task<> ReferenceSlotsBatch::findHeld()
{
    const QPointer<ReferenceSlotsBatch> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    const std::optional<QString> film = projects ? projects->selectedStoryboardID() : std::nullopt;
    if (!scope || !film)
        co_return;
    const QString asked = *film + u'\n' + *scope;
    if (m_threadAskedFor == asked || knownThread())
        co_return;
    // Noted before the wait so that a second call for the same film and account returns at once.
    m_threadAskedFor = asked;
    const std::optional<QString> thread = co_await ensureFilmThread(*hub, *film, *scope);
    if (!self || !thread)
        co_return;
    // Stored under the pair that was asked for. If another film was opened during the wait,
    // knownThread does not offer this thread for it.
    m_knownThread = thread;
    m_knownThreadFor = asked;
    noteHeld();
}

// One held draw outside the items makes the answer false: with a and b held but only a pending
// among the items, the earlier confirmation does not cover b.
bool ReferenceSlotsBatch::holdsOwnItems(const QStringList &held) const
{
    const WorkspaceToolHub *hub = m_model ? WorkspaceToolHub::of(*m_model) : nullptr;
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    // The empty list is refused explicitly, as all_of would accept it.
    if (held.empty() || !scope || !projects)
        return false;
    return m_pricedScope == scope && m_storyboardID == projects->selectedStoryboardID().value_or(QString())
        && m_thread == knownThread() && std::all_of(held.begin(), held.end(), [this](const QString &target) {
               return std::any_of(m_items.begin(), m_items.end(), [&target](const Item &item) {
                   return item.action && item.action->pending() && item.target == target;
               });
           });
}

// With two items complete, one pending and two unsent, the answer is 2.
int ReferenceSlotsBatch::itemsAfterHeld() const
{
    if (!holdsOwnItems(heldDraws()))
        return 0;
    return int(std::count_if(m_items.begin(), m_items.end(), [](const Item &item) {
        return item.action && !item.action->complete() && !item.action->pending();
    }));
}

QCoro::Task<> ReferenceSlotsBatch::checkAgain()
{
    const QPointer<ReferenceSlotsBatch> self(this);
    const QPointer<WorkspaceToolHub> hub(m_model ? WorkspaceToolHub::of(*m_model) : nullptr);
    const StoryboardProjects *projects = m_model ? StoryboardProjects::of(*m_model) : nullptr;
    const std::optional<QString> scope = hub ? hub->accountScope() : std::nullopt;
    const std::optional<QString> thread = knownThread();
    const QStringList held = heldDraws();
    if (m_busy || !scope || !thread || !projects || held.empty() || !m_defaults || !m_sleeper)
        co_return;
    // Read before the waits below, so that run() drops the items if another film is opened
    // meanwhile.
    const QString film = projects->selectedStoryboardID().value_or(QString());
    // The batch confirmed in this run holds them: it goes on from where it stopped, under that confirmation.
    if (holdsOwnItems(held)) {
        setFailure(std::nullopt);
        co_await run();
        co_return;
    }
    // Otherwise only the held draws go, each picked up from the saved work without asking for a price.
    setBusy(true);
    setFailure(std::nullopt);
    setItems({});
    setDone(0);
    std::vector<Item> items;
    for (const QString &target : held) {
        auto *action = new ScenePaidAction(*m_defaults, *m_sleeper, &m_model->savedWork(), this);
        const QPointer<ScenePaidAction> kept(action);
        // The parameters are empty because the call comes from the saved work. An action not
        // pending afterwards therefore must not be sent, and is discarded below.
        co_await action->quote(QString::fromLatin1(kAction), JSONValue::Object{}, *thread, *scope, target,
            hubToolCaller(hub, *scope));
        if (!self)
            co_return;
        // Unlike in quote(), one lost or settled action does not end the pass; the other held
        // draws still go.
        if (!kept)
            continue;
        const ReferencePriceStep step = referencePriceStep(action->price());
        if (!action->pending() || !step.credits) {
            // Settled meanwhile (or unreadable): nothing of it goes.
            action->deleteLater();
            continue;
        }
        items.push_back(Item{StoryboardReferenceSlot{}, action, *step.credits, target});
    }
    m_pricedScope = scope;
    m_storyboardID = film;
    // run() needs m_thread, which is still unset when the thread was learned through findHeld()
    // alone.
    m_thread = thread;
    setItems(std::move(items));
    // run() returns at once while busy, so the flag is cleared first. If nothing was left to
    // check, run() ends on the empty list.
    setBusy(false);
    co_await run();
}

} // namespace tessary
