/*
 * Keeps the signed-in account's balance, subscription, key budget and video rates, and decides
 * from them whether paid work may go on. Reads come through account tools of the current
 * workspace, and an answer is dropped when the account scope changed while it was awaited. A new
 * balance is published first and then offered to resumeAfterPurchase, which continues a step that
 * waited for credits. followAccountScope ties the spend rules and the resending of store purchases
 * to the account. Coroutines hold a QPointer to the object and check it after they resume.
 */
#include "Tessary/billing/Credits.h"

#include "Tessary/billing/CreditStore.h"

#include "Tessary/auth/BrowserOpener.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/StoryboardProjectRules.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <QGuiApplication>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace tessary {

namespace {

// What the generation runs read of the credits: the relaxed queue, the spend rules, their notice and the balance.
class RunsCredits final : public GenerationCreditsAccess {
public:
    // The runs share ownership of this adapter, so it can outlive Credits. Once the pointer is
    // empty it allows nothing, reports no balance and matches no provider.
    explicit RunsCredits(Credits *credits) : m_credits(credits) {}
    bool relaxedAllowed() const override { return m_credits && m_credits->relaxedAllowed(); }
    bool allowsWithoutAsking(SpendKind kind, std::optional<double> cost, std::optional<double> balance) const override
    {
        // The caller passes the balance to judge by; the one kept in Credits is not consulted
        // here.
        return m_credits && m_credits->spendRules().allowsWithoutAsking(kind, cost, balance);
    }
    void postSpendNotice(SpendKind kind, double credits) override
    {
        if (m_credits)
            m_credits->postSpendNotice(kind, credits);
    }
    std::optional<double> balance() const override { return m_credits ? m_credits->storyChatBalance() : std::nullopt; }
    bool isAccountOf(const QUuid &providerID) const override
    {
        return m_credits && m_credits->accountProviderID() == providerID;
    }

private:
    QPointer<Credits> m_credits;
};

} // namespace

namespace {

using namespace std::chrono_literals;

constexpr qint64 kBalanceFreshSeconds = 60;
constexpr double kAccountToolTimeout = 60;
constexpr double kProfileTimeout = 20;
// Half an hour: how long a return to the program re-reads the balance after a payment page was
// opened.
constexpr qint64 kBalanceWatchSeconds = 1800;
constexpr auto kResumeDelay = 400ms;

// The balance read is fresh while it was read for this scope less than a minute ago.
bool isFresh(const std::optional<QDateTime> &fetchedAt, const QDateTime &now)
{
    // A read 59 seconds old is fresh, one of 60 is not. The last test rejects a time in the
    // future, which a clock set back would leave; its negative age would otherwise pass as fresh.
    return fetchedAt && fetchedAt->secsTo(now) < kBalanceFreshSeconds && *fetchedAt <= now;
}

// A null pointer means the key is absent. A key holding JSON null gives a valid pointer, so
// callers that care must test isNull themselves.
const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

// Any output key that is not null counts, even beside a false "started": {started: false, job_id:
// "7"} is started work. An empty list under "assets" counts too, as only null is ruled out.
bool startedWork(const JSONValue::Object &answer)
{
    if (const JSONValue *started = member(answer, "started"); started && started->asBool() == true)
        return true;
    for (const char *key : {"job_id", "jobId", "generation_id", "media", "url", "urls", "assets"}) {
        if (const JSONValue *value = member(answer, key); value && !value->isNull())
            return true;
    }
    return false;
}

// Values fill the "%@" marks from left to right: "%@ · %@ cr" with "Image" and "12" gives "Image ·
// 12 cr". Surplus values are ignored and surplus marks stay. The search restarts at the beginning
// each time, so a value must not contain "%@" itself.
QString filledTemplate(QString text, std::initializer_list<QString> values)
{
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%@"));
        if (at < 0)
            break;
        text.replace(at, 2, value);
    }
    return text;
}

} // namespace

