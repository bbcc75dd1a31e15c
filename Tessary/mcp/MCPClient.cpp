#include "Tessary/mcp/MCPClient.h"

#include "Tessary/mcp/EventStream.h"
#include "Tessary/mcp/MCPWireConstants.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSet>
#include <QStringDecoder>

#include <exception>
#include <limits>

namespace tessary {

namespace {

constexpr double kDefaultRequestTimeoutSeconds = 60;
constexpr double kDefaultDeadlineSeconds = 185;
constexpr double kDeadlineMarginSeconds = 5;
constexpr double kHandshakeTimeoutSeconds = 20;
constexpr double kSharedReadTimeoutSeconds = 20;
constexpr qint64 kSharedReadReuseMilliseconds = 3000;
constexpr qint64 kRefreshThresholdMilliseconds = 60'000;
constexpr std::chrono::milliseconds kSessionIdleLimit{180'000};
constexpr std::chrono::milliseconds kSessionRequestLimit{900'000};
constexpr qint64 kMaxReplyBytes = 33'554'432;
constexpr qsizetype kGatewayExcerptBytes = 300;
constexpr qsizetype kMaxToolCount = 256;
constexpr int kMaxToolPages = 20;
constexpr qsizetype kMaxToolNameLength = 128;
constexpr int kUnauthorizedRPCCode = -32001;

bool isGatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504 || (status >= 520 && status <= 530);
}

std::chrono::milliseconds millisecondsOf(double seconds)
{
    if (!(seconds > 0))
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<qint64>(std::min(seconds, 1e9) * 1000.0));
}

// The method and tool of a message, for the log: never the arguments, which may hold prompts or keys.
struct MessageLabel {
    QString method = QStringLiteral("-");
    QString tool = QStringLiteral("-");
};

MessageLabel labelOf(QByteArrayView body)
{
    MessageLabel label;
    const auto json = JSONValue::tryParse(body);
    if (!json || !json->isObject())
        return label;
    if (const auto method = (*json)[u"method"].asString())
        label.method = *method;
    if (const auto tool = (*json)[u"params"][u"name"].asString())
        label.tool = *tool;
    return label;
}

bool isConnectionLost(const MCPClientError &error)
{
    return error.errorCase() == MCPClientError::Case::connectionLost;
}

} // namespace

// MARK: - Messages

JSONValue MCPClient::RPCRequest::toJSON() const
{
    JSONValue::Object members;
    members.emplace(QStringLiteral("jsonrpc"), jsonrpc);
    if (id)
        members.emplace(QStringLiteral("id"), *id);
    members.emplace(QStringLiteral("method"), method);
    if (params)
        members.emplace(QStringLiteral("params"), *params);
    return JSONValue(std::move(members));
}

MCPClient::RPCEnvelope MCPClient::RPCEnvelope::read(QByteArrayView bytes)
{
    const JSONValue json = JSONValue::parse(bytes);
    if (!json.isObject())
        throw JSONDecodeError("The reply is not a JSON object");
    RPCEnvelope envelope;
    if (const JSONValue *result = json.find(u"result"); result && !result->isNull())
        envelope.result = *result;
    if (const JSONValue *error = json.find(u"error"); error && !error->isNull())
        envelope.error = RPCErrorPayload::fromJSON(*error);
    return envelope;
}

// MARK: - Construction and sessions

MCPClient::MCPClient(MCPProvider provider, std::optional<MCPStoredCredential> credential,
                     MCPCredentialServices services, std::optional<QString> credentialAccount,
                     SessionFactory makeSession, QObject *parent)
    : QObject(parent)
    , m_provider(std::move(provider))
    , m_credential(std::move(credential))
    , m_services(std::move(services))
    , m_credentialAccount(credentialAccount ? *credentialAccount : u"mcp:" + uuidText(m_provider.id))
    , m_makeSession(makeSession ? std::move(makeSession) : SessionFactory(&MCPClient::makeMCPSession))
{
    m_session = m_makeSession();
    if (m_session)
        m_session->setParent(this);
}

MCPClient::~MCPClient() = default;

QNetworkAccessManager *MCPClient::makeMCPSession()
{
    // A plain manager has no disk cache and keeps cookies in memory only; the limits and the redirect rule
    // are applied per exchange.
    auto *session = new QNetworkAccessManager;
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

void MCPClient::retireSession()
{
    QNetworkAccessManager *old = m_session;
    m_session = m_makeSession();
    if (m_session)
        m_session->setParent(this);
    if (!old)
        return;
    // Exchanges still running on the old session finish there; none start on it.
    if (m_runningExchanges.value(old) > 0)
        m_retiredSessions.insert(old);
    else
        old->deleteLater();
}

void MCPClient::setSiteDomain(SiteDomain *siteDomain)
{
    m_siteDomain = siteDomain;
}

void MCPClient::setClock(Clock *clock)
{
    m_clock = clock;
}

void MCPClient::setProbeSession(QNetworkAccessManager *session)
{
    m_probeSession = session;
}

SiteDomain &MCPClient::siteDomain() const
{
    return m_siteDomain ? *m_siteDomain : SiteDomain::shared();
}

Clock &MCPClient::clock() const
{
    return m_clock ? *m_clock : systemClock();
}

// MARK: - Exchange

QCoro::Task<HTTPResponse> MCPClient::exchange(QNetworkRequest request, QByteArray body, double deadline)
{
    QPointer<QNetworkAccessManager> session = m_session;
    const qint64 generation = m_sessionGeneration;
    m_lastConnectionFailure.reset();
    QElapsedTimer started;
    started.start();
    const MessageLabel label = labelOf(body);
    qCInfo(lcMcp, "send pool=%lld method=%s tool=%s", static_cast<long long>(generation),
           qUtf8Printable(label.method), qUtf8Printable(label.tool));

    HTTPExchangeLimits limits;
    const int requestTimeout = request.transferTimeout();
    limits.idleTimeout = std::min(requestTimeout > 0 ? std::chrono::milliseconds(requestTimeout) : kSessionIdleLimit,
                                  kSessionIdleLimit);
    limits.totalTimeout = std::min(millisecondsOf(deadline), kSessionRequestLimit);
    limits.maxBodyBytes = kMaxReplyBytes;

    QNetworkAccessManager *const counted = session.data();
    ++m_runningExchanges[counted];
    const QPointer<MCPClient> self(this);
    std::optional<HTTPResponse> response;
    std::exception_ptr failure;
    std::optional<URLError> urlError;
    try {
        response = co_await performHTTPExchange(session, request, body, limits);
    } catch (const URLError &error) {
        urlError = error;
    } catch (...) {
        failure = std::current_exception();
    }
    // A client deleted meanwhile (its sessions and their replies with it) ends its operations as cancelled.
    if (!self)
        throw CancellationError();
    if (--m_runningExchanges[counted] <= 0) {
        m_runningExchanges.remove(counted);
        if (m_retiredSessions.remove(counted) && session)
            session->deleteLater();
    }

    const double seconds = started.elapsed() / 1000.0;
    if (response) {
        qCInfo(lcMcp, "rpc tool=%s ms=%lld bytes=%lld", qUtf8Printable(label.tool),
               static_cast<long long>(started.elapsed()), static_cast<long long>(response->body.size()));
    }
    qCInfo(lcMcp, "done pool=%lld %.*fs %s", static_cast<long long>(generation), 1, seconds,
           qUtf8Printable(label.method));
    if (response)
        co_return std::move(*response);
    if (failure)
        std::rethrow_exception(failure);

    if (!isConnectionFailure(urlError->failure()))
        throw *urlError;
    m_lastConnectionFailure = urlError->failure();
    // Several exchanges failing on one session replace it once.
    if (m_sessionGeneration == generation) {
        ++m_sessionGeneration;
        retireSession();
    }
    throw MCPClientError::connectionLost(urlError->description());
}

// MARK: - Transport

QCoro::Task<QByteArray> MCPClient::send(RPCRequest request, bool expectsReply, bool retryOnUnauthorized,
                                        std::optional<double> timeout, bool allowSiteFallback)
{
    co_return co_await sendAttempt(std::move(request), expectsReply, retryOnUnauthorized, timeout, allowSiteFallback);
}

QCoro::Task<QByteArray> MCPClient::sendAttempt(RPCRequest message, bool expectsReply, bool retryOnUnauthorized,
                                               std::optional<double> timeout, bool allowSiteFallback)
{
    // One rule for every endpoint: https anywhere, http only to the loopback host.
    if (!isAllowedEndpointURL(m_provider.endpoint))
        throw MCPClientError::invalidEndpoint();

    co_await refreshCredential(false);

    const QUrl url = siteDomain().rewrite(m_provider.endpoint);
    QNetworkRequest request(url);
    // The request timeout travels with the request (Qt keeps it in milliseconds as an int).
    const qint64 requestTimeout = millisecondsOf(timeout.value_or(kDefaultRequestTimeoutSeconds)).count();
    request.setTransferTimeout(static_cast<int>(std::clamp<qint64>(requestTimeout, 1, std::numeric_limits<int>::max())));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json, text/event-stream");
    request.setRawHeader("User-Agent", mcp::kUserAgent);
    if (m_sessionID)
        request.setRawHeader("Mcp-Session-Id", m_sessionID->toUtf8());
    if (m_protocolVersion)
        request.setRawHeader("MCP-Protocol-Version", m_protocolVersion->toUtf8());
    if (!m_services.credentialHeaders)
        throw MCPClientError::unauthorized();
    for (const auto &[name, value] : m_services.credentialHeaders(m_provider.authentication, m_credential))
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    const QByteArray body = message.toJSON().serialized();
    const double deadline = timeout ? *timeout + kDeadlineMarginSeconds : kDefaultDeadlineSeconds;
    const QString host = url.host().toLower();
    const bool onSiteHost = !host.isEmpty() && siteDomain().isSiteHost(host);

    std::optional<HTTPResponse> response;
    std::optional<MCPClientError> lost;
    try {
        response = co_await exchange(request, body, deadline);
    } catch (const MCPClientError &error) {
        if (!isConnectionLost(error))
            throw;
        lost = error;
    }

    if (lost) {
        const auto failure = m_lastConnectionFailure;
        if (allowSiteFallback && onSiteHost && failure && isSiteUnreachableFailure(*failure)) {
            qCInfo(lcMcp, "site unreachable on %s: %s; trying the other", qUtf8Printable(host),
                   qUtf8Printable(lost->text()));
            siteDomain().switchAway(host);
            co_return co_await sendAttempt(std::move(message), expectsReply, retryOnUnauthorized, timeout, false);
        }
        if (failure == URLFailure::timedOut) {
            // Runs on its own; the failed call does not wait for it.
            QNetworkAccessManager *probeSession = m_probeSession ? m_probeSession.data() : m_session.data();
            [](SiteDomain *site, QString timedOutHost, QPointer<QNetworkAccessManager> probes) -> QCoro::Task<void> {
                std::optional<QString> reported = std::move(timedOutHost);
                co_await site->noteTimeout(std::move(reported), probes.data());
            }(&siteDomain(), host, probeSession);
        }
        throw *lost;
    }

    if (onSiteHost)
        siteDomain().resetTimeoutCount();
    if (response->bodyTooLarge)
        throw MCPClientError::invalidResponse();
    if (const auto session = response->header("Mcp-Session-Id"); session && !session->isEmpty())
        m_sessionID = QString::fromUtf8(*session);

    const int status = response->statusCode;
    if (status == 401 && retryOnUnauthorized && m_provider.authentication.type == MCPProvider::Authentication::Kind::oauth
        && m_credential && m_credential->oauth && m_credential->oauth->refreshToken
        && !m_credential->oauth->refreshToken->isEmpty()) {
        co_await refreshCredential(true);
        co_return co_await sendAttempt(std::move(message), expectsReply, false, timeout, true);
    }
    if (status == 401 || status == 403)
        throw MCPClientError::unauthorized();
    if (isGatewayStatus(status)) {
        qCInfo(lcMcp, "gateway %d %s", status, qUtf8Printable(QString::fromUtf8(response->body.left(kGatewayExcerptBytes))));
        throw MCPClientError::connectionLost(u"HTTP " + QString::number(status));
    }
    if (status < 200 || status > 299) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(response->body);
        if (decoder.hasError())
            text = httpReasonPhrase(status);
        throw MCPClientError::transport(status, text);
    }

    if (!expectsReply || response->body.isEmpty())
        co_return QByteArray("{}");
    const QString contentType = QString::fromUtf8(response->header("Content-Type").value_or(QByteArray())).toLower();
    if (!contentType.contains(u"text/event-stream"))
        co_return std::move(response->body);
    auto data = lastEventStreamData(response->body);
    if (!data)
        throw MCPClientError::invalidResponse();
    co_return std::move(*data);
}

// MARK: - JSON-RPC

QCoro::Task<JSONValue> MCPClient::request(QString method, std::optional<JSONValue> params,
                                          std::optional<double> timeout, bool retryOnLostConnection)
{
    // Numbered before any wait, so ids are unique and rise in the order requests start.
    const RPCRequest message{QStringLiteral("2.0"), ++m_requestID, std::move(method), std::move(params)};

    QByteArray bytes;
    bool resend = false;
    try {
        bytes = co_await send(message, true, true, timeout, true);
    } catch (const MCPClientError &error) {
        if (!isConnectionLost(error) || !retryOnLostConnection)
            throw;
        resend = true;
    }
    if (resend)
        bytes = co_await send(message, true, true, timeout, true);

    const RPCEnvelope envelope = RPCEnvelope::read(bytes);
    if (envelope.error) {
        if (envelope.error->code == kUnauthorizedRPCCode || envelope.error->message.toUpper().contains(u"UNAUTHORIZED"))
            throw MCPClientError::unauthorized();
        throw MCPClientError::rpc(*envelope.error);
    }
    if (envelope.result)
        co_return *envelope.result;
    throw MCPClientError::missingResult();
}

QCoro::Task<MCPServerInfo> MCPClient::initializeSession()
{
    const JSONValue initialize = JSONValue::object({
        {QStringLiteral("protocolVersion"), QString::fromLatin1(mcp::kProtocolVersion)},
        {QStringLiteral("capabilities"), JSONValue(JSONValue::Object{})},
        {QStringLiteral("clientInfo"),
         JSONValue::object({{QStringLiteral("name"), QString::fromLatin1(mcp::kClientName)},
                            {QStringLiteral("version"), QString::fromLatin1(mcp::kClientVersion)}})},
    });
    // Arguments of awaited calls are named locals: GCC 12 mishandles temporaries inside co_await expressions.
    QString initializeMethod = QStringLiteral("initialize");
    const JSONValue result = co_await request(std::move(initializeMethod), initialize, kHandshakeTimeoutSeconds, true);
    // Sent back as a header, so in the plain form: a number never takes the locale's grouping.
    m_protocolVersion = result[u"protocolVersion"].plainText();

    RPCRequest initialized{QStringLiteral("2.0"), std::nullopt, QStringLiteral("notifications/initialized"),
                           JSONValue(JSONValue::Object{})};
    try {
        co_await send(std::move(initialized), false, true, kHandshakeTimeoutSeconds, true);
    } catch (const CancellationError &) {
        throw;
    } catch (...) {
        // A server whose notification endpoint fails still lists its tools.
    }

    JSONValue::Array toolValues;
    int pages = 0;
    std::optional<QString> cursor;
    do {
        JSONValue params = cursor ? JSONValue::object({{QStringLiteral("cursor"), *cursor}}) : JSONValue(JSONValue::Object{});
        QString listMethod = QStringLiteral("tools/list");
        const JSONValue page = co_await request(std::move(listMethod), std::move(params), kHandshakeTimeoutSeconds, true);
        ++pages;
        cursor.reset();
        if (page.isObject()) {
            if (const auto *tools = page[u"tools"].asArray())
                toolValues.insert(toolValues.end(), tools->begin(), tools->end());
            // Sent back as plain text: a number cursor must not pick up the locale's digit grouping.
            cursor = page[u"nextCursor"].plainText();
        }
    } while (cursor && !cursor->isEmpty() && qsizetype(toolValues.size()) <= kMaxToolCount && pages < kMaxToolPages);

    if (qsizetype(toolValues.size()) > kMaxToolCount)
        throw MCPClientError::invalidResponse();
    std::vector<MCPTool> tools;
    tools.reserve(toolValues.size());
    QSet<QString> names;
    for (const JSONValue &value : toolValues)
        tools.push_back(MCPTool::fromJSON(value));
    for (const MCPTool &tool : tools) {
        if (tool.name.isEmpty() || graphemeCount(tool.name) > kMaxToolNameLength || names.contains(tool.name))
            throw MCPClientError::invalidResponse();
        names.insert(tool.name);
    }

    static const JSONValue emptyObject{JSONValue::Object{}};
    const JSONValue &serverInfo = result[u"serverInfo"].isObject() ? result[u"serverInfo"] : emptyObject;
    MCPServerInfo info;
    info.name = serverInfo[u"name"].stringValue().value_or(m_provider.name);
    info.version = serverInfo[u"version"].stringValue();
    info.instructions = result[u"instructions"].stringValue();
    info.tools = std::move(tools);
    co_return info;
}

// MARK: - Tool calls

bool MCPClient::isSharedRead(const QString &name, const JSONValue::Object &arguments)
{
    static const QStringList prefixes{QStringLiteral("read_"), QStringLiteral("list_"), QStringLiteral("storychat_read_"),
                                      QStringLiteral("storychat_list_")};
    static const QSet<QString> names{QStringLiteral("film_status"),         QStringLiteral("quote_generation"),
                                     QStringLiteral("account_profile"),     QStringLiteral("storychat_action_schema"),
                                     QStringLiteral("storychat_turn_status"), QStringLiteral("storychat_ensure_thread"),
                                     QStringLiteral("generation_status"),   QStringLiteral("agent_log"),
                                     QStringLiteral("film_history")};
    for (const QString &prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    if (names.contains(name))
        return true;
    if (name == u"agent_run") {
        const auto action = arguments.find(QStringLiteral("action"));
        return action != arguments.end() && action->second.asString() == QStringLiteral("status");
    }
    return false;
}

QString MCPClient::sharedReadKey(const QString &name, const JSONValue::Object &arguments)
{
    try {
        // Objects keep their members sorted at every depth, so the compact text is canonical.
        return name + u'|' + QString::fromUtf8(JSONValue(arguments).serialized());
    } catch (const JSONEncodeError &) {
        // Arguments that cannot be written match no other call.
        return name + u'|' + newUUIDText();
    }
}

QCoro::Task<MCPCallResult> MCPClient::callToolUnshared(QString name, JSONValue::Object arguments,
                                                       std::optional<double> timeout, bool retryOnLostConnection)
{
    JSONValue params = JSONValue::object({{QStringLiteral("name"), name},
                                          {QStringLiteral("arguments"), JSONValue(std::move(arguments))}});
    QString method = QStringLiteral("tools/call");
    const JSONValue result = co_await request(std::move(method), std::move(params), timeout, retryOnLostConnection);
    co_return MCPCallResult::fromPayload(result);
}

QCoro::Task<MCPCallResult> MCPClient::callTool(QString name, JSONValue::Object arguments, std::optional<double> timeout,
                                               bool retryOnLostConnection, bool shared)
{
    if (!shared) {
        if (!isSharedRead(name, arguments)) {
            if (!m_sharedReads.isEmpty() || !m_sharedInFlight.isEmpty())
                qCInfo(lcMcp, "shared clear by=%s", qUtf8Printable(name));
            // Running shared calls finish, but nobody joins them any more and their answers are not kept.
            ++m_writeGeneration;
            m_sharedReads.clear();
            m_sharedInFlight.clear();
        }
        co_return co_await callToolUnshared(std::move(name), std::move(arguments), timeout, retryOnLostConnection);
    }

    const QString key = sharedReadKey(name, arguments);
    if (const auto stored = m_sharedReads.constFind(key); stored != m_sharedReads.cend()) {
        // A clock set back gives a negative elapsed time, which still counts as recent.
        if (stored->at.msecsTo(clock().currentDateTime()) < kSharedReadReuseMilliseconds) {
            qCInfo(lcMcp, "shared hit tool=%s", qUtf8Printable(name));
            co_return stored->result;
        }
    }
    if (const auto running = m_sharedInFlight.constFind(key); running != m_sharedInFlight.cend()) {
        qCInfo(lcMcp, "shared join tool=%s", qUtf8Printable(name));
        const SharedTask<MCPCallResult> joined = *running;
        co_return co_await joined;
    }

    // Everything from the cache lookup to here runs without a wait, so identical calls never start two tasks.
    const qint64 generation = m_writeGeneration;
    const double sharedTimeout = timeout.value_or(kSharedReadTimeoutSeconds);
    const SharedTask<MCPCallResult> task(callToolUnshared(name, std::move(arguments), sharedTimeout, true));
    m_sharedInFlight.insert(key, task);
    std::optional<MCPCallResult> result;
    std::exception_ptr failure;
    const QPointer<MCPClient> self(this);
    try {
        result = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw CancellationError();
    // A write while the call ran keeps its answer out of the cache, and a newer task under the key in place.
    const bool current = m_writeGeneration == generation;
    if (result && !result->isError && current)
        m_sharedReads.insert(key, SharedRead{clock().currentDateTime(), *result});
    if (current)
        m_sharedInFlight.remove(key);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

// MARK: - Credential refresh

QCoro::Task<void> MCPClient::refreshCredential(bool force)
{
    if (m_provider.authentication.type != MCPProvider::Authentication::Kind::oauth)
        co_return;
    if (!m_credential || !m_credential->oauth)
        co_return;
    const MCPOAuthCredential oauth = *m_credential->oauth;
    if (!force) {
        if (!oauth.expiresAt)
            co_return;
        if (clock().currentDateTime().msecsTo(*oauth.expiresAt) >= kRefreshThresholdMilliseconds)
            co_return;
    }
    if (!m_services.refresh)
        throw MCPClientError::unauthorized();
    const bool hasRefreshToken = oauth.refreshToken && !oauth.refreshToken->isEmpty();
    if (!hasRefreshToken) {
        // The refresher fails at once without a refresh token, with the sign-in code's own error.
        auto refused = m_services.refresh(oauth, m_session.data());
        co_await refused;
        // A refresher that renews without a refresh token breaks its contract; nothing is sent on its word.
        throw MCPClientError::unauthorized();
    }

    std::optional<MCPOAuthCredential> renewed;
    std::exception_ptr failure;
    QString failureText;
    const QPointer<MCPClient> self(this);
    try {
        auto renewal = m_services.refresh(oauth, m_session.data());
        renewed = co_await renewal;
    } catch (const std::exception &error) {
        failure = std::current_exception();
        failureText = QString::fromUtf8(error.what());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw CancellationError();
    if (failure) {
        qCInfo(lcConnections, "refresh failed %s: %s", qUtf8Printable(m_provider.name), qUtf8Printable(failureText));
        std::rethrow_exception(failure);
    }

    MCPStoredCredential updated = *m_credential;
    updated.oauth = *renewed;
    qCInfo(lcConnections, "refresh ok %s", qUtf8Printable(m_provider.name));
    m_credential = updated;
    if (m_services.save)
        m_services.save(updated.keychainValue(), m_credentialAccount);
}

} // namespace tessary
