/*
 * Prices, confirms and starts one paid batch for a film from a single button. A press runs
 * start(), which calls quote() for a price and opens a question holding that figure; confirm()
 * compares it with the current price and only then calls run(). The paid action in m_operation
 * holds the price, the error and any call still pending, and the tooltip, the working state and
 * the question are derived from it. quote() must come before run(), because it finds the film's
 * thread that run() needs. The coroutines keep a QPointer to the controller and test it after a
 * wait before touching members, since the button may be destroyed meanwhile.
 */
#include "Tessary/storyboard/ui/workspace/BatchButtonController.h"

#include "Tessary/billing/BillingViewStyle.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/projects/FilmThread.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <cmath>

namespace tessary {

namespace {

using Kind = ScenePaidAction::Price::Kind;

QString text(const char *key, const QString &language)
{
    return applicationText(QString::fromUtf8(key), language);
}

// This text is also the lookup key passed to text(), so changing a word here changes the key that
// is looked up.
constexpr char kNotNamed[] = "The server does not name this batch's price, so it cannot start here.";

} // namespace

// --- Rules

QString batchReceiptKey(const QString &generateType, bool force)
{
    // Type "image" gives "all.image", or "all.image.force" when forced, so the two batches keep
    // separate receipts. quote(), run() and holdsBatch() must all build the key here, or a held
    // batch is not found again.
    return QStringLiteral("all.") + generateType + (force ? QStringLiteral(".force") : QString());
}

JSONValue::Object batchParameters(const QString &generateType, bool force)
{
    JSONValue::Object parameters{{QStringLiteral("generate_type"), JSONValue(generateType)}};
    // The key is left out when not forced; "force": false is never sent.
    if (force)
        parameters.emplace(QStringLiteral("force"), JSONValue(true));
    return parameters;
}

QString batchIdentity(const QString &projectID, const QString &generateType, bool force, qsizetype sceneCount)
{
    // For example "p1/image/false/12". Adding a scene turns it into "p1/image/false/13", which is
    // a different key for the prefetch.
    return projectID + u'/' + generateType + u'/' + (force ? QStringLiteral("true") : QStringLiteral("false")) + u'/'
        + QString::number(sceneCount);
}

// Guards against an unusable figure: a named price that is NaN, infinite or negative becomes
// unavailable, with the invalid-response text as its reason. Zero passes as a real price, and
// kinds without a figure pass unchanged.
ScenePaidAction::Price batchPrice(const ScenePaidAction::Price &price)
{
    const bool named = price.kind == Kind::credits || price.kind == Kind::estimate;
    if (named && !(std::isfinite(price.amount) && price.amount >= 0))
        return ScenePaidAction::Price::unavailableBecause(MCPClientError::invalidResponse().message());
    return price;
}

// A price of 0 gives an engaged optional holding 0, so callers test whether a value is present and
// not whether it is above zero.
std::optional<double> batchNamedCredits(const ScenePaidAction::Price &price)
{
    const ScenePaidAction::Price taken = batchPrice(price);
    if (taken.kind == Kind::credits || taken.kind == Kind::estimate)
        return taken.amount;
    return std::nullopt;
}

QString batchCreditText(double credits, const QString &language)
{
    return paidPriceText(PaidCallQuote{credits, std::nullopt, std::nullopt}, language);
}

QString batchPriceText(const PaidCallQuote &quote, bool estimate, const QString &language)
{
    // The ≈ form is used only for an estimate without a ceiling above its cost. A cost of 40 with
    // upTo 40 or none gets it; 40 with upTo 60 goes to paidPriceCreditsText with the whole quote.
    if (estimate && !(quote.upTo && *quote.upTo > quote.cost))
        return mcp::fillFormat(text("≈ %@ cr", language), {batchCreditText(quote.cost, language)});
    return paidPriceCreditsText(quote, language);
}

QString batchTooltip(const QString &title, const ScenePaidAction::Price &price, const std::optional<QString> &error,
    const QString &language, std::optional<double> upTo)
{
    // The order decides what is shown: a reason for having no price wins over the last error, and
    // an error wins over the figure. The bare title is left for the remaining kinds, such as a
    // price still loading.
    const ScenePaidAction::Price taken = batchPrice(price);
    if (taken.kind == Kind::unavailable)
        return taken.reason;
    if (taken.kind == Kind::notNamed)
        return text(kNotNamed, language);
    if (error)
        return *error;
    if (const auto credits = batchNamedCredits(taken))
        return mcp::fillFormat(text("%@ · %@", language),
            {title, batchPriceText(PaidCallQuote{*credits, std::nullopt, upTo}, taken.kind == Kind::estimate, language)});
    return title;
}

QString batchConfirmTitle(const PaidCallQuote &quote, const QString &language)
{
    return mcp::fillFormat(text("Confirm · %@", language), {paidPriceCreditsText(quote, language)});
}

QString batchPriceSuffix(const PaidCallQuote &quote, const QString &language, bool estimate)
{
    return mcp::fillFormat(text("· %@", language), {batchPriceText(quote, estimate, language)});
}

// Looks through the saved receipts for one of this film, account scope and batch that still holds.
// The thread is not known here, so the road key is matched by its start and its end only, and
// whatever stands between them is not compared.
bool holdsBatch(const SavedWork &savedWork, const QString &projectID, const QString &scope, const QString &receiptKey)
{
    const QString road = QStringLiteral("scene.paid");
    const QString prefix = QStringLiteral("scene.paid.") + scope + u'.';
    // The leading dot and the action at the end keep the variants apart: a key ending in
    // ".all.image.force." plus the action does not end in ".all.image." plus the action.
    const QString suffix = u'.' + receiptKey + u'.' + QString::fromLatin1(BatchButtonController::kAction);
    for (const ConfirmedCallReceipt &receipt : savedWork.confirmedCallReceipts()) {
        if (receipt.road != road || receipt.film != projectID || !receipt.roadKey || !paidReceiptHolds(&savedWork, receipt))
            continue;
        if (receipt.roadKey->startsWith(prefix) && receipt.roadKey->endsWith(suffix))
            return true;
    }
    return false;
}

void BatchRequest::setValue(std::optional<QString> value)
{
    // Setting an equal value emits nothing, so a repeated request is noticed only if the value was
    // cleared in between.
    if (m_value == value)
        return;
    m_value = std::move(value);
    Q_EMIT valueChanged();
}

// --- Controller

BatchButtonController::BatchButtonController(AppModel &model, Setup setup, QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_hub(WorkspaceToolHub::of(model))
    , m_projects(StoryboardProjects::of(model))
    , m_setup(std::move(setup))
    , m_defaults(model.environment().defaults)
    , m_sleeper(model.environment().sleeper)
    , m_operation(new ScenePaidAction(*m_defaults, *m_sleeper, &model.savedWork(), this))
{
    // Views listen to one signal: any change in the paid action may alter the price, tooltip or
    // working state computed from it.
    for (auto signal : {&ScenePaidAction::busyChanged, &ScenePaidAction::errorChanged,
             &ScenePaidAction::completeChanged, &ScenePaidAction::pendingChanged,
             &ScenePaidAction::priceChangedChanged, &ScenePaidAction::currentPriceChanged})
        connect(m_operation, signal, this, &BatchButtonController::changed);
    // The number of scenes is part of the identity.
    if (m_projects)
        connect(m_projects, &StoryboardProjects::openStoryboardChanged, this, &BatchButtonController::followIdentity);
    // A batch held from before a quit is found once the saved work and its account are known.
    connect(&model.savedWork(), &SavedWork::changed, this, &BatchButtonController::followIdentity);
}

// QObject deletes children only after this class's own members are gone, which would be too late
// for the paid action.
BatchButtonController::~BatchButtonController()
{
    // The paid action refers to the defaults and the sleeper held here: it goes first.
    delete m_operation;
}

QString BatchButtonController::language() const
{
    return billingview::interfaceLanguage(m_model);
}

ScenePaidAction::Price BatchButtonController::price() const
{
    return batchPrice(m_operation->price());
}

std::optional<double> BatchButtonController::namedCredits() const
{
    return batchNamedCredits(m_operation->price());
}

QString BatchButtonController::tooltip() const
{
    return batchTooltip(m_setup.title, m_operation->price(), m_operation->error(), language(),
        m_operation->paidQuote().upTo);
}

bool BatchButtonController::working() const
{
    return m_operation->busy() || m_operation->price().kind == Kind::loading;
}

QString BatchButtonController::identity() const
{
    // Without a projects object the count is 0, so an identity can still be built.
    const qsizetype scenes = m_projects ? qsizetype(m_projects->storyboardScenes().size()) : 0;
    return batchIdentity(m_setup.projectID, m_setup.generateType, m_setup.force, scenes);
}

std::optional<QString> BatchButtonController::accountScope() const
{
    return m_hub ? m_hub->accountScope() : std::nullopt;
}

WorkspaceToolCaller BatchButtonController::toolCaller(const QString &scope) const
{
    QPointer<WorkspaceToolHub> hub = m_hub;
    // The scope is captured when the quote or run begins, so its calls keep that account scope
    // even if the current one changes. The hub is held weakly, and a call made after it has gone
    // throws.
    return [hub, scope](QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue::Object> {
        if (!hub)
            throw MCPClientError::invalidResponse();
        co_return co_await hub->callWorkspaceTool(std::move(name), std::move(arguments), scope);
    };
}

void BatchButtonController::setRequest(BatchRequest *request)
{
    // The former request is disconnected first; otherwise its changes would still reach
    // requestChanged().
    if (m_request)
        m_request->disconnect(this);
    m_request = request;
    if (request)
        connect(request, &BatchRequest::valueChanged, this, &BatchButtonController::requestChanged);
}

void BatchButtonController::requestChanged()
{
    // A forced button ignores requests, so a shared request for this type does not start the
    // forced batch.
    if (!m_request || m_setup.force)
        return;
    if (m_request->value() != m_setup.generateType)
        return;
    // Cleared before the press so that the same type can be requested again. Clearing emits
    // valueChanged and re-enters this method, where the empty value no longer matches the type and
    // returns.
    m_request->setValue(std::nullopt);
    press();
}

// Hiding cancels only the prefetch; a press or a confirmed run in its own slot is left to go on.
void BatchButtonController::setShown(bool shown)
{
    m_shown = shown;
    if (shown)
        followIdentity();
    else
        m_prefetch.cancel();
}

void BatchButtonController::followIdentity()
{
    if (!m_shown)
        return;
    // A compact button asks for no price before it is pressed, unless a batch of its own is held (its answer lost,
    // before a quit too): the quote then picks it up without asking the service, and the button shows Check again.
    if (m_setup.compact) {
        const std::optional<QString> scope = accountScope();
        // An action already pending has its held call in hand, so there is nothing to look up.
        if (!m_model || !scope || m_operation->pending()
            || !holdsBatch(m_model->savedWork(), m_setup.projectID, *scope, batchReceiptKey(m_setup.generateType, m_setup.force)))
            return;
    }
    QPointer<BatchButtonController> self(this);
    m_prefetch.start(identity(), [self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->quote();
    });
}

void BatchButtonController::press()
{
    QPointer<BatchButtonController> self(this);
    m_pressSlot.start([self](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->start();
    });
}

void BatchButtonController::confirm()
{
    // Read before the question closes, because setConfirming(false) clears the stored figure.
    const std::optional<double> offered = m_confirmingCredits;
    setConfirming(false);
    if (!offered)
        return;
    // The price moved while the question was open (a new quote): the person is asked about the new figure.
    if (namedCredits() != offered) {
        // Offered 40 and now 45: the question opens again with 45 and nothing is sent. If no price
        // is named any more, it simply stays closed.
        if (namedCredits())
            setConfirming(true);
        return;
    }
    const double credits = *offered;
    QPointer<BatchButtonController> self(this);
    m_runSlot.start([self, credits](CancellationToken) -> QCoro::Task<> {
        if (self)
            co_await self->run(credits);
    });
}

void BatchButtonController::dismissConfirmation()
{
    setConfirming(false);
}

void BatchButtonController::setConfirming(bool confirming)
{
    // The offer is the price named when the question opens; a question asked again with another price is a new one.
    std::optional<double> offer = confirming ? namedCredits() : std::nullopt;
    // Both the flag and the figure are compared, so an open question moving from 40 to 45 still
    // signals a change.
    if (m_confirming == confirming && m_confirmingCredits == offer)
        return;
    m_confirming = confirming;
    m_confirmingCredits = offer;
    // The whole quote is stored with the figure, so that the question's upper bound belongs to the
    // same offer.
    m_confirmingQuote = offer ? std::optional(m_operation->paidQuote()) : std::nullopt;
    Q_EMIT confirmingChanged();
}

QCoro::Task<> BatchButtonController::start()
{
    QPointer<BatchButtonController> self(this);
    // The price of a completed batch is not used for the next one; a new quote is asked first.
    if (!namedCredits() || m_operation->complete()) {
        co_await quote();
        if (!self)
            co_return;
    }
    // Check again: the held request as it was confirmed, nothing new to confirm.
    if (m_operation->lost()) {
        // This path skips the question and runs at the figure the action names for the held call.
        if (const std::optional<double> credits = namedCredits())
            co_await run(*credits);
        co_return;
    }
    // When the quote named no price the question stays closed, and the tooltip carries the reason.
    if (namedCredits())
        setConfirming(true);
}

QCoro::Task<> BatchButtonController::quote()
{
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_hub)
        co_return;
    QPointer<BatchButtonController> self(this);
    // The thread is looked up once and kept for later quotes and for run().
    if (!m_thread) {
        // Without a thread there is no price; the next press asks again.
        const std::optional<QString> thread = co_await ensureFilmThread(*m_hub, m_setup.projectID, *scope);
        if (!self)
            co_return;
        m_thread = thread;
        Q_EMIT changed();
    }
    if (!m_thread)
        co_return;
    co_await m_operation->quote(QString::fromLatin1(kAction), batchParameters(m_setup.generateType, m_setup.force),
        *m_thread, *scope, batchReceiptKey(m_setup.generateType, m_setup.force), toolCaller(*scope));
}

QCoro::Task<> BatchButtonController::run(double credits)
{
    // Does nothing without an account scope or before a quote has found the thread.
    const std::optional<QString> scope = accountScope();
    if (!scope || !m_thread)
        co_return;
    QPointer<BatchButtonController> self(this);
    QPointer<StoryboardProjects> projects = m_projects;
    co_await m_operation->run(QString::fromLatin1(kAction), credits, *m_thread, *scope,
        batchReceiptKey(m_setup.generateType, m_setup.force), toolCaller(*scope),
        PaidWorkPlace{m_setup.projectID, std::nullopt, std::nullopt});
    if (!self)
        co_return;
    // The price moved during the run: the question opens with the new figure, and the storyboards
    // are not read again.
    if (m_operation->priceChanged()) {
        setConfirming(true);
        co_return;
    }
    if (m_operation->pending()) {
        // Lost or still on its way: the film is not read as if the batch had ended; the status line says it is held.
        if (m_model && m_operation->error())
            m_model->setActivityText(*m_operation->error());
        co_return;
    }
    // Reached by every other outcome that returns here, an error that leaves nothing pending
    // included, so the storyboards are read again then too.
    if (projects)
        co_await projects->refreshStoryboards();
}

} // namespace tessary