// A second call returns the feature already attached. The two features it depends on must be there
// first, otherwise it throws before anything is created.
Credits *Credits::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    auto *projects = StoryboardProjects::of(model);
    auto *hub = WorkspaceToolHub::of(model);
    if (!projects || !hub)
        throw std::logic_error("Credits needs StoryboardProjects and WorkspaceToolHub attached first");
    auto *credits = new Credits(model, *projects, *hub);
    model.addFeature(credits);
    // The generation runs are optional. They receive the adapter only if they are attached by the
    // time this runs, since a repeated attach returns before reaching this point.
    if (auto *runs = GenerationRuns::of(model))
        runs->setCredits(std::make_shared<RunsCredits>(credits));
    return credits;
}

Credits *Credits::of(const AppModel &model)
{
    return model.feature<Credits>();
}

// The store is handed *this while Credits is still being built, which works because its
// constructor only keeps the pointer.
Credits::Credits(AppModel &model, StoryboardProjects &projects, WorkspaceToolHub &hub)
    : m_model(&model)
    , m_projects(&projects)
    , m_hub(&hub)
    , m_spendRules(new SpendRules(model.environment().defaults, this))
    , m_creditStore(new CreditStore(*this, model.environment().storeBackend, this))
{
    // Only the rules get the scope here. Going through followAccountScope would also start
    // resending store transactions from inside the constructor.
    m_spendRules->setScope(hub.accountScope());
    // The rules follow the signed-in account: its id comes with the library, its provider with the connections.
    connect(&model.library(), &LibraryState::changed, this, &Credits::followAccountScope);
    if (auto *connections = ProviderConnections::of(model)) {
        connect(connections, &ProviderConnections::connectionsChanged, this, &Credits::followAccountScope);
        connect(connections, &ProviderConnections::serverInfoChanged, this, &Credits::followAccountScope);
    }
    // Every confirmed paid call of the program, whatever came of it, reads the balance again: the top bar follows
    // what it charged.
    connect(&model.savedWork(), &SavedWork::confirmedChargeEnded, this, [this] {
        // The coroutine lambda captures nothing and takes the pointer as a parameter. Parameters
        // are copied into the coroutine frame, whereas captures would die with this temporary
        // lambda at the end of the statement, while the refresh may still be suspended.
        [](QPointer<Credits> self) -> QCoro::Task<> {
            if (self)
                (void)co_await self->refreshBalance();
        }(QPointer<Credits>(this));
    });
    // Returns false without an opener, which keeps showBuyCredits from starting a balance watch
    // for a page that was not opened.
    openURL = [opener = model.environment().browserOpener](const QUrl &url) { return opener && opener->open(url); };
    // Coming back from a payment page in the browser re-reads the balance.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                checkBalanceWatch();
        });
    }
}

QString Credits::language() const
{
    const auto &environment = m_model->environment();
    return environment.interfaceLanguage ? environment.interfaceLanguage() : QStringLiteral("en");
}

QDateTime Credits::now() const
{
    return m_model->now();
}

std::optional<QUuid> Credits::accountProviderID() const
{
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    return workspace ? std::optional(workspace->providerId) : std::nullopt;
}

std::optional<QDateTime> Credits::storyChatBalanceFetchedAt() const
{
    return m_projects ? m_projects->storyChatBalanceFetchedAt() : std::nullopt;
}

// --- Account tools and the balance

QCoro::Task<JSONValue::Object> Credits::callAccountTool(QString name, JSONValue::Object arguments)
{
    StoryboardToolCall call{std::move(name), std::move(arguments), kAccountToolTimeout, false, false};
    // A missing workspace, a failed call and an error result all leave here as exceptions, so
    // callers that must not fail wrap this call in a try block.
    const MCPCallResult result = co_await callAccountToolResult(std::move(call));
    co_return storyboardObject(result);
}

