/*
 * Reads the workspace service's catalogue into lists that screens follow through change signals,
 * and prices, starts and polls runs. Most requests pass through callService, which sets a time
 * limit and drops an answer when the account changed during the wait; the directors list goes
 * through the hub and uploads go through StoryboardEditing. A paid run is quoted first, then sent
 * through spendingCall, and its answer is checked before any outcome is handed back.
 * StoryboardProjects and WorkspaceToolHub must be on the model before attach. The service can be
 * destroyed while a coroutine waits, so coroutines hold a QPointer and test it before they touch
 * members again.
 */
#include "Tessary/tools/catalogue/CatalogueService.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/directors/AccountAgentCatalogue.h"
#include "Tessary/directors/AccountScopeWatch.h"
#include "Tessary/generation/data/ContentObjectKey.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/mcp/Deadline.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/media/MediaCache.h"
#include "Tessary/model/AppEnvironment.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/editing/StoryboardToolRoad.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ServiceTools.h"

#include <QLoggingCategory>

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace tessary {

namespace {

Q_LOGGING_CATEGORY(lcCatalogue, "tessary.catalogue")

// Lists read from the service stay fresh this long for the same account and language.
constexpr qint64 kListFreshSeconds = 600;
// The client's own limit sits past the race's, so that a call that outlasts its limit ends with the race's text.
constexpr double kClientLimitMargin = 5;

// A fresh random id, 36 characters with hyphens, no braces, in upper case. Each call gives another
// one, so whoever may send the same request twice has to keep the value.
QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Keeps the order of the photos and writes each address percent-encoded, so a space goes out as
// %20. The trend quote and the trend run both build their list here and so name the same photos in
// the same form. No photos give an empty array.
JSONValue::Array photoArray(const QList<QUrl> &photos)
{
    JSONValue::Array array;
    for (const QUrl &photo : photos)
        array.push_back(JSONValue(photo.toString(QUrl::FullyEncoded)));
    return array;
}

// A catalogue list read from the service: its answer as `read` takes it; none when the call or the reading failed
// (logged after `failure`) or was cancelled.
template <typename Read>
QCoro::Task<std::optional<std::invoke_result_t<Read, const JSONValue::Object &>>> readList(
    QCoro::Task<JSONValue::Object> calling, Read read, const char *failure)
{
    std::optional<std::invoke_result_t<Read, const JSONValue::Object &>> list;
    try {
        // A failure of the call is thrown again at this co_await, so it has to stand inside the
        // try, next to the reading that may throw as well.
        const JSONValue::Object answer = co_await calling;
        list = read(answer);
    } catch (const CancellationError &) {
    } catch (const std::exception &error) {
        // Cancellation was caught by the clause above and leaves no log line; what arrives here is
        // a failed call or an answer that `read` refused.
        qCInfo(lcCatalogue) << failure << error.what();
    }
    co_return list;
}

// Forwards the run sheet's calls while the feature lives.
class ForwardedRunCalls final : public ToolRunCalls {
public:
    // The pointer turns null once the service is destroyed, so a sheet that outlives it gets
    // CancellationError, or false from the two questions below, instead of a call into freed
    // memory.
    explicit ForwardedRunCalls(QPointer<CatalogueService> service) : m_service(std::move(service)) {}

    QCoro::Task<ToolQuote> quote(CatalogEntryKind kind, QString id, JSONValue::Object params,
        CancellationToken token) override
    {
        if (!m_service)
            throw CancellationError();
        return m_service->quote(kind, std::move(id), std::move(params), std::move(token));
    }
    QCoro::Task<ToolOutcome> run(ToolRunRequest request, CancellationToken token) override
    {
        if (!m_service)
            throw CancellationError();
        return m_service->run(std::move(request), std::move(token));
    }
    QCoro::Task<ToolOutcome> poll(QString runID, QString kind, CancellationToken token) override
    {
        if (!m_service)
            throw CancellationError();
        return m_service->poll(std::move(runID), std::move(kind), std::move(token));
    }
    QCoro::Task<ToolOutcome> runConfirmed(ConfirmedCallReceipt receipt, CancellationToken token) override
    {
        if (!m_service)
            throw CancellationError();
        return m_service->runConfirmed(std::move(receipt), std::move(token));
    }
    // Asks the schema the workspace lists for run_tool. False when the service is gone, the tool
    // is not listed or the property is not named.
    bool takesRightsConfirmation() const override
    {
        return m_service
            && m_service->workspaceToolTakes(QString::fromLatin1(catalogue::kRunTool), QStringLiteral("rights_confirmed"));
    }
    // The question is put to the tool that will do the run: run_effect for an effect, run_tool
    // otherwise.
    bool takesOperationID(CatalogEntryKind kind) const override
    {
        return m_service
            && m_service->workspaceToolTakes(
                QString::fromLatin1(kind == CatalogEntryKind::effect ? catalogue::kRunEffect : catalogue::kRunTool),
                QStringLiteral("op_id"));
    }

private:
    QPointer<CatalogueService> m_service;
};

} // namespace

// Repeated calls return the service that is already attached, so a model gets one at most through
// here.
CatalogueService *CatalogueService::attach(AppModel &model)
{
    if (auto *existing = of(model))
        return existing;
    // The constructor takes both pointers from the model once, which is why a wrong order is
    // refused here and not left to show up as calls that find no workspace.
    if (!StoryboardProjects::of(model) || !WorkspaceToolHub::of(model))
        throw std::logic_error("CatalogueService needs StoryboardProjects and WorkspaceToolHub attached first");
    auto *service = new CatalogueService(model);
    model.addFeature(service);
    return service;
}

CatalogueService *CatalogueService::of(const AppModel &model)
{
    return model.feature<CatalogueService>();
}

CatalogueService::CatalogueService(AppModel &model)
    : trendsCacheFolder(cachesFolderURL(QStringLiteral("trends")).toLocalFile())
    , m_model(&model)
    , m_projects(StoryboardProjects::of(model))
    , m_hub(WorkspaceToolHub::of(model))
{
    const AppEnvironment &environment = model.environment();
    // Parented to the service and destroyed with it.
    m_agentCache = new AccountAgentCatalogue(*environment.defaults, *environment.sleeper, this);
    // The catalogue is the account's. Once a screen asked for it, the account that signs in reads it again: a read
    // at launch, before the connection was there, read nothing, and another account may be offered other tools.
    auto *scopeWatch = new AccountScopeWatch(model, this);
    connect(scopeWatch, &AccountScopeWatch::scopeChanged, this, [this, scopeWatch] {
        // Nothing is read before a screen first asked for the catalogue, nor on a sign-out, when
        // the scope is empty.
        if (!m_catalogAsked || !scopeWatch->scope())
            return;
        // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
        // frame, while the captures of this temporary lambda would be gone by the time a suspended
        // body resumes.
        [](QPointer<CatalogueService> self) -> QCoro::Task<> {
            if (self)
                co_await self->loadCatalogTools();
        }(QPointer<CatalogueService>(this));
    });
}

CatalogueService::~CatalogueService() = default;

// --- Service calls

QCoro::Task<JSONValue::Object> CatalogueService::callService(ServiceCall call)
{
    QPointer<CatalogueService> self(this);
    // Without a workspace the call ends here and nothing is sent.
    const std::optional<WorkspaceConfiguration> workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    if (!workspace)
        throw MCPClientError::invalidResponse();
    // The account is noted before sending, so that the answer can be compared with the account
    // signed in when it arrives.
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    QPointer<StoryboardProjects> projects = m_projects;
    // A read with a limit of 20 seconds gives the client 25, so the race ends it first.
    // siteFallback is true for reads and polls and false for quotes, runs and the deletion of a
    // voice.
    StoryboardToolCall toolCall{call.tool, std::move(call.arguments), call.seconds + kClientLimitMargin,
        call.siteFallback, false};
    // Everything is captured by value, so the operation refers neither to this service nor to the
    // locals of this coroutine.
    auto operation = [projects, workspace = *workspace, toolCall](CancellationToken token) {
        return storyboardToolResult(projects, workspace, toolCall, std::move(token));
    };
    // The environment's sleeper lives as long as the model; the race holds its own reference meanwhile.
    const std::shared_ptr<Sleeper> sleeper = m_model->environment().sleeper;
    auto racing = Deadline::run(call.seconds, std::move(operation), *sleeper);
    const MCPCallResult result = co_await racing;
    // The service's own pointer is tested first, because m_hub is a member and may be read only
    // while the service exists.
    if (!self || !m_hub)
        throw CancellationError();
    // An answer given to another account never reaches this one's screens.
    if (m_hub->accountScope() != scope)
        throw CancellationError();
    // Stands after the account check, so an error text meant for another account is not shown
    // either. Callers get a refused call as an exception and never have to look for an error flag
    // in the object.
    if (result.isError)
        throw MCPClientError::transport(0, result.text());
    co_return storyboardObject(result);
}

// Empty without a hub, which makes the support checks built on this list answer false.
std::vector<MCPTool> CatalogueService::workspaceTools() const
{
    return m_hub ? m_hub->workspaceTools() : std::vector<MCPTool>{};
}

// The first tool of that name decides. An unlisted tool takes nothing, so callers do not add an
// argument the service has not declared.
bool CatalogueService::workspaceToolTakes(const QString &tool, const QString &property) const
{
    for (const MCPTool &listed : workspaceTools()) {
        if (listed.name == tool)
            return schemaNamesProperty(listed.inputSchema, property);
    }
    return false;
}

// The environment's function wins when one is set. The result goes into the freshness keys, into
// the trend and director requests, and into the choice of host for a voice's sample.
QString CatalogueService::language() const
{
    const AppEnvironment &environment = m_model->environment();
    return environment.interfaceLanguage ? environment.interfaceLanguage() : AppLanguage::current();
}

QDateTime CatalogueService::now() const
{
    return m_model->environment().clock->currentDateTime();
}

// A list read at 12:00:00 is fresh at 12:09:59 and stale at 12:10:00, since 600 seconds is no
// longer below the limit. A key that was never read is stale.
bool CatalogueService::isFresh(const QString &listKey) const
{
    const auto found = m_homeListsRead.find(listKey);
    return found != m_homeListsRead.end() && found->second.secsTo(now()) < kListFreshSeconds;
}

// Clears only the time of the last balance reading, not the balance itself.
void CatalogueService::forgetBalanceReading()
{
    if (m_projects)
        m_projects->setStoryChatBalanceFetchedAt(std::nullopt);
}

// --- Catalogue

QCoro::Task<> CatalogueService::loadCatalogTools(std::optional<QString> group, std::optional<QString> query)
{
    QPointer<CatalogueService> self(this);
    // Set before the workspace check, so a request made too early is still remembered and the
    // account watch in the constructor repeats it after sign-in.
    m_catalogAsked = true;
    if (!m_projects || !m_projects->currentStoryboardWorkspace())
        co_return;
    JSONValue::Object arguments;
    // An empty group or query counts as none and is left out of the arguments.
    if (group && !group->isEmpty())
        arguments.emplace(QStringLiteral("group"), JSONValue(*group));
    if (query && !query->isEmpty())
        arguments.emplace(QStringLiteral("query"), JSONValue(*query));
    QCoro::Task<std::optional<CatalogToolsAnswer>> reading = readList(
        callService({QString::fromLatin1(catalogue::kListTools), std::move(arguments), catalogue::kReadSeconds, true}),
        readCatalogTools, "the catalogue could not be read:");
    std::optional<CatalogToolsAnswer> read = co_await reading;
    if (!self)
        co_return;
    // A failed read keeps the groups and tools of the last good one. The loaded flag and the
    // signal follow in both cases, so a screen that waits for the first answer is released.
    if (read) {
        m_catalogGroups = std::move(read->groups);
        m_catalogTools = std::move(read->tools);
    }
    m_catalogLoaded = true;
    Q_EMIT catalogChanged();
}

// With `more` false this starts the list over in the given category. With `more` true it fetches
// the page after the last one and ignores `category`, so that one list never mixes two categories.
QCoro::Task<> CatalogueService::loadEffects(std::optional<QString> category, qint64 limit, bool more)
{
    QPointer<CatalogueService> self(this);
    // A call made while a page is on its way returns at once and changes nothing; two answers
    // therefore never merge into m_effects at the same time.
    if (!m_projects || !m_projects->currentStoryboardWorkspace() || m_effectsLoading)
        co_return;
    qint64 offset = 0;
    // Without a known next offset the request starts at 0 again, and the merge below drops the
    // effects that are already listed.
    if (more)
        offset = m_effectsNextOffset.value_or(0);
    else
        m_effectsCategory = std::move(category);
    // Set before the wait, since this flag is what turns away a second call; the signal lets
    // screens show that a page is loading.
    m_effectsLoading = true;
    Q_EMIT effectsChanged();
    JSONValue::Object arguments{{QStringLiteral("limit"), JSONValue(double(limit))},
        {QStringLiteral("offset"), JSONValue(double(offset))}};
    if (m_effectsCategory && !m_effectsCategory->isEmpty())
        arguments.emplace(QStringLiteral("category"), JSONValue(*m_effectsCategory));
    QCoro::Task<std::optional<CatalogEffectsPage>> reading = readList(
        callService({QString::fromLatin1(catalogue::kListEffects), std::move(arguments), catalogue::kReadSeconds, true}),
        readCatalogEffectsPage, "the effects could not be read:");
    std::optional<CatalogEffectsPage> page = co_await reading;
    if (!self)
        co_return;
    if (page) {
        // A page that names no categories leaves the known ones in place.
        if (!page->categories.isEmpty())
            m_effectCategories = std::move(page->categories);
        // Has to be taken before the effects are moved out below, because a vector that was moved
        // from no longer tells whether the page held any.
        const bool pageHeldEffects = !page->effects.empty();
        if (more) {
            // Pages can overlap when the service's list shifts between two requests. With a, b, c
            // listed and a page of c, d, only d is appended and the order on screen stays.
            QSet<QString> known;
            for (const CatalogEffect &effect : m_effects)
                known.insert(effect.slug);
            for (CatalogEffect &effect : page->effects) {
                if (!known.contains(effect.slug))
                    m_effects.push_back(std::move(effect));
            }
        } else {
            m_effects = std::move(page->effects);
        }
        m_effectsTotal = page->total;
        // A page without effects ends the paging even when the answer names an offset, otherwise a
        // caller asking for more could go on without end.
        m_effectsNextOffset = pageHeldEffects ? page->nextOffset : std::nullopt;
    }
    // Reached after a failed read too. The list and the next offset are then as before, so the
    // same page can be asked for again.
    m_effectsLoaded = true;
    m_effectsLoading = false;
    Q_EMIT effectsChanged();
}

// Setting the value already held sends no signal, so a screen that writes back what it has just
// read starts no loop. The two setters below keep the same rule.
void CatalogueService::setShowingToolRun(std::optional<CatalogueToolRun> run)
{
    if (m_showingToolRun == run)
        return;
    m_showingToolRun = std::move(run);
    emit toolRunChanged();
}

void CatalogueService::setShowingServiceTool(std::optional<CatalogueServiceTool> tool)
{
    if (m_showingServiceTool == tool)
        return;
    m_showingServiceTool = std::move(tool);
    emit showingServiceToolChanged();
}

void CatalogueService::setShowingTrend(std::optional<QString> slug)
{
    if (m_showingTrend == slug)
        return;
    m_showingTrend = std::move(slug);
    emit showingTrendChanged();
}

std::vector<std::pair<MCPProvider, std::vector<MCPTool>>> CatalogueService::catalogProviderTools() const
{
    std::vector<std::pair<MCPProvider, std::vector<MCPTool>>> pairs;
    const ProviderConnections *connections = ProviderConnections::of(*m_model);
    if (!connections)
        return pairs;
    const std::optional<WorkspaceConfiguration> workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    // Keeps the order of the model's providers. Left out are the built-in ones, the one that
    // serves as the current storyboard workspace, and those without a client.
    for (const MCPProvider &provider : m_model->providers()) {
        if (provider.isBuiltIn || (workspace && workspace->providerId == provider.id)
            || !m_model->clients().contains(provider.id))
            continue;
        // A provider whose server information has not arrived, or that lists no tools, gets no
        // entry, so no pair carries an empty list.
        const auto info = connections->serverInfo().find(provider.id);
        if (info == connections->serverInfo().end() || info->second.tools.empty())
            continue;
        // A copy, because the sort must not reorder the list that ProviderConnections holds.
        std::vector<MCPTool> tools = info->second.tools;
        std::sort(tools.begin(), tools.end(), [](const MCPTool &a, const MCPTool &b) { return a.name < b.name; });
        pairs.emplace_back(provider, std::move(tools));
    }
    return pairs;
}

std::vector<ConnectorsCatalogConfiguration::Entry> CatalogueService::connectorsCatalog() const
{
    return connectorsCatalogEntries(m_model->configuration());
}

// Without a property the question is only whether the tool is listed. With one, the schema of the
// first tool of that name has to name it too.
bool CatalogueService::serviceToolAccepts(const QString &tool, const std::optional<QString> &property) const
{
    const ServiceTools *serviceTools = ServiceTools::of(*m_model);
    if (!serviceTools)
        return false;
    for (const MCPTool &listed : serviceTools->serviceTools()) {
        if (listed.name != tool)
            continue;
        return !property || schemaNamesProperty(listed.inputSchema, *property);
    }
    return false;
}

// --- Tool and effect runs

QCoro::Task<ToolQuote> CatalogueService::quoteEntry(CatalogEntryKind kind, QString id, JSONValue::Object params)
{
    QPointer<CatalogueService> self(this);
    const bool effect = kind == CatalogEntryKind::effect;
    const QString tool = QString::fromLatin1(effect ? catalogue::kRunEffect : catalogue::kRunTool);
    // An effect is named under "slug" and a tool under "tool". Nothing here confirms the run, so
    // the call asks for a price.
    JSONValue::Object arguments{{effect ? QStringLiteral("slug") : QStringLiteral("tool"), JSONValue(id)},
        {QStringLiteral("params"), JSONValue(std::move(params))}};
    auto calling = callService({tool, std::move(arguments), catalogue::kQuoteSeconds, false});
    const JSONValue::Object answer = co_await calling;
    if (!self)
        throw CancellationError();
    // Throws when the answer holds no usable price, so a caller never receives a quote it could
    // not show.
    ToolQuote quote = readToolQuote(answer, kind);
    // The confirmed run must carry one id however often it is sent: when the service named none and its run tool
    // takes one, the program makes it now.
    if (!quote.opID) {
        // When the tool does not name op_id in its schema, the quote stays without an id.
        if (workspaceToolTakes(tool, QStringLiteral("op_id")))
            quote.opID = uuidText();
    }
    co_return quote;
}

QCoro::Task<ToolQuote> CatalogueService::quoteEffect(QString slug, JSONValue::Object params)
{
    return quoteEntry(CatalogEntryKind::effect, std::move(slug), std::move(params));
}

QCoro::Task<ToolQuote> CatalogueService::quoteTool(QString tool, JSONValue::Object params)
{
    return quoteEntry(CatalogEntryKind::tool, std::move(tool), std::move(params));
}

// Sends a call that may cost credits. A failure is held back until the balance reading is
// forgotten, because a call that timed out or broke off may have been charged all the same.
QCoro::Task<JSONValue::Object> CatalogueService::spendingCall(ServiceCall call)
{
    QPointer<CatalogueService> self(this);
    std::optional<JSONValue::Object> answer;
    std::exception_ptr failure;
    try {
        auto calling = callService(std::move(call));
        answer = co_await calling;
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the next step, which needs the members. When the service is gone, a stored
    // failure is given up too and the caller sees a cancellation.
    if (!self)
        throw CancellationError();
    forgetBalanceReading();
    if (failure)
        std::rethrow_exception(failure);
    // No failure means the await above completed, so the answer is set here.
    co_return std::move(*answer);
}


QCoro::Task<ToolOutcome> CatalogueService::paidRun(QString tool, JSONValue::Object arguments)
{
    // Refused before spendingCall, so a run that was never sent does not cost the balance its
    // reading.
    if (!m_projects || !m_projects->currentStoryboardWorkspace())
        throw MCPClientError::invalidResponse();
    // The arguments are moved into the call on the next line, while the check of the answer needs
    // to know what was sent.
    const JSONValue::Object sent = arguments;
    auto calling = spendingCall({std::move(tool), std::move(arguments), catalogue::kRunSeconds, false});
    const JSONValue::Object answer = co_await calling;
    // Read by the road's one rule, as Activity reads it: a moved price or a run not accepted started nothing, a
    // failed run did not go through; one naming no run or result is held below.
    const PaidAnswerReading reading = readPaidAnswer(QStringLiteral("tool"), sent, answer);
    // An unreadable answer is not the end yet: toolOutcome below may still find a result or a run
    // id in it.
    if (reading.said != PaidAnswerReading::Said::unreadable)
        endUnlessTaken(reading);
    try {
        co_return toolOutcome(answer, std::nullopt, std::nullopt);
    } catch (const MCPClientError &) {
        // Neither a result nor a run to wait on: the service may still have taken the run and charged it.
        throw PaidAnswerUnreadable(mcp::clientText(catalogue::kNoOutcome));
    }
}

// No quote comes before a free run, so the operation id is made here, a new one for each call. It
// goes through callService and not spendingCall, so the balance reading stays.
QCoro::Task<ToolOutcome> CatalogueService::runFreeTool(QString tool, JSONValue::Object params)
{
    QPointer<CatalogueService> self(this);
    JSONValue::Object arguments{{QStringLiteral("tool"), JSONValue(tool)}, {QStringLiteral("params"), JSONValue(std::move(params))},
        {QStringLiteral("op_id"), JSONValue(uuidText())}};
    auto calling = callService({QString::fromLatin1(catalogue::kRunTool), std::move(arguments), catalogue::kRunSeconds, false});
    const JSONValue::Object answer = co_await calling;
    if (!self)
        throw CancellationError();
    co_return toolOutcome(answer, std::nullopt, std::nullopt);
}

QCoro::Task<ToolOutcome> CatalogueService::toolResult(QString runID, QString kind)
{
    QPointer<CatalogueService> self(this);
    // The id and the kind are copied and not moved, because both are needed again after the wait:
    // an answer that says the run is still going may not repeat its id, and the polled one then
    // stands in.
    JSONValue::Object arguments{{QStringLiteral("run_id"), JSONValue(runID)}, {QStringLiteral("kind"), JSONValue(kind)}};
    auto calling = callService({QString::fromLatin1(catalogue::kToolResult), std::move(arguments), catalogue::kReadSeconds, true});
    const JSONValue::Object answer = co_await calling;
    if (!self)
        throw CancellationError();
    co_return toolOutcome(answer, runID, kind);
}

ToolOutcome CatalogueService::toolOutcome(const JSONValue::Object &answer, const std::optional<QString> &runID,
    const std::optional<QString> &kind) const
{
    return readToolOutcome(answer, runID, kind, prefersStorageHost(language()));
}

// The token does not reach the request itself. Cancelling during the wait lets the call finish and
// only withholds its quote.
QCoro::Task<ToolQuote> CatalogueService::quote(CatalogEntryKind kind, QString id, JSONValue::Object params,
    CancellationToken token)
{
    if (token.isCancelled())
        throw CancellationError();
    auto quoting = quoteEntry(kind, std::move(id), std::move(params));
    ToolQuote quote = co_await quoting;
    if (token.isCancelled())
        throw CancellationError();
    co_return quote;
}

QCoro::Task<ToolOutcome> CatalogueService::run(ToolRunRequest request, CancellationToken token)
{
    if (token.isCancelled())
        throw CancellationError();
    // Empty until a branch starts a task; the branches that start none throw, so the await at the
    // end has one to wait on.
    std::optional<QCoro::Task<ToolOutcome>> running;
    switch (request.kind) {
    case ToolRunRequest::Kind::freeTool:
        running.emplace(runFreeTool(std::move(request.id), std::move(request.params)));
        break;
    case ToolRunRequest::Kind::effect:
    case ToolRunRequest::Kind::tool:
        // A paid run goes only through the paid road, confirmed at the price the person saw (runConfirmed).
        throw MCPClientError::transport(0, mcp::clientText(catalogue::kNoPrice));
    }
    // A run that started is never abandoned: its outcome comes back even when the sheet went meanwhile.
    co_return co_await std::move(*running);
}

QCoro::Task<ToolOutcome> CatalogueService::runConfirmed(ConfirmedCallReceipt receipt, CancellationToken token)
{
    // The only place where the token counts, since nothing has been sent yet. The tool name and
    // the arguments then go out as the receipt holds them.
    if (token.isCancelled())
        throw CancellationError();
    // A run that started is never abandoned: its outcome comes back even when the sheet went meanwhile.
    auto running = paidRun(std::move(receipt.toolName), std::move(receipt.arguments));
    co_return co_await std::move(running);
}

// Unlike a run, a poll may be dropped after the wait: it only asks how the run stands, and the
// same id can be polled again.
QCoro::Task<ToolOutcome> CatalogueService::poll(QString runID, QString kind, CancellationToken token)
{
    if (token.isCancelled())
        throw CancellationError();
    auto polling = toolResult(std::move(runID), std::move(kind));
    ToolOutcome outcome = co_await polling;
    if (token.isCancelled())
        throw CancellationError();
    co_return outcome;
}

// Made on first use and then shared by all callers. It holds the service by QPointer, so a sheet
// that keeps it does not keep the service alive.
std::shared_ptr<ToolRunCalls> CatalogueService::toolRunCalls()
{
    if (!m_calls)
        m_calls = std::make_shared<ForwardedRunCalls>(QPointer<CatalogueService>(this));
    return m_calls;
}

// --- Trends and directors

bool CatalogueService::supportsTrends() const
{
    // Both tools are required, because trends that can be listed but not run would lead nowhere.
    bool list = false;
    bool run = false;
    for (const MCPTool &tool : workspaceTools()) {
        list = list || tool.name == QLatin1String(catalogue::kListTrends);
        run = run || tool.name == QLatin1String(catalogue::kRunTrend);
    }
    return list && run;
}

// Looks in three places in turn: the list in memory while it is fresh, the copy kept on disk so
// that something shows at once, then the service, whose answer replaces both.
QCoro::Task<> CatalogueService::loadTrends()
{
    QPointer<CatalogueService> self(this);
    const QString lang = language();
    // Account and language are both part of the key, so a change of either makes the list stale.
    // Without an account the middle is empty, as in "trends||en".
    const QString listKey = QStringLiteral("trends|") + (m_hub ? m_hub->accountScope().value_or(QString()) : QString())
        + u'|' + lang;
    // Freshness alone is not enough: a list that was cleared further down must be read again even
    // within the ten minutes.
    if (isFresh(listKey) && !m_trends.empty())
        co_return;
    const TrendsCache cache(trendsCacheFolder);
    if (m_trends.empty()) {
        if (const std::optional<JSONValue::Object> kept = cache.load(lang)) {
            m_trends = AppTrend::list(*kept);
            Q_EMIT trendsChanged();
        }
    }
    const bool workspace = m_projects && m_projects->currentStoryboardWorkspace();
    if (!supportsTrends() || !workspace) {
        // A connected service without trends shows none, even kept ones.
        if (!workspaceTools().empty() && !supportsTrends() && !m_trends.empty()) {
            // A non-empty tool list is what tells a connected service from one whose tools are not
            // known yet; in the latter case the kept trends stay on screen.
            m_trends.clear();
            Q_EMIT trendsChanged();
        }
        co_return;
    }
    std::optional<JSONValue::Object> answer;
    try {
        auto calling = callService({QString::fromLatin1(catalogue::kListTrends),
            JSONValue::Object{{QStringLiteral("lang"), JSONValue(lang)}}, catalogue::kReadSeconds, true});
        answer = co_await calling;
    } catch (const std::exception &error) {
        if (self)
            qCInfo(lcCatalogue) << "the trends could not be read:" << error.what();
    }
    // After a failure the trends shown remain and no reading time is noted, so the next call asks
    // the service again.
    if (!self || !answer)
        co_return;
    cache.save(*answer, lang);
    m_homeListsRead[listKey] = now();
    std::vector<AppTrend> trends = AppTrend::list(*answer);
    // The file and the reading time are renewed for an unchanged list as well; only the signal is
    // spared.
    if (trends != m_trends) {
        m_trends = std::move(trends);
        Q_EMIT trendsChanged();
    }
}

QCoro::Task<> CatalogueService::loadHomeDirectors()
{
    QPointer<CatalogueService> self(this);
    const std::optional<QString> scope = m_hub ? m_hub->accountScope() : std::nullopt;
    // Signals only when the list differs. It captures the service directly, so after a wait it may
    // be called only once `self` was tested.
    const auto publish = [this](std::vector<AccountDirector> directors) {
        if (directors == m_homeDirectors)
            return;
        m_homeDirectors = std::move(directors);
        Q_EMIT homeDirectorsChanged();
    };
    // Signed out, the list is emptied, since the directors belong to an account.
    if (!scope) {
        publish({});
        co_return;
    }
    const QString lang = language();
    const QString cacheKey = AccountAgentCatalogue::cacheKey(*scope, lang);
    const QString listKey = QStringLiteral("agents|") + cacheKey;
    if (isFresh(listKey) && !m_homeDirectors.empty())
        co_return;
    std::optional<std::vector<AccountDirector>> kept;
    if (const std::optional<JSONValue::Object> cached = m_agentCache->cachedList(cacheKey)) {
        try {
            kept = filterOfferedDirectors(AccountAgentCatalogue::parseList(*cached).shown);
        } catch (const std::exception &) {
            // A kept list that no longer reads is replaced by the service's.
        }
    }
    // Shows the kept list during the wait. Without one it clears what is there, so the directors
    // of the previous account do not linger until the answer comes.
    publish(kept.value_or(std::vector<AccountDirector>{}));

    std::optional<JSONValue::Object> answer;
    try {
        // Goes through the hub with the account named, not through callService, so the account has
        // to be compared again below.
        auto calling = m_hub->callWorkspaceTool(QString::fromLatin1(catalogue::kListAgents),
            JSONValue::Object{{QStringLiteral("lang"), JSONValue(lang)}}, *scope);
        answer = co_await calling;
    } catch (const std::exception &error) {
        if (self)
            qCInfo(lcCatalogue) << "the directors could not be read:" << error.what();
    }
    if (!self || !answer || !m_hub || m_hub->accountScope() != scope)
        co_return;
    std::vector<AccountDirector> directors;
    try {
        directors = filterOfferedDirectors(AccountAgentCatalogue::parseList(*answer).shown);
    } catch (const std::exception &) {
        // An answer that does not read leaves the published list alone. It is also not cached,
        // because caching comes only after the parse succeeded.
        co_return;
    }
    m_agentCache->cacheList(*answer, cacheKey);
    m_homeListsRead[listKey] = now();
    publish(std::move(directors));
}

QCoro::Task<CatalogueService::TrendQuote> CatalogueService::quoteTrend(QString slug, QList<QUrl> photoURLs,
    QString resolution)
{
    QPointer<CatalogueService> self(this);
    // The fields match those of trendRunArguments, except that the rights to the photos are not
    // confirmed here.
    JSONValue::Object arguments{{QStringLiteral("slug"), JSONValue(slug)},
        {QStringLiteral("photo_urls"), JSONValue(photoArray(photoURLs))}, {QStringLiteral("resolution"), JSONValue(resolution)}};
    auto calling = callService({QString::fromLatin1(catalogue::kRunTrend), std::move(arguments), catalogue::kQuoteSeconds, false});
    auto callingAnswer = co_await calling;
    const JSONValue answer(std::move(callingAnswer));
    if (!self)
        throw CancellationError();
    // A price of 12.5 counts as a number or as the string "12.5"; "12 credits" or a missing field
    // gives none, and the quote then fails.
    const std::optional<double> price = catalogNumber(answer[u"cost_credits"]);
    if (!price)
        throw MCPClientError::transport(0, mcp::clientText(catalogue::kNoPrice));
    TrendQuote quote{*price, catalogText(answer[u"op_id"])};
    // The same rule as for tools and effects: the service's id first, else one made here if
    // run_trend takes it.
    if (!quote.opID) {
        if (workspaceToolTakes(QString::fromLatin1(catalogue::kRunTrend), QStringLiteral("op_id")))
            quote.opID = uuidText();
    }
    co_return quote;
}

JSONValue::Object CatalogueService::trendRunArguments(const QString &slug, const QList<QUrl> &photoURLs,
    const QString &resolution)
{
    // The trend sheet asks the person to confirm the rights to the photos before it runs.
    return JSONValue::Object{{QStringLiteral("slug"), JSONValue(slug)},
        {QStringLiteral("photo_urls"), JSONValue(photoArray(photoURLs))}, {QStringLiteral("resolution"), JSONValue(resolution)},
        {QStringLiteral("rights_confirmed"), JSONValue(true)}};
}

// Follows the steps of paidRun, but what it hands back is the id of a job, which trendResult then
// polls.
QCoro::Task<QString> CatalogueService::runTrend(JSONValue::Object arguments)
{
    if (!m_projects || !m_projects->currentStoryboardWorkspace())
        throw MCPClientError::invalidResponse();
    // Kept for the check of the answer, since the call takes the arguments over.
    const JSONValue::Object sent = arguments;
    auto calling = spendingCall({QString::fromLatin1(catalogue::kRunTrend), std::move(arguments), catalogue::kRunSeconds, false});
    const JSONValue::Object answer = co_await calling;
    // Read by the road's one rule, as Activity reads it; an answer naming no job is held below.
    const PaidAnswerReading reading = readPaidAnswer(QStringLiteral("trend"), sent, answer);
    if (reading.said != PaidAnswerReading::Said::unreadable)
        endUnlessTaken(reading);
    // An id sent as a number is accepted too: 123 becomes "123".
    const std::optional<QString> jobID = catalogText(JSONValue(answer)[u"job_id"]);
    // No job to follow: the service may still have started the trend and charged it.
    if (!jobID || jobID->isEmpty())
        throw PaidAnswerUnreadable(mcp::clientText(catalogue::kNoOutcome));
    co_return *jobID;
}

// Asks once and does not wait for the job to end; repeating it is up to the caller.
QCoro::Task<TrendProgress> CatalogueService::trendResult(QString jobID)
{
    QPointer<CatalogueService> self(this);
    auto calling = callService({QString::fromLatin1(catalogue::kVideoResult),
        JSONValue::Object{{QStringLiteral("job_id"), JSONValue(jobID)}}, catalogue::kReadSeconds, true});
    const JSONValue::Object answer = co_await calling;
    if (!self)
        throw CancellationError();
    co_return TrendProgress::fromJSON(answer);
}

// Puts the finished video into the library in memory first, then on disk, then announces it. A
// disk failure is therefore never a reason to lose the video from the screen.
GeneratedAsset CatalogueService::finishTrend(const AppTrend &trend, const std::optional<QString> &mediaID,
    const QUrl &video, const std::optional<QUrl> &thumbnail)
{
    const std::optional<WorkspaceConfiguration> workspace = m_projects ? m_projects->currentStoryboardWorkspace() : std::nullopt;
    GeneratedAsset asset = trendAsset(trend, mediaID, video, thumbnail,
        workspace ? std::optional<QUuid>(workspace->providerId) : std::nullopt, now());
    LibraryState &library = m_model->library();
    std::vector<GeneratedAsset> assets = library.assets();
    // Goes to the front of the list, ahead of the assets already there.
    assets.insert(assets.begin(), asset);
    library.setAssets(std::move(assets));
    GenerationRuns *runs = GenerationRuns::of(*m_model);
    if (runs)
        runs->noteCreateResult();
    // A library the disk refuses leaves the video noted beside it, for the next start to take in.
    if (!writeLibrary()) {
        try {
            // Notes this one asset and not the whole library. If that fails as well, only the log
            // tells, and the caller still gets its asset.
            library.assetStore().noteUnwritten({asset});
        } catch (const std::exception &error) {
            qCWarning(lcCatalogue) << "the trend video could not be noted either:" << error.what();
        }
    }
    // The notice goes out whether or not the library file could be written: the video is made and shown.
    if (runs && runs->notices() && runs->notices()->notificationSettingEnabled(QStringLiteral("notify.ready")))
        runs->notices()->notifyAssetReady(asset);
    return asset;
}

// Saves the whole asset list and reports a failure as false instead of throwing, so the caller can
// go on and note the asset elsewhere.
bool CatalogueService::writeLibrary()
{
    try {
        m_model->library().assetStore().save(m_model->library().assets());
        // Cleared on success, so the next failure is told to the person again.
        m_libraryWriteOwed = false;
        return true;
    } catch (const std::exception &error) {
        // The log gets each failure; the activity text below is set only for the first in a row.
        qCWarning(lcCatalogue) << "the library could not be written:" << error.what();
        // Said once until a write succeeds again.
        if (!m_libraryWriteOwed)
            m_model->setActivityText(m_model->localized(QStringLiteral("Vemaris could not save the library: "))
                + QString::fromUtf8(error.what()));
        m_libraryWriteOwed = true;
    }
    return false;
}

// --- Voices and uploads

QCoro::Task<StoryboardVoicePage> CatalogueService::loadVoices(QString provider, QString query, qint64 offset,
    VoiceFilter filter, bool facets)
{
    QPointer<CatalogueService> self(this);
    // Unlike the lists of tools and effects, a failure here reaches the caller, and no page is
    // kept in the service.
    auto calling = callService({QString::fromLatin1(catalogue::kListVoices),
        catalogueVoiceArguments(provider, query, offset, filter, facets), catalogue::kReadSeconds, true});
    const JSONValue::Object answer = co_await calling;
    if (!self)
        throw CancellationError();
    // The one reader of a voice page, shared with the storyboard's voice catalogue.
    co_return StoryboardVoicePage::fromJSON(answer);
}

bool CatalogueService::supportsDeleteVoice() const
{
    // Held in a local because workspaceTools returns a new vector each time, and begin and end
    // must come from the same one.
    const std::vector<MCPTool> tools = workspaceTools();
    return std::any_of(tools.begin(), tools.end(),
        [](const MCPTool &tool) { return tool.name == QLatin1String(catalogue::kDeleteVoice); });
}

QCoro::Task<> CatalogueService::deleteVoice(QString voiceID)
{
    // No limit of its own: the client's usual one (60 s), raced like every other call so the field never hangs.
    auto calling = callService({QString::fromLatin1(catalogue::kDeleteVoice),
        JSONValue::Object{{QStringLiteral("voice_id"), JSONValue(voiceID)}, {QStringLiteral("confirm"), JSONValue(true)}},
        catalogue::kQuoteSeconds, false});
    // The answer's content is not used. Returning without an exception is the only sign of
    // success.
    co_await calling;
}

// Needs StoryboardEditing on the model and ends as cancelled without it. An upload failure passes
// through to the caller.
QCoro::Task<QUrl> CatalogueService::uploadFile(QString path, QString kind)
{
    StoryboardEditing *editing = m_model ? StoryboardEditing::of(*m_model) : nullptr;
    if (!editing)
        throw CancellationError();
    // A kind other than "image", "video" or "audio" is settled by the path, so an unknown kind
    // with a path that has no extension goes as an image.
    auto uploading = editing->uploadToStoryboardWorkspace(path, uploadKind(kind, path));
    co_return co_await uploading;
}

} // namespace tessary
