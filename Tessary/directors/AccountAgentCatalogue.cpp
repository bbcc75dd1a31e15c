/*
 * Publishes a director list in stages: the cached answer first, then the answer of list_agents,
 * then manners filled in one by one from read_agent. Each load or reset stores a fresh request id,
 * and a running load compares its own id after waiting, so a superseded one ends without
 * publishing. Both the cached and the fetched answer pass through parseList, and just an answer it
 * accepts is written to the cache. The published fields change through three setters that signal
 * when a value really differs.
 */
#include "Tessary/directors/AccountAgentCatalogue.h"

#include "Tessary/directors/DirectorValues.h"
#include "Tessary/mcp/Deadline.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Sleeper.h"
#include "Tessary/storyboard/actions/StoryChatActionProtocol.h"

#include <QPointer>

#include <cmath>

namespace tessary {

namespace {

// One copy per process: the home's catalogue and the model's director list share the answers.
std::map<QString, JSONValue::Object> &memoryCache()
{
    static std::map<QString, JSONValue::Object> cache;
    return cache;
}

// Lays the manners found in the list over the given map. A director without one leaves its earlier
// entry alone: {a: calm} with a lacking a manner and b being bold gives {a: calm, b: bold}.
std::map<QString, QString> mannersOf(const std::vector<AccountDirector> &agents, std::map<QString, QString> manners)
{
    for (const AccountDirector &director : agents) {
        if (director.manner)
            manners[director.id] = *director.manner;
    }
    return manners;
}

} // namespace

AccountAgentCatalogue::AccountAgentCatalogue(Defaults &defaults, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sleeper(sleeper)
{
}

QString AccountAgentCatalogue::cacheKey(const QString &scope, const QString &language)
{
    return QStringLiteral("agents.list.") + scope.left(24) + u'.' + language;
}

std::optional<JSONValue::Object> AccountAgentCatalogue::cachedList(const QString &key) const
{
    auto &cache = memoryCache();
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    if (!m_defaults.contains(key))
        return std::nullopt;
    // Stored data that does not parse, or is no object, counts as no cache and is not remembered,
    // so the next call reads the defaults again. The inner shape is left for parseList to check.
    const auto value = JSONValue::tryParse(m_defaults.data(key));
    if (!value || !value->isObject())
        return std::nullopt;
    cache[key] = *value->asObject();
    return *value->asObject();
}

void AccountAgentCatalogue::cacheList(const JSONValue::Object &answer, const QString &key)
{
    // Comes before the encoding, which can throw, so the answer is shared within the process even
    // when it cannot be stored.
    memoryCache()[key] = answer;
    try {
        m_defaults.setValue(key, JSONValue(answer).serialized());
        m_defaults.sync();
    } catch (const JSONEncodeError &) {
        // The memory copy stays.
    }
}

AccountAgentCatalogue::ParsedList AccountAgentCatalogue::parseList(const JSONValue::Object &answer)
{
    const auto agents = answer.find(QStringLiteral("agents"));
    if (agents == answer.end() || !agents->second.isArray())
        throw MCPClientError::invalidResponse();
    ParsedList parsed;
    QSet<QString> ids;
    for (const JSONValue &entry : *agents->second.asArray()) {
        // One bad own entry rejects the whole answer, so load keeps what it already shows instead
        // of replacing it with a partial list.
        auto director = AccountDirector::fromJSON(entry, false);
        if (!director || ids.contains(director->id))
            throw MCPClientError::invalidResponse();
        ids.insert(director->id);
        parsed.own.push_back(std::move(*director));
    }
    std::vector<AccountDirector> available;
    const auto offered = answer.find(QStringLiteral("available"));
    // A missing "available" member, or one that is no array, means no offers and not an error.
    if (offered != answer.end() && offered->second.isArray()) {
        for (const JSONValue &entry : *offered->second.asArray()) {
            auto director = AccountDirector::fromJSON(entry, true);
            if (!director)
                throw MCPClientError::invalidResponse();
            available.push_back(std::move(*director));
        }
    }
    QSet<QString> ownTasks;
    for (const AccountDirector &director : parsed.own) {
        if (director.task)
            ownTasks.insert(*director.task);
    }
    parsed.shown = parsed.own;
    // An offer is dropped when an own director already has its task, or when its id is taken. With
    // an own director for "ad", the offered "task:ad" is not shown; of two offers for one task the
    // first stays. Reading the task without a check relies on fromJSON refusing an available entry
    // that has none.
    for (AccountDirector &director : available) {
        if (ownTasks.contains(*director.task) || ids.contains(director.id))
            continue;
        ids.insert(director.id);
        parsed.shown.push_back(std::move(director));
    }
    return parsed;
}

void AccountAgentCatalogue::reset()
{
    // The new id comes before the setters, so a load that resumes later finds a different one and
    // stops.
    m_request = QUuid::createUuid();
    setList({}, {});
    setDetailErrors({});
    setProgress(false, std::nullopt, false, false);
}

QCoro::Task<> AccountAgentCatalogue::load(QString language, std::optional<QString> scope, Reconnect reconnect,
    WorkspaceToolCaller call)
{
    QPointer<AccountAgentCatalogue> self(this);
    const QUuid request = QUuid::createUuid();
    m_request = request;
    // The guarded pointer is tested first, because the catalogue may be destroyed while the
    // coroutine is suspended; its members may be read just when it still exists.
    const auto current = [&] { return self && self->m_request == request; };

    std::optional<QString> key;
    bool shownFromCache = false;
    if (scope) {
        key = cacheKey(*scope, language);
        if (const auto cached = cachedList(*key)) {
            // A cached answer that parseList refuses is passed over, and the load goes on as if
            // nothing had been cached.
            try {
                ParsedList parsed = parseList(*cached);
                auto manners = mannersOf(parsed.shown, {});
                setList(std::move(parsed.shown), std::move(manners));
                shownFromCache = true;
            } catch (const MCPClientError &) {
            }
        }
    }
    if (!shownFromCache)
        setList({}, {});
    // Taken before the request and used to choose the failure display. An empty cached list counts
    // as nothing shown, so a failure then still produces an error text.
    const bool somethingShown = !m_agents.empty();
    setDetailErrors({});
    // The earlier outage flag is kept while loading. It goes away on success or is decided anew on
    // failure, so it does not flicker during a repeated attempt.
    setProgress(true, std::nullopt, false, m_outage);

    std::exception_ptr failure;
    std::optional<JSONValue::Object> answer;
    for (size_t tries = 0;; ++tries) {
        try {
            const JSONValue::Object arguments{{QStringLiteral("lang"), JSONValue(language)}};
            auto asking = Deadline::run(listDeadline,
                [call, arguments]() { return call(QStringLiteral("list_agents"), arguments); }, m_sleeper);
            answer = co_await asking;
            failure = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
        // Just a lost connection is tried again; other failures leave the loop at once. With the
        // default delays of 2, 5 and 10 seconds there are at most four calls: after the fourth,
        // tries is 3 and equals the number of delays.
        if (!failure || !MCPClientError::isConnectionLost(failure) || tries >= retryDelays.size())
            break;
        if (!current())
            co_return;
        setProgress(m_loading, m_error, true, m_outage);
        try {
            auto waiting = m_sleeper.sleepFor(Deadline::sleepDuration(retryDelays[tries]));
            co_await waiting;
        } catch (...) {
            // A wait that fails replaces the connection failure, so the outage decision below is
            // made from the wait's own exception.
            failure = std::current_exception();
            break;
        }
        if (!current())
            co_return;
        // Runs after the wait and before the next call; an empty function means the call is simply
        // repeated.
        if (reconnect) {
            auto reconnecting = reconnect();
            co_await reconnecting;
            if (!current())
                co_return;
        }
    }
    if (!current())
        co_return;

    std::optional<ParsedList> parsed;
    if (!failure) {
        setProgress(m_loading, m_error, false, m_outage);
        try {
            // Parsing happens outside the retry loop, so a malformed answer is reported without
            // asking again.
            parsed = parseList(*answer);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        const bool outage = MCPClientError::isConnectionLost(failure);
        std::optional<QString> error;
        // With a list on screen no error text is set; the outage flag alone tells that the refresh
        // failed.
        if (!somethingShown)
            error = outage ? mcp::clientText("Vemaris is not answering right now.") : actionFailureMessage(failure);
        setProgress(false, error, false, outage);
        co_return;
    }

    if (key)
        cacheList(*answer, *key);
    // Starts from the manners already published, so a text known from the cache stays visible
    // until read_agent answers, even if the new list omits it.
    auto manners = mannersOf(parsed->shown, m_manners);
    setList(parsed->shown, std::move(manners));

    for (const AccountDirector &director : parsed->own) {
        if (director.manner)
            continue;
        // Publishing emits listChanged, and a listener may call reset or start another load before
        // control returns here.
        if (!current())
            co_return;
        std::optional<JSONValue::Object> detail;
        try {
            auto reading = call(QStringLiteral("read_agent"),
                {{QStringLiteral("agent_id"), JSONValue(director.id)}, {QStringLiteral("lang"), JSONValue(language)}});
            detail = co_await reading;
        } catch (...) {
        }
        if (!current())
            co_return;
        const JSONValue detailValue = detail ? JSONValue(*detail) : JSONValue();
        // The reply must carry the id that was asked for. A failed call, a missing id or a
        // different one marks this director in the error set, and the loop goes on with the next.
        if (!detail || directorvalues::memberText(detailValue, "id") != director.id) {
            QSet<QString> errors = m_detailErrors;
            errors.insert(director.id);
            setDetailErrors(std::move(errors));
            continue;
        }
        auto updated = m_manners;
        // A reply without a manner is stored as an empty text, which differs from having no entry.
        updated[director.id] = directorvalues::memberText(detailValue, "manner").value_or(QString());
        setList(m_agents, std::move(updated));
    }
    // Loading stays true until the detail reads are done, although the list itself was published
    // earlier.
    if (current())
        setProgress(false, std::nullopt, false, false);
}

void AccountAgentCatalogue::setList(std::vector<AccountDirector> agents, std::map<QString, QString> manners)
{
    // Comparing first keeps a refresh that brings the same data from signalling. Both fields are
    // assigned before the signal, so listeners see a matching pair.
    if (m_agents == agents && m_manners == manners)
        return;
    m_agents = std::move(agents);
    m_manners = std::move(manners);
    emit listChanged();
}

void AccountAgentCatalogue::setDetailErrors(QSet<QString> errors)
{
    if (m_detailErrors == errors)
        return;
    m_detailErrors = std::move(errors);
    emit listChanged();
}

void AccountAgentCatalogue::setProgress(bool loading, std::optional<QString> error, bool reconnecting, bool outage)
{
    // The four values change together under one signal, so a listener does not meet a half-updated
    // state such as loading finished with the old error.
    if (m_loading == loading && m_error == error && m_reconnecting == reconnecting && m_outage == outage)
        return;
    m_loading = loading;
    m_error = std::move(error);
    m_reconnecting = reconnecting;
    m_outage = outage;
    emit progressChanged();
}

} // namespace tessary