QCoro::Task<MCPCallResult> Credits::callAccountToolResult(StoryboardToolCall call)
{
    QPointer<Credits> self(this);
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        throw MCPClientError::invalidResponse();
    auto client = co_await m_projects->storyboardClient(*workspace);
    // Both objects are checked again because either may have been destroyed while the client was
    // being obtained.
    if (!self || !m_projects)
        throw CancellationError();
    const MCPCallResult result = co_await m_projects->callTool(std::move(client), std::move(call), {});
    if (!self)
        throw CancellationError();
    // An error the tool itself reports is turned into an exception carrying its text, so no caller
    // receives a result marked as an error.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return result;
}

QCoro::Task<> Credits::setKeyBudget(std::optional<double> total, std::optional<double> daily)
{
    QPointer<Credits> self(this);
    // An absent cap is sent as an explicit JSON null and not left out, so both keys are in the
    // request each time.
    JSONValue::Object arguments{
        {QStringLiteral("total"), total ? JSONValue(*total) : JSONValue()},
        {QStringLiteral("daily"), daily ? JSONValue(*daily) : JSONValue()},
    };
    // The client's own time limit; never sent twice, the cap may already have changed.
    StoryboardToolCall call{QStringLiteral("set_key_budget"), std::move(arguments), std::nullopt, false, false};
    const MCPCallResult result = co_await callAccountToolResult(std::move(call));
    if (!self)
        co_return;
    // The cap is set once the service said so; an answer that does not read as an account only means the shown
    // budget waits for the next profile read.
    std::optional<JSONValue::Object> account;
    try {
        account = storyboardObject(result);
    } catch (const MCPClientError &) {
    }
    if (account)
        applyRates(*account);
    // Without clearing the read time, the refresh below could return early on a balance read less
    // than a minute ago and skip the new profile.
    if (m_projects)
        m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
    co_await refreshStoryChatBalance();
}

// Brings the balance up to date for the current account, in this order: clear it when nobody is
// signed in, clear it when the account changed, keep it when it is fresh, and otherwise fetch.
QCoro::Task<> Credits::refreshStoryChatBalance()
{
    QPointer<Credits> self(this);
    const auto scope = m_hub ? m_hub->accountScope() : std::nullopt;
    const bool hasWorkspace = m_projects && m_projects->currentStoryboardWorkspace();
    if (!hasWorkspace || !scope) {
        clearBalance();
        m_balanceScope.reset();
        co_return;
    }
    // The former account's number is removed before the first await, so it is not shown for the
    // new account while the fetch runs. The read time goes too, as it belonged to the other
    // account.
    if (scope != m_balanceScope) {
        clearBalance();
        m_balanceScope = scope;
        m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
    }
    followAccountScope();
    // Both parts are needed: a recent read time alone does not help when the balance itself was
    // cleared.
    if (m_balance && isFresh(storyChatBalanceFetchedAt(), now()))
        co_return;
    // The fetch is held as a SharedTask in m_balanceFetch and awaited from here. It takes no
    // arguments and reads workspace and scope again when it starts.
    SharedTask<> fetch = m_balanceFetch.join([self]() -> QCoro::Task<> {
        if (self)
            co_await self->fetchStoryChatBalance();
    });
    co_await fetch;
}

QCoro::Task<> Credits::fetchStoryChatBalance()
{
    QPointer<Credits> self(this);
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    // The scope is remembered before the awaits and compared after them, so that an answer for one
    // account is not published for another.
    const auto scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (!workspace || !scope)
        co_return;
    std::shared_ptr<MCPClient> client;
    try {
        client = co_await m_projects->storyboardClient(*workspace);
    } catch (...) {
        co_return;
    }
    if (!self || !m_projects)
        co_return;
    // While the client was being obtained, applyBalance may already have stored a balance for this
    // account; a second request would be wasted.
    if (m_balanceScope == scope && isFresh(storyChatBalanceFetchedAt(), now()))
        co_return;

    MCPCallResult result;
    try {
        if (m_profileTask.isValid()) {
            // The library refresh already asked this provider for the profile: its answer serves.
            const SharedTask<MCPCallResult> profile = m_profileTask;
            // Awaits a local copy of the shared task, so replacing m_profileTask in the meantime
            // does not affect this wait.
            result = co_await profile;
        } else {
            StoryboardToolCall call{QStringLiteral("account_profile"), {}, kProfileTimeout, true, false};
            result = co_await m_projects->callTool(client, std::move(call), {});
        }
    } catch (...) {
        co_return;
    }
    if (!self || result.isError || !m_hub || m_hub->accountScope() != scope)
        co_return;
    JSONValue::Object account;
    try {
        account = storyboardObject(result);
    } catch (...) {
        co_return;
    }
    applyRates(account);
    // Rates and subscription are taken even when the profile has no balance; only the balance goes
    // on to the quote below.
    publishSubscription(AccountSubscription::fromJSON(member(account, "subscription")));
    if (const auto balance = findAccountBalance(account).balance) {
        publishBalance(*balance);
        // Only a balance from a profile sets the read time. From this point refreshes within a
        // minute return without a request.
        m_projects->setStoryChatBalanceFetchedAt(now());
        resumeAfterPurchase();
        co_return;
    }
    co_await askQuoteForBalance(std::move(client), *scope);
}

// A profile without a balance: a price quote for the open storyboard's first scene carries one. It does not count
// as a profile read, so the next refresh asks for the profile again.
QCoro::Task<> Credits::askQuoteForBalance(std::shared_ptr<MCPClient> client, QString scope)
{
    QPointer<Credits> self(this);
    const auto storyboardID = m_projects->selectedStoryboardID();
    const auto &scenes = m_projects->storyboardScenes();
    const auto workspace = m_projects->currentStoryboardWorkspace();
    // A quote needs a storyboard and at least one scene. With none open the balance simply stays
    // as it was.
    if (!storyboardID || scenes.empty() || !workspace)
        co_return;
    // One scene is enough, because only the balance in the answer is used and the quoted price is
    // ignored.
    JSONValue::Array sceneList{JSONValue::object({{"uid", scenes.front().uid}})};
    JSONValue::Array include{JSONValue(QStringLiteral("video"))};
    JSONValue::Object arguments{{QStringLiteral("storyboard_id"), JSONValue(*storyboardID)},
        {QStringLiteral("scenes"), JSONValue(sceneList)}, {QStringLiteral("include"), JSONValue(include)}};
    StoryboardToolCall call{storyboardToolName(*workspace, QStringLiteral("quoteGeneration"),
                                QStringLiteral("quote_generation")),
        std::move(arguments), std::nullopt, false, false};
    MCPCallResult result;
    try {
        result = co_await m_projects->callTool(std::move(client), std::move(call), {});
    } catch (...) {
        co_return;
    }
    // Compared with the scope handed in by the fetch, so the check spans the profile request and
    // this one.
    if (!self || result.isError || !m_hub || m_hub->accountScope() != scope)
        co_return;
    JSONValue::Object quote;
    try {
        quote = storyboardObject(result);
    } catch (...) {
        co_return;
    }
    const auto balance = accountAmount(quote, QStringLiteral("balance_credits"));
    if (balance && std::isfinite(*balance)) {
        publishBalance(*balance);
        resumeAfterPurchase();
    }
}

// Fields that are missing or of the wrong kind leave the former values in place, so a partial
// answer erases nothing. However many values change, ratesChanged is sent at most once; a budget
// that can be read counts as a change even when it is equal.
void Credits::applyRates(const JSONValue::Object &account)
{
    bool changed = false;
    if (auto budget = KeyBudget::fromJSON(account)) {
        m_keyBudget = std::move(budget);
        changed = true;
    }
    if (const JSONValue *relaxed = member(account, "relaxed_mode"); relaxed && relaxed->isBool()
        && *relaxed->asBool() != m_relaxedAllowed) {
        m_relaxedAllowed = *relaxed->asBool();
        changed = true;
    }
    if (const JSONValue *credits = member(account, "credits"); credits && credits->asObject()) {
        const auto rate = accountAmount(*credits->asObject(), QStringLiteral("film_credits_per_second"));
        // A rate must be finite and above zero to replace the known one, so an answer with 0 keeps
        // the earlier rate.
        if (rate && std::isfinite(*rate) && *rate > 0 && m_filmCreditsPerSecond != rate) {
            m_filmCreditsPerSecond = rate;
            changed = true;
        }
    }
    if (changed)
        emit ratesChanged();
}

// Takes a profile payload that someone else has already read. Nothing is awaited here, so the
// scope read at the top still holds when the balance is published.
void Credits::applyBalance(const std::optional<JSONValue> &profile)
{
    const auto scope = m_hub ? m_hub->accountScope() : std::nullopt;
    if (!profile || !scope || !m_projects)
        return;
    JSONValue::Object account;
    try {
        account = storyboardObject(MCPCallResult::fromPayload(*profile));
    } catch (...) {
        return;
    }
    applyRates(account);
    const auto lookup = findAccountBalance(account);
    // Without a usable account balance the shown one is left alone and not cleared.
    if (lookup.accountValueOfOtherKind || !lookup.balance)
        return;
    // The scope is recorded along with the balance; otherwise the next refresh would see a
    // different account and clear the number again.
    m_balanceScope = scope;
    publishBalance(*lookup.balance);
    m_projects->setStoryChatBalanceFetchedAt(now());
    resumeAfterPurchase();
}

void Credits::setStoryChatBalance(std::optional<double> balance)
{
    // An absent, infinite or NaN balance ends in clearBalance. The read time is not touched in
    // either case, so this does not count as a profile read.
    if (balance && std::isfinite(*balance)) {
        m_balanceScope = m_hub ? m_hub->accountScope() : std::nullopt;
        publishBalance(*balance);
        resumeAfterPurchase();
        return;
    }
    clearBalance();
}

QCoro::Task<std::optional<AccountSubscription>> Credits::loadAccountSubscription()
{
    // Any failure, a changed account included, falls back to the subscription read last, so the
    // caller gets no exception.
    QPointer<Credits> self(this);
    try {
        std::optional<AccountSubscription> read = co_await readAccountSubscription();
        co_return read;
    } catch (...) {
    }
    if (!self)
        co_return std::nullopt;
    // A copy: the task's promise moves from what it is given.
    std::optional<AccountSubscription> kept = m_subscription;
    co_return kept;
}

QCoro::Task<std::optional<AccountSubscription>> Credits::readAccountSubscription()
{
    QPointer<Credits> self(this);
    const auto scope = m_hub ? m_hub->accountScope() : std::nullopt;
    JSONValue::Object account = co_await callAccountTool(QStringLiteral("account_profile"), {});
    if (!self)
        throw CancellationError();
    // The plan and balance of an account that is no longer signed in are not this account's.
    if (!m_hub || m_hub->accountScope() != scope)
        throw CancellationError();
    // A profile without a readable subscription is published as well and replaces the earlier
    // plan.
    publishSubscription(AccountSubscription::fromJSON(member(account, "subscription")));
    if (const JSONValue *credits = member(account, "credits"); credits && credits->asObject()) {
        const auto balance = accountAmount(*credits->asObject(), QStringLiteral("balance"));
        if (balance && std::isfinite(*balance)) {
            publishBalance(*balance);
            if (m_projects)
                m_projects->setStoryChatBalanceFetchedAt(now());
            resumeAfterPurchase();
        }
    }
    std::optional<AccountSubscription> loaded = m_subscription;
    co_return loaded;
}

void Credits::publishBalance(double balance)
{
    // The signal goes out even when the number is unchanged; clearBalance, in contrast, signals
    // only if there was a balance to remove.
    m_balance = balance;
    emit balanceChanged();
}

void Credits::publishSubscription(std::optional<AccountSubscription> subscription)
{
    m_subscription = std::move(subscription);
    emit accountChanged();
}

void Credits::clearBalance()
{
    if (m_balance) {
        m_balance.reset();
        emit balanceChanged();
    }
    resumeAfterPurchase();
}

// --- Video rates

bool Credits::probeDeclaresConfirm() const
{
    if (!m_hub)
        return false;
    for (const MCPTool &tool : m_hub->workspaceTools()) {
        // The first tool named generate_video settles the answer; without such a tool the result
        // is false.
        if (tool.name != QLatin1String("generate_video"))
            continue;
        const auto *schema = tool.inputSchema.asObject();
        const JSONValue *properties = schema ? member(*schema, "properties") : nullptr;
        return properties && properties->asObject() && member(*properties->asObject(), "confirm");
    }
    return false;
}

QCoro::Task<> Credits::loadVideoRate()
{
    QPointer<Credits> self(this);
    // At most one probe is sent. A call that throws clears the flag so that a later call may try
    // again; an answer without a price, or one that started work, leaves it set and the probe is
    // not repeated.
    if (m_grokCreditsPerSecond || m_grokRateAsked)
        co_return;
    m_grokRateAsked = true;
    // The draft supplies the model and prompt of the request and later describes the output if the
    // probe turns out to have started work.
    GenerationDraft asked;
    asked.kind = CreationKind::video;
    asked.model = QStringLiteral("grok-video");
    asked.prompt = QStringLiteral("price check");
    JSONValue::Object arguments{{QStringLiteral("model"), JSONValue(asked.model)},
        {QStringLiteral("prompt"), JSONValue(asked.prompt)}, {QStringLiteral("duration"), JSONValue(10.0)},
        {QStringLiteral("resolution"), JSONValue(QStringLiteral("480p"))},
        {QStringLiteral("aspect_ratio"), JSONValue(QStringLiteral("16:9"))}};
    // A server that takes an unconfirmed request as a start would charge for the probe: say plainly that it is not.
    if (probeDeclaresConfirm())
        arguments.emplace(QStringLiteral("confirm"), JSONValue(false));
    // The provider the account tools go to now, which a started probe's work belongs to.
    const auto workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    // Read before the await, since the current workspace may be another one by the time the answer
    // arrives.
    const QUuid providerID = workspace ? workspace->providerId : QUuid();
    JSONValue::Object answer;
    try {
        answer = co_await callAccountTool(QStringLiteral("generate_video"), std::move(arguments));
    } catch (...) {
        if (self)
            m_grokRateAsked = false;
        co_return;
    }
    if (!self)
        co_return;
    // Tested before the price, because an answer that reports started work must reach
    // handleStartedOutput even if it also names a cost.
    if (startedWork(answer)) {
        // The work is paid for: it goes where started work goes, so its result is not lost.
        qCWarning(lcGeneration) << "The video price probe started work on the server; its output is kept.";
        if (handleStartedOutput)
            handleStartedOutput(MCPCallResult::fromPayload(JSONValue(answer)), asked, providerID);
        co_return;
    }
    const auto cost = accountAmount(answer, QStringLiteral("cost_credits"));
    if (cost && std::isfinite(*cost) && *cost > 0) {
        // The probe asked for 10 seconds, so a cost of 25 credits gives a rate of 2.5 credits per
        // second.
        m_grokCreditsPerSecond = *cost / 10;
        emit ratesChanged();
    }
}

// Uses the rate found by the price probe; seedanceDurationEstimate uses the film rate from the
// account profile. Either returns nothing when no length can be worked out, and the text is given
// in minutes or seconds.
std::optional<QString> Credits::grokDurationEstimate(double credits) const
{
    const auto seconds = videoSecondsForCredits(m_grokCreditsPerSecond, credits);
    if (!seconds)
        return std::nullopt;
    return videoLengthText(*seconds, QStringLiteral("≈ %@ min of video on Grok"),
        QStringLiteral("≈ %@ s of video on Grok"), language());
}

std::optional<QString> Credits::seedanceDurationEstimate(double credits) const
{
    const auto seconds = videoSecondsForCredits(m_filmCreditsPerSecond, credits);
    if (!seconds)
        return std::nullopt;
    return videoLengthText(*seconds, QStringLiteral("≈ %@ min on Seedance 2.5"), QStringLiteral("≈ %@ s on Seedance 2.5"),
        language());
}

// --- Spend rules and the notice

void Credits::followAccountScope()
{
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    m_spendRules->setScope(scope);
    // A store purchase the service did not confirm is sent again once an account is signed in: at the next
    // launch, or after the next sign-in.
    if (scope && scope != m_resentScope) {
        // Stored before the task starts. This method is called from many places, and the stored
        // scope keeps repeated calls for the same account from starting the resend again.
        m_resentScope = scope;
        QPointer<CreditStore> store = m_creditStore;
        m_resendSlot.start([store](CancellationToken) -> QCoro::Task<> {
            if (store)
                co_await store->resendUnfinished();
        });
    }
}

bool Credits::goesOnWithoutAsking(SpendKind kind, std::optional<double> cost)
{
    // Brings the rules to the current account first, so that one account's permission is not
    // applied to another.
    followAccountScope();
    if (!m_spendRules->allowsWithoutAsking(kind, cost, m_balance))
        return false;
    // A true result means the notice has been posted too. Reading *cost relies on
    // allowsWithoutAsking refusing an absent cost.
    postSpendNotice(kind, *cost);
    return true;
}

void Credits::postSpendNotice(SpendKind kind, double credits)
{
    const QString language = this->language();
    const QString text = filledTemplate(applicationText(QStringLiteral("%@ · %@ cr, as you allowed"), language),
        {spendKindTitle(kind, language), formatCredits(credits, language)});
    // A new id per notice lets two in a row be told apart even when kind and text are the same.
    m_spendNotice = SpendNotice{QUuid::createUuid(), kind, text};
    emit spendNoticeChanged();
}

void Credits::clearSpendNotice()
{
    if (!m_spendNotice)
        return;
    m_spendNotice.reset();
    emit spendNoticeChanged();
}

// --- Buying credits and the follow-up

void Credits::setPurchaseNeed(std::optional<double> need)
{
    // Raising a need gives the step a new number, while clearing one leaves the number as it is. A
    // sheet that remembers step 3 can thus tell that step 4 was raised after it.
    if (need)
        ++m_pausedStep;
    m_purchaseNeed = need;
    emit purchaseChanged();
}

void Credits::setShowingWebCredits(bool showing)
{
    if (m_showingWebCredits == showing)
        return;
    m_showingWebCredits = showing;
    emit purchaseChanged();
}

void Credits::setShowingCreditStore(bool showing)
{
    if (m_showingCreditStore == showing)
        return;
    m_showingCreditStore = showing;
    emit purchaseChanged();
}

void Credits::showBuyCredits()
{
    if (recordEvent)
        recordEvent(QStringLiteral("buy_credits_opened"));
    // A workspace that offers either buying tool is served by the web credits view inside the
    // program; the browser page is used only without both.
    if (m_projects
        && (m_projects->storyboardHasTool(QStringLiteral("buyCredits"), QStringLiteral("buy_credits"))
            || m_projects->storyboardHasTool(QStringLiteral("buySubscription"), QStringLiteral("buy_subscription")))) {
        setShowingWebCredits(true);
        return;
    }
    const auto page = pricingPageURL ? pricingPageURL() : std::nullopt;
    // https, or plain http to a service running on this computer: never another page handed to the browser.
    if (!page || (page->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 && !isLoopbackHTTPURL(*page)))
        return;
    // The watch begins only when the page was really opened.
    if (!openURL || !openURL(*page))
        return;
    startBalanceWatch();
}

void Credits::startBalanceWatch()
{
    // Opening the page again moves the deadline, counting the half hour from the latest press.
    m_balanceWatchUntil = now().addSecs(kBalanceWatchSeconds);
}

void Credits::dropPausedStep()
{
    if (m_purchaseNeed)
        setPurchaseNeed(std::nullopt);
    m_afterPurchase = nullptr;
}

void Credits::dropPausedStep(quint64 step)
{
    // Step 0 stands for no step and matches nothing; an outdated number is ignored as well, which
    // protects a step raised later.
    if (step != 0 && step == pausedStep())
        dropPausedStep();
}

// Called after a balance is published. It goes on only when a need, an action and a known balance
// are all present and the balance covers the need: 100 credits are enough for a need of 100, 99
// are not.
void Credits::resumeAfterPurchase()
{
    if (!m_purchaseNeed || !m_afterPurchase || !m_balance || *m_balance < *m_purchaseNeed)
        return;
    m_purchaseNeed.reset();
    // The action is moved out before the signal. A sheet that closes in response drops the paused
    // step, which would otherwise erase the action, and a balance arriving meanwhile cannot run it
    // twice.
    auto action = std::move(m_afterPurchase);
    m_afterPurchase = nullptr;
    // The fields are set directly and not through their setters, so the single purchaseChanged
    // below covers the need and both sheets.
    m_showingWebCredits = false;
    m_showingCreditStore = false;
    emit purchaseChanged();
    // The sheets go down first; the step comes back once they are gone.
    std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    m_resumeSlot.start([sleeper, action = std::move(action)](CancellationToken token) -> QCoro::Task<> {
        if (sleeper)
            co_await sleeper->sleepFor(kResumeDelay, token);
        action();
    });
}

// A need of 120 with a balance of 45 gives 75. There is no shortfall when the balance covers the
// need exactly, nor while either number is unknown.
std::optional<double> Credits::creditShortfall() const
{
    if (!m_purchaseNeed || !m_balance || !(*m_purchaseNeed > *m_balance))
        return std::nullopt;
    return *m_purchaseNeed - *m_balance;
}

void Credits::noteImagePrice(double credits)
{
    // Keeps the lowest price seen: after 8, 5 and 6 it holds 5. The negated comparison turns away
    // NaN along with zero and negative prices.
    if (!(credits > 0) || (m_cheapestImagePrice && *m_cheapestImagePrice <= credits))
        return;
    m_cheapestImagePrice = credits;
    emit purchaseChanged();
}

// An unknown balance does not count as empty. A positive one does when it is below the cheapest
// image price noted so far: 3 credits against a price of 5 are out, 5 against 5 are not.
bool Credits::isOutOfCredits() const
{
    if (!m_balance)
        return false;
    if (*m_balance <= 0)
        return true;
    return m_cheapestImagePrice && *m_cheapestImagePrice > *m_balance;
}

void Credits::checkBalanceWatch()
{
    followAccountScope();
    if (!m_balanceWatchUntil || !m_projects)
        return;
    // Here only the deadline ends the watch. A balance that has risen does not, so later returns
    // to the program within the time read it again.
    if (now() >= *m_balanceWatchUntil) {
        m_balanceWatchUntil.reset();
        return;
    }
    // The payment may have gone through within the last minute, so the read time is cleared to
    // make the refresh ask the service and not settle for the balance it has.
    m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
    QPointer<Credits> self(this);
    m_watchSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->refreshStoryChatBalance();
    });
}

} // namespace tessary
