#include "Tessary/mcp/MCPClient.h"

#include "Tessary/mcp/EventStream.h"
#include "Tessary/mcp/MCPHandshake.h"
#include "Tessary/mcp/MCPWireConstants.h"
#include "Tessary/mcp/OAuthRenewals.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Logging.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/platform/async/Cancellation.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/Sleeper.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QNetworkAccessManager>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace tessary {

namespace {

constexpr double kDefaultRequestTimeoutSeconds = 60;
constexpr double kDefaultDeadlineSeconds = 185;
constexpr double kDeadlineMarginSeconds = 5;
constexpr double kCancelNoticeTimeoutSeconds = 20;
constexpr double kSharedReadTimeoutSeconds = 20;
constexpr qint64 kSharedReadReuseMilliseconds = 3000;
constexpr qint64 kRefreshThresholdMilliseconds = 60'000;
constexpr std::chrono::milliseconds kSessionIdleLimit{180'000};
constexpr std::chrono::milliseconds kSessionRequestLimit{900'000};
constexpr qint64 kMaxReplyBytes = 33'554'432;
constexpr qsizetype kGatewayExcerptBytes = 300;
constexpr int kUnauthorizedRPCCode = -32001;
// How long the end of a session the client will not use may take.
constexpr double kEndSessionTimeoutSeconds = 5;
// Event streams that end before their result are picked up at most this often, after the server's delay or this one.
constexpr int kMaxStreamResumes = 3;
constexpr qint64 kDefaultResumeDelayMilliseconds = 1000;

bool isGatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504 || (status >= 520 && status <= 530);
}

// The wait a refusal's Retry-After asks for, in whole seconds (rounded up): delay seconds, or an HTTP date from `now`;
// none when it gives neither.
std::optional<qint64> retryAfterSeconds(const HTTPResponse &response, const QDateTime &now)
{
    const QString value = QString::fromLatin1(response.header("Retry-After").value_or(QByteArray())).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return seconds >= 0 ? std::optional(seconds) : std::nullopt;
    // An HTTP date names its zone "GMT", which the RFC 2822 reader does not take.
    QString date = value;
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(3) + QStringLiteral("+0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    return std::max<qint64>(0, (now.msecsTo(at) + 999) / 1000);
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

// The same label read from the message itself: a body carrying a large upload is never parsed again for it.
std::pair<QString, QString> labelOf(const MCPClient::RPCRequest &message)
{
    MessageLabel label;
    label.method = message.method;
    if (message.params) {
        if (const auto tool = (*message.params)[u"name"].asString())
            label.tool = *tool;
    }
    return {std::move(label.method), std::move(label.tool)};
}

bool isEventStream(const HTTPResponse &response)
{
    return QString::fromUtf8(response.header("Content-Type").value_or(QByteArray())).toLower().contains(u"text/event-stream");
}

// One parameter of a WWW-Authenticate challenge (name="value", or name=token), names matched without regard to
// case; none when absent or empty.
std::optional<QString> challengeParameter(const QString &challenge, QStringView name)
{
    const QRegularExpression pattern(QStringLiteral("(?:^|[, ]+)") + QRegularExpression::escape(name.toString())
                                         + QStringLiteral(R"re(\s*=\s*(?:"([^"]*)"|([^\s,"]+)))re"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(challenge);
    if (!match.hasMatch())
        return std::nullopt;
    const QString value = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    if (value.isEmpty())
        return std::nullopt;
    return value;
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
    if (answers) {
        members.emplace(QStringLiteral("id"), *answers);
        if (error)
            members.emplace(QStringLiteral("error"), *error);
        else
            members.emplace(QStringLiteral("result"), result.value_or(JSONValue(JSONValue::Object{})));
        return JSONValue(std::move(members));
    }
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
    if (const JSONValue *id = json.find(u"id"); id && !id->isNull())
        envelope.id = *id;
    return envelope;
}

QString MCPClient::numberText(double value)
{
    // A whole number as its digits; any other as the shortest text that reads back as the same number.
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        return QString::number(value, 'f', 0);
    for (int precision = 1; precision <= 17; ++precision) {
        const QString text = QString::number(value, 'g', precision);
        if (text.toDouble() == value)
            return text;
    }
    return QString::number(value, 'g', 17);
}

QString MCPClient::Progress::text() const
{
    QString amount;
    if (total && *total > 0)
        amount = QStringLiteral("%1 of %2").arg(numberText(progress), numberText(*total));
    else
        amount = numberText(progress);
    if (message && !message->trimmed().isEmpty())
        return message->trimmed() + QStringLiteral(" (") + amount + u')';
    return QStringLiteral("Working… ") + amount;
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
    , m_renewals(m_services.renewals ? m_services.renewals : std::make_shared<OAuthRenewals>())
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
    readPlainHTTPBuffered(*session);
    return session;
}

MCPClient::SessionUse::SessionUse(MCPClient &client)
    : m_client(&client)
    , m_session(client.m_session)
    , m_counted(client.m_session.data())
{
    ++client.m_sessionUses[m_counted];
}

MCPClient::SessionUse::~SessionUse()
{
    if (m_client)
        m_client->endSessionUse(m_counted, m_session);
}

std::shared_ptr<MCPClient::SessionUse> MCPClient::useSession()
{
    return std::make_shared<SessionUse>(*this);
}

void MCPClient::endSessionUse(QNetworkAccessManager *counted, const QPointer<QNetworkAccessManager> &session)
{
    if (--m_sessionUses[counted] > 0)
        return;
    m_sessionUses.remove(counted);
    if (m_retiredSessions.remove(counted) && session)
        session->deleteLater();
}

void MCPClient::retireSession()
{
    QNetworkAccessManager *old = m_session;
    m_session = m_makeSession();
    if (m_session)
        m_session->setParent(this);
    if (!old)
        return;
    // Whatever still runs on the old session (exchanges, token refreshes, timeout probes) finishes there; nothing
    // new starts on it.
    if (m_sessionUses.value(old) > 0)
        m_retiredSessions.insert(old);
    else
        old->deleteLater();
}

void MCPClient::setSiteDomain(SiteDomain *siteDomain)
{
    m_siteDomain = siteDomain;
    m_ownSiteDomain = siteDomain != nullptr;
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
    if (!m_ownSiteDomain)
        return SiteDomain::shared();
    if (!m_siteDomain)
        throw CancellationError();
    return *m_siteDomain;
}

Clock &MCPClient::clock() const
{
    return m_clock ? *m_clock : systemClock();
}

void MCPClient::setSleeper(Sleeper *sleeper)
{
    m_sleeper = sleeper;
}

Sleeper &MCPClient::sleeper() const
{
    return m_sleeper ? *m_sleeper : systemSleeper();
}

// MARK: - Exchange

QCoro::Task<HTTPResponse> MCPClient::exchange(QNetworkRequest request, QByteArray body, double deadline)
{
    // Not a default argument: GCC 12 destroys a coroutine's default arguments twice.
    return exchange(std::move(request), std::move(body), deadline, HTTPExchangeOptions());
}

QCoro::Task<HTTPResponse> MCPClient::exchange(QNetworkRequest request, QByteArray body, double deadline,
                                              HTTPExchangeOptions options)
{
    MessageLabel label = labelOf(body);
    return exchange(std::move(request), std::move(body), deadline, std::move(options),
                    {std::move(label.method), std::move(label.tool)});
}

QCoro::Task<HTTPResponse> MCPClient::exchange(QNetworkRequest request, QByteArray body, double deadline,
                                              HTTPExchangeOptions options, std::pair<QString, QString> logLabel)
{
    const std::shared_ptr<SessionUse> use = useSession();
    const QPointer<QNetworkAccessManager> session = use->session();
    const qint64 generation = m_sessionGeneration;
    // A cancellation notice goes out right after the failure it follows (a call given up at its limit): the
    // caller still reads that failure.
    if (logLabel.first != u"notifications/cancelled")
        m_lastConnectionFailure.reset();
    QElapsedTimer started;
    started.start();
    const MessageLabel label{std::move(logLabel.first), std::move(logLabel.second)};
    qCInfo(lcMcp, "send pool=%lld method=%s tool=%s", static_cast<long long>(generation),
           qUtf8Printable(label.method), qUtf8Printable(label.tool));

    HTTPExchangeLimits limits;
    const int requestTimeout = request.transferTimeout();
    limits.idleTimeout = std::min(requestTimeout > 0 ? std::chrono::milliseconds(requestTimeout) : kSessionIdleLimit,
                                  kSessionIdleLimit);
    limits.totalTimeout = std::min(millisecondsOf(deadline), kSessionRequestLimit);
    limits.maxBodyBytes = kMaxReplyBytes;
    // An event stream cut short may still be picked up where it ended; the transport decides.
    options.returnCutReplies = true;

    const QPointer<MCPClient> self(this);
    std::optional<HTTPResponse> response;
    std::exception_ptr failure;
    std::optional<URLError> urlError;
    try {
        auto performed = performHTTPExchange(session, request, body, limits, options);
        response = co_await performed;
    } catch (const URLError &error) {
        urlError = error;
    } catch (...) {
        failure = std::current_exception();
    }
    // A client deleted meanwhile (its sessions and their replies with it) ends its operations as cancelled.
    if (!self)
        throw CancellationError();
    // A reply cut short is a lost connection, unless it is an event stream, which may be resumed.
    if (response && response->cutShort && !isEventStream(*response)) {
        // The session a dropped answer to the opening handed out is never used: it is ended at the server, without
        // waiting (the opening may be asked again meanwhile, in a session of its own).
        const QByteArray handedOut = response->header("Mcp-Session-Id").value_or(QByteArray());
        if (label.method == u"initialize" && !handedOut.isEmpty() && isVisibleASCII(handedOut)
            && QString::fromLatin1(handedOut) != m_sessionID) {
            qCInfo(lcMcp, "initialize answer dropped; its session ended");
            [](QPointer<MCPClient> client, QByteArray id) -> QCoro::Task<void> {
                std::optional<QNetworkRequest> ending;
                try {
                    if (client)
                        ending = client->makeRequest(client->siteDomain().rewrite(client->m_provider.endpoint),
                                                     kEndSessionTimeoutSeconds, false);
                } catch (...) {
                }
                if (!ending)
                    co_return;
                ending->setRawHeader("Mcp-Session-Id", id);
                HTTPExchangeOptions options;
                options.method = "DELETE";
                try {
                    auto deleting = client->exchange(*ending, QByteArray(), kEndSessionTimeoutSeconds, std::move(options),
                                                     {QStringLiteral("DELETE"), QStringLiteral("-")});
                    co_await deleting;
                } catch (...) {
                    // The server's own idle limit ends a session it was not told of.
                }
            }(self, handedOut);
        }
        urlError = URLError(URLFailure::networkConnectionLost,
                            describe(URLFailure::networkConnectionLost) + u" (the reply was cut short)");
        response.reset();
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
    noteConnectionFailure(urlError->failure(), generation);
    if (urlError->failure() == URLFailure::secureConnectionFailed)
        throw MCPClientError::secureConnectionFailed(urlError->description());
    throw MCPClientError::connectionLost(urlError->description());
}

void MCPClient::noteConnectionFailure(URLFailure failure, qint64 generation)
{
    m_lastConnectionFailure = failure;
    // Several exchanges failing on one session replace it once.
    if (m_sessionGeneration == generation) {
        ++m_sessionGeneration;
        retireSession();
    }
}

// MARK: - Transport

QCoro::Task<QByteArray> MCPClient::send(RPCRequest request, bool expectsReply, bool retryOnUnauthorized,
                                        std::optional<double> timeout, bool allowSiteFallback,
                                        CancellationToken cancellation)
{
    co_return co_await sendAttempt(std::move(request), expectsReply, retryOnUnauthorized, timeout, allowSiteFallback,
                                   std::move(cancellation), true);
}

QNetworkRequest MCPClient::makeRequest(const QUrl &url, std::optional<double> timeout, bool carriesMessage,
                                       bool *credentialSent) const
{
    QNetworkRequest request(url);
    // The request timeout travels with the request (Qt keeps it in milliseconds as an int).
    const qint64 requestTimeout = millisecondsOf(timeout.value_or(kDefaultRequestTimeoutSeconds)).count();
    request.setTransferTimeout(static_cast<int>(std::clamp<qint64>(requestTimeout, 1, std::numeric_limits<int>::max())));
    if (carriesMessage) {
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Accept", "application/json, text/event-stream");
    } else {
        request.setRawHeader("Accept", "text/event-stream");
    }
    request.setRawHeader("User-Agent", mcp::kUserAgent);
    // Both values passed the header check when they were taken.
    if (m_sessionID)
        request.setRawHeader("Mcp-Session-Id", m_sessionID->toLatin1());
    if (m_protocolVersion)
        request.setRawHeader("MCP-Protocol-Version", m_protocolVersion->toUtf8());
    if (!m_services.credentialHeaders)
        throw MCPClientError::unauthorized();
    const auto credential = m_services.credentialHeaders(m_provider.authentication, m_credential);
    for (const auto &[name, value] : credential)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    if (credentialSent)
        *credentialSent = !credential.isEmpty();
    return request;
}

void MCPClient::takeSessionID(const HTTPResponse &response)
{
    const auto value = response.header("Mcp-Session-Id");
    if (!value || value->isEmpty())
        return;
    // It goes back out as a header: anything but visible ASCII could split or forge headers.
    if (!isVisibleASCII(*value))
        throw MCPClientError::invalidResponse();
    m_sessionID = QString::fromLatin1(*value);
}

QCoro::Task<QByteArray> MCPClient::sendAttempt(RPCRequest message, bool expectsReply, bool retryOnUnauthorized,
                                               std::optional<double> timeout, bool allowSiteFallback,
                                               CancellationToken cancellation, bool allowStepUp)
{
    cancellation.throwIfCancelled();
    // One rule for every endpoint: https anywhere, http only to the loopback host.
    if (!isAllowedEndpointURL(m_provider.endpoint))
        throw MCPClientError::invalidEndpoint();

    co_await refreshCredential(false, std::nullopt, cancellation);
    cancellation.throwIfCancelled();

    // The token this request carries: a refusal of it needs a renewal only if nobody renewed it meanwhile.
    std::optional<QString> sentAccessToken;
    if (m_credential && m_credential->oauth)
        sentAccessToken = m_credential->oauth->accessToken;
    const QUrl url = siteDomain().rewrite(m_provider.endpoint);
    bool credentialSent = false;
    const QNetworkRequest request = makeRequest(url, timeout, true, &credentialSent);
    const QByteArray body = message.toJSON().serialized();
    const double deadline = timeout ? *timeout + kDeadlineMarginSeconds : kDefaultDeadlineSeconds;
    const QString host = url.host().toLower();
    const bool onSiteHost = !host.isEmpty() && siteDomain().isSiteHost(host);

    // The exchange runs on the session of this moment; a stream that ends early is resumed within the deadline.
    const qint64 generation = m_sessionGeneration;
    const auto started = clock().now();
    std::optional<HTTPResponse> response;
    std::optional<MCPClientError> lost;
    // An event stream may stay open after the reply: the reading stops as soon as the reply is in.
    auto streamReader = std::make_shared<EventStreamReader>();
    auto streamConsumed = std::make_shared<qsizetype>(0);
    // The call's progress token, by which a request of the server's own on its stream is told to it.
    std::optional<QString> streamToken;
    if (message.params)
        streamToken = (*message.params)[u"_meta"][u"progressToken"].plainText();
    try {
        HTTPExchangeOptions options;
        options.cancellation = cancellation;
        if (expectsReply) {
            const QPointer<MCPClient> self(this);
            options.isComplete = [self, streamReader, streamConsumed, streamToken](const QByteArray &received,
                                                                                  const QByteArray &type) {
                if (!QString::fromUtf8(type).toLower().contains(u"text/event-stream"))
                    return false;
                // A new body after a redirect is read from its start.
                if (received.size() < *streamConsumed) {
                    *streamReader = EventStreamReader();
                    *streamConsumed = 0;
                }
                streamReader->append(QByteArrayView(received).sliced(*streamConsumed));
                *streamConsumed = received.size();
                // Progress notices come while the call runs, before its result.
                const std::vector<QByteArray> messages = streamReader->takeServerMessages();
                if (self && !messages.empty())
                    self->takeServerMessages(messages, streamToken);
                return streamReader->reply().has_value();
            };
        }
        if (message.id)
            m_postedRequestIDs.insert(*message.id);
        auto exchanged = exchange(request, body, deadline, std::move(options), labelOf(message));
        response = co_await exchanged;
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
            co_return co_await sendAttempt(std::move(message), expectsReply, retryOnUnauthorized, timeout, false,
                                           std::move(cancellation), allowStepUp);
        }
        if (failure == URLFailure::timedOut) {
            // Runs on its own; the failed call does not wait for it. Probing on the client's own session counts
            // as a use of it, so that the session is not retired under the probe.
            std::shared_ptr<SessionUse> probeUse;
            QNetworkAccessManager *probeSession = m_probeSession.data();
            if (!probeSession) {
                probeUse = useSession();
                probeSession = probeUse->session();
            }
            [](QPointer<SiteDomain> site, QString timedOutHost, QPointer<QNetworkAccessManager> probes,
               std::shared_ptr<SessionUse> heldUse) -> QCoro::Task<void> {
                std::optional<QString> reported = std::move(timedOutHost);
                if (site)
                    co_await site->noteTimeout(std::move(reported), probes.data());
                heldUse.reset();
            }(QPointer<SiteDomain>(&siteDomain()), host, probeSession, std::move(probeUse));
        }
        throw *lost;
    }

    if (onSiteHost)
        siteDomain().resetTimeoutCount();
    if (response->bodyTooLarge)
        throw MCPClientError::answerTooLarge();
    takeSessionID(*response);

    const int status = response->statusCode;
    if (status == 401 && retryOnUnauthorized && m_provider.authentication.type == MCPProvider::Authentication::Kind::oauth
        && m_credential && m_credential->oauth && m_credential->oauth->refreshToken
        && !m_credential->oauth->refreshToken->isEmpty()) {
        co_await refreshCredential(true, sentAccessToken, cancellation);
        co_return co_await sendAttempt(std::move(message), expectsReply, false, timeout, true, std::move(cancellation),
                                       allowStepUp);
    }
    if (status == 403) {
        // A credential that was accepted but lacks scopes: a new sign-in asking for the scopes the refusal names
        // (once per message), else a refusal that says what the account cannot reach.
        std::optional<QString> challenge;
        if (const auto header = response->header("WWW-Authenticate"))
            challenge = QString::fromLatin1(*header);
        if (challenge && challengeParameter(*challenge, u"error") == u"insufficient_scope") {
            const QStringList scopes = challengeParameter(*challenge, u"scope")
                                           .value_or(QString())
                                           .split(u' ', Qt::SkipEmptyParts);
            const bool canStepUp = m_provider.authentication.type == MCPProvider::Authentication::Kind::oauth
                && m_credential && m_credential->oauth && m_services.authorizeScopes && !scopes.isEmpty();
            if (canStepUp && allowStepUp) {
                co_await stepUpAuthorization(scopes, cancellation);
                co_return co_await sendAttempt(std::move(message), expectsReply, retryOnUnauthorized, timeout, true,
                                               std::move(cancellation), false);
            }
            throw MCPClientError::noAccess(scopes.join(u' '), canStepUp);
        }
    }
    if ((status == 401 || status == 403) && !credentialSent) {
        // No credential went out, so none was refused: the server asks for a sign-in, with its Bearer challenge when
        // it gave one (a server that let the session open without a credential and asks for one now among them).
        QString challenge;
        if (const auto header = response->header("WWW-Authenticate")) {
            const QString value = QString::fromLatin1(*header).trimmed();
            if (value.startsWith(QLatin1String("Bearer"), Qt::CaseInsensitive)
                && (value.size() == 6 || value.at(6).isSpace()))
                challenge = value;
        }
        throw MCPClientError::signInAsked(status, challenge, message.method == u"initialize");
    }
    if (status == 401 || status == 403)
        throw MCPClientError::unauthorized();
    // The server, or its gateway, answered: what it said is told, and the request is not sent again on its own.
    if (status == 429)
        throw MCPClientError::tooManyRequests(retryAfterSeconds(*response, clock().currentDateTime()));
    if (status == 503)
        throw MCPClientError::serverBusy(retryAfterSeconds(*response, clock().currentDateTime()));
    if (isGatewayStatus(status)) {
        qCInfo(lcMcp, "gateway %d %s", status, qUtf8Printable(QString::fromUtf8(response->body.left(kGatewayExcerptBytes))));
        throw MCPClientError::gatewayUnreachable(status);
    }
    if (status >= 300 && status <= 399) {
        // A redirection the exchange did not follow (another host or port, or too many): said as such.
        throw MCPClientError::redirected(
            status, QString::fromUtf8(response->header("Location").value_or(QByteArray())).trimmed());
    }
    if (status < 200 || status > 299) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(response->body);
        if (decoder.hasError())
            text = httpReasonPhrase(status);
        throw MCPClientError::transport(status, text);
    }

    if (!expectsReply || (response->body.isEmpty() && !response->cutShort))
        co_return QByteArray("{}");
    if (!isEventStream(*response))
        co_return std::move(response->body);

    EventStreamReader &reader = *streamReader;
    reader.append(QByteArrayView(response->body).sliced(std::min(*streamConsumed, response->body.size())));
    reader.finish();
    takeServerMessages(reader.takeServerMessages(), streamToken);
    if (reader.reply())
        co_return *reader.reply();
    // A whole stream that says nothing usable is an unreadable answer; one that ended before its result (cut
    // short, stopped inside an event, or closed by the server) lost the reply on the way, and is picked up where
    // it ended when it can be.
    if (!reader.hasData() && !response->cutShort && !reader.endedInsideEvent() && !reader.lastEventID())
        throw MCPClientError::invalidResponse();
    StreamPosition position{reader.lastEventID(), reader.retryMilliseconds()};
    co_return co_await resumeEventStream(url, timeout, deadline, started, generation, std::move(position),
                                         std::move(cancellation));
}

QCoro::Task<void> MCPClient::stepUpAuthorization(QStringList scopes, CancellationToken cancellation)
{
    // The scopes already granted are asked for again, so that the new token set loses none of them.
    QStringList requested = scopes;
    if (m_credential && m_credential->oauth && m_credential->oauth->scope) {
        for (const QString &granted : m_credential->oauth->scope->split(u' ', Qt::SkipEmptyParts)) {
            if (!requested.contains(granted))
                requested.append(granted);
        }
    }
    requested.removeDuplicates();
    qCInfo(lcConnections, "step-up %s: %s", qUtf8Printable(m_provider.name), qUtf8Printable(scopes.join(u' ')));
    const QPointer<MCPClient> self(this);
    auto authorizing = m_services.authorizeScopes(m_provider, requested, cancellation);
    MCPOAuthCredential fresh = co_await authorizing;
    if (!self)
        throw CancellationError();
    MCPStoredCredential updated = m_credential ? *m_credential : MCPStoredCredential{};
    // Other clients still holding the credential it replaces take this one rather than renewing theirs over it.
    if (updated.oauth)
        m_renewals->noteReplaced(m_credentialAccount, *updated.oauth, fresh);
    updated.oauth = std::move(fresh);
    m_credential = updated;
    if (m_services.save)
        m_services.save(updated.keychainValue(), m_credentialAccount);
}

QCoro::Task<QByteArray> MCPClient::resumeEventStream(QUrl url, std::optional<double> timeout, double deadline,
                                                     std::chrono::steady_clock::time_point started, qint64 generation,
                                                     StreamPosition position, CancellationToken cancellation)
{
    const QPointer<MCPClient> self(this);
    for (int attempt = 1; position.lastEventID && attempt <= kMaxStreamResumes; ++attempt) {
        // The id goes back as a header.
        if (!isVisibleASCII(*position.lastEventID))
            throw MCPClientError::invalidResponse();
        const std::chrono::milliseconds delay(position.retryMilliseconds.value_or(kDefaultResumeDelayMilliseconds));
        const double elapsed = std::chrono::duration<double>(clock().now() - started).count();
        const double left = deadline - elapsed - std::chrono::duration<double>(delay).count();
        if (left <= 0)
            break;
        qCInfo(lcMcp, "resume stream attempt=%d delay=%lldms", attempt, static_cast<long long>(delay.count()));
        auto pause = sleeper().sleepFor(delay, cancellation);
        co_await pause;
        if (!self)
            throw CancellationError();

        QNetworkRequest request = makeRequest(url, timeout, false);
        request.setRawHeader("Last-Event-ID", *position.lastEventID);
        // A resumed stream may stay open after the reply: the reading stops once the reply is in.
        auto reader = std::make_shared<EventStreamReader>();
        auto consumed = std::make_shared<qsizetype>(0);
        HTTPExchangeOptions options;
        options.method = "GET";
        options.cancellation = cancellation;
        options.isComplete = [self, reader, consumed](const QByteArray &received, const QByteArray &) {
            reader->append(QByteArrayView(received).sliced(*consumed));
            *consumed = received.size();
            // A request of the server's own on the resumed stream is answered as on the first one.
            const std::vector<QByteArray> messages = reader->takeServerMessages();
            if (self && !messages.empty())
                self->takeServerMessages(messages);
            return reader->reply().has_value();
        };
        auto exchanged = exchange(request, QByteArray(), left, std::move(options));
        const HTTPResponse response = co_await exchanged;
        if (response.bodyTooLarge)
            throw MCPClientError::answerTooLarge();
        takeSessionID(response);
        if (response.statusCode < 200 || response.statusCode > 299 || !isEventStream(response))
            break;
        reader->append(QByteArrayView(response.body).sliced(*consumed));
        reader->finish();
        if (reader->reply())
            co_return *reader->reply();
        if (reader->lastEventID())
            position.lastEventID = reader->lastEventID();
        if (reader->retryMilliseconds())
            position.retryMilliseconds = reader->retryMilliseconds();
    }
    noteConnectionFailure(URLFailure::networkConnectionLost, generation);
    throw MCPClientError::connectionLost(describe(URLFailure::networkConnectionLost)
                                         + u" (the event stream ended before its result)");
}

// MARK: - JSON-RPC

QCoro::Task<JSONValue> MCPClient::request(QString method, std::optional<JSONValue> params,
                                          std::optional<double> timeout, bool retryOnLostConnection,
                                          CancellationToken cancellation)
{
    return requestMessage(std::move(method), std::move(params), timeout, retryOnLostConnection, std::move(cancellation),
                          true);
}

QCoro::Task<QByteArray> MCPClient::sendRequest(RPCRequest message, std::optional<double> timeout,
                                               bool retryOnLostConnection, CancellationToken cancellation)
{
    try {
        auto sending = send(message, true, true, timeout, true, cancellation);
        co_return co_await sending;
    } catch (const MCPClientError &error) {
        // A server that answered (busy, or its gateway) is not asked again at once.
        if (!isConnectionLost(error) || !retryOnLostConnection || error.isAnsweredRefusal())
            throw;
    }
    auto resending = send(std::move(message), true, true, timeout, true, std::move(cancellation));
    co_return co_await resending;
}

QCoro::Task<JSONValue> MCPClient::requestMessage(QString method, std::optional<JSONValue> params,
                                                 std::optional<double> timeout, bool retryOnLostConnection,
                                                 CancellationToken cancellation, bool renewsEndedSession)
{
    const QString name = method;
    auto requesting = requestBytes(std::move(method), std::move(params), timeout, retryOnLostConnection,
                                   std::move(cancellation), renewsEndedSession);
    const Reply reply = co_await requesting;
    co_return replyResult(reply, name);
}

QCoro::Task<MCPClient::Reply> MCPClient::requestBytes(QString method, std::optional<JSONValue> params,
                                                      std::optional<double> timeout, bool retryOnLostConnection,
                                                      CancellationToken cancellation, bool renewsEndedSession)
{
    // Numbered before any wait, so ids are unique and rise in the order requests start.
    const RPCRequest message{QStringLiteral("2.0"), ++m_requestID, std::move(method), std::move(params)};

    const QPointer<MCPClient> self(this);
    // Whether the message went out is noted by the transport; the note goes with the request however it ends.
    const auto forgetPosted = qScopeGuard([self, id = *message.id] {
        if (self)
            self->m_postedRequestIDs.remove(id);
    });
    QByteArray bytes;
    try {
        // The session the request goes out with: the server's 404 then says it ended that one.
        const std::optional<QString> sentSessionID = m_sessionID;
        bool renew = false;
        try {
            auto sending = sendRequest(message, timeout, retryOnLostConnection, cancellation);
            bytes = co_await sending;
        } catch (const MCPClientError &error) {
            const bool sessionEnded = error.refusesSession() && sentSessionID && message.method != u"initialize";
            if (!sessionEnded || !renewsEndedSession)
                throw;
            renew = true;
        }
        if (renew) {
            auto renewing = renewSession(*sentSessionID, cancellation);
            co_await renewing;
            if (!self)
                throw CancellationError();
            try {
                auto resending = sendRequest(message, timeout, retryOnLostConnection, cancellation);
                bytes = co_await resending;
            } catch (const MCPClientError &error) {
                // The new session went the same way: no third try, one failure that says what helps.
                if (!error.refusesSession())
                    throw;
                const MCPClientError ended = MCPClientError::sessionEndedAgain(error.statusCode(), error.text());
                if (self)
                    emit sessionLost(ended.message());
                throw ended;
            }
        }
    } catch (const CancellationError &) {
        // The server may still be working on it: it is told, as the protocol asks. The opening request is the one
        // a client may not cancel so.
        if (self && m_postedRequestIDs.contains(*message.id) && message.method != u"initialize")
            notifyCancelled(*message.id);
        throw;
    } catch (const MCPClientError &error) {
        // Given up at its time limit: the server may still be working on it too, and is told the same.
        if (self && m_postedRequestIDs.contains(*message.id) && message.method != u"initialize"
            && isConnectionLost(error) && m_lastConnectionFailure == URLFailure::timedOut)
            notifyCancelled(*message.id);
        throw;
    }

    co_return Reply{std::move(bytes), *message.id};
}

JSONValue MCPClient::replyResult(const Reply &reply, const QString &method, bool ofHandshake)
{
    // An answer that is no JSON-RPC message is unreadable, whatever the parser's own words for it.
    std::optional<RPCEnvelope> read;
    try {
        read = RPCEnvelope::read(reply.bytes);
    } catch (const JSONDecodeError &error) {
        qCInfo(lcMcp, "unreadable answer to %s: %s", qUtf8Printable(method), error.what());
        throw MCPClientError::unreadableAnswer();
    }
    const RPCEnvelope &envelope = *read;
    if (envelope.error) {
        if (envelope.error->code == kUnauthorizedRPCCode || envelope.error->message.toUpper().contains(u"UNAUTHORIZED"))
            throw MCPClientError::unauthorized();
        throw MCPClientError::rpc(*envelope.error);
    }
    if (envelope.result) {
        // The handshake's answers are taken only as the answers of its own requests: a result under another id, or
        // none, opens no session.
        const bool ownID = envelope.id && envelope.id->asNumber() == std::optional<double>(double(reply.requestID));
        if (ofHandshake && !ownID) {
            qCInfo(lcMcp, "answer to %s under another id than %lld", qUtf8Printable(method),
                   static_cast<long long>(reply.requestID));
            throw MCPClientError::invalidResponse();
        }
        return *envelope.result;
    }
    throw MCPClientError::missingResult();
}

QCoro::Task<void> MCPClient::renewSession(QString ended, CancellationToken cancellation)
{
    if (!m_sessionRenewal.isValid() || m_sessionRenewal.isFinished()) {
        // Renewed meanwhile by another request: the new session serves.
        if (m_sessionID != ended)
            co_return;
        qCInfo(lcMcp, "session ended by the server; opening a new one");
        m_sessionID.reset();
        m_protocolVersion.reset();
        forgetSharedReads(QStringLiteral("session renewal"));
        const QPointer<MCPClient> self(this);
        // Runs for every request that waits for it; one that stops waiting leaves it running for the others.
        m_sessionRenewal = SharedTask<MCPServerInfo>::start([self, ended]() -> QCoro::Task<MCPServerInfo> {
            if (!self)
                throw CancellationError();
            std::optional<MCPServerInfo> info;
            std::exception_ptr failure;
            try {
                auto opening = MCPHandshake::run(*self, CancellationToken());
                info = co_await opening;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                throw CancellationError();
            if (failure) {
                // The next request meets the same end and tries once more; none goes out without a session.
                if (!self->m_sessionID)
                    self->m_sessionID = ended;
                std::rethrow_exception(failure);
            }
            emit self->sessionRenewed(*info);
            co_return std::move(*info);
        });
    }
    const SharedTask<MCPServerInfo> renewal = m_sessionRenewal;
    (void)co_await renewal.wait(cancellation);
}

void MCPClient::takeServerMessages(const std::vector<QByteArray> &messages, const std::optional<QString> &streamToken)
{
    for (const QByteArray &bytes : messages) {
        const auto message = JSONValue::tryParse(bytes);
        if (!message || !message->isObject())
            continue;
        const std::optional<QString> method = (*message)[u"method"].asString();
        if (!method)
            continue;
        // A request of the server's own (it has an id): the server waits for its answer, which goes out at once. The
        // program answers ping and offers nothing else (its handshake declares no capabilities).
        if (const JSONValue *requestID = message->find(u"id");
            requestID && (requestID->asString() || requestID->asNumber())) {
            if (*method == u"ping") {
                answerServerRequest(*requestID, JSONValue(JSONValue::Object{}), std::nullopt);
                continue;
            }
            qCInfo(lcMcp, "server request %s refused: not supported", qUtf8Printable(*method));
            answerServerRequest(*requestID, std::nullopt,
                                JSONValue::object({{QStringLiteral("code"), JSONValue(-32601)},
                                                   {QStringLiteral("message"),
                                                    JSONValue(QStringLiteral("Method not found: this client does not offer ")
                                                              + *method)}}));
            if (streamToken) {
                const auto handler = m_progressHandlers.constFind(*streamToken);
                if (handler != m_progressHandlers.cend() && *handler) {
                    Progress notice;
                    notice.refusedRequest = *method;
                    const ProgressHandler report = *handler;
                    report(notice);
                }
            }
            continue;
        }
        if (*method != u"notifications/progress")
            continue;
        const JSONValue &params = (*message)[u"params"];
        const auto token = params[u"progressToken"].plainText();
        const auto progress = params[u"progress"].asNumber();
        if (!token || !progress)
            continue;
        const auto handler = m_progressHandlers.constFind(*token);
        if (handler == m_progressHandlers.cend() || !*handler)
            continue;
        Progress notice;
        notice.progress = *progress;
        notice.total = params[u"total"].asNumber();
        notice.message = params[u"message"].asString();
        // A copy: the handler may end the call it belongs to.
        const ProgressHandler report = *handler;
        report(notice);
    }
}

void MCPClient::answerServerRequest(JSONValue requestID, std::optional<JSONValue> result, std::optional<JSONValue> error)
{
    RPCRequest answer;
    answer.answers = std::move(requestID);
    answer.result = std::move(result);
    answer.error = std::move(error);
    // Posted from the next turn of the event loop: the stream that carried the request is still being read here.
    // Not awaited by the call; a failure to post it is ignored, as the server's own limit then ends its wait.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<MCPClient>(this), answer = std::move(answer)]() mutable {
            if (self)
                self->sendUnawaited(std::move(answer));
        },
        Qt::QueuedConnection);
}

QCoro::Task<MCPCallResult> MCPClient::callToolReportingProgress(QString name, JSONValue::Object arguments,
                                                                std::optional<double> timeout, ProgressHandler progress,
                                                                CancellationToken cancellation)
{
    const QString token = u"tessary-progress-" + QString::number(++m_progressTokens);
    if (progress) {
        // A server's progress only increases: what it says of an amount that goes back, or past its total, is not
        // how far the call is.
        progress = [report = std::move(progress), last = std::make_shared<std::optional<double>>()](const Progress &notice) {
            if (!notice.refusedRequest) {
                if (!std::isfinite(notice.progress) || (*last && notice.progress < **last)
                    || (notice.total && *notice.total > 0 && notice.progress > *notice.total))
                    return;
                *last = notice.progress;
            }
            report(notice);
        };
    }
    m_progressHandlers.insert(token, std::move(progress));
    const QPointer<MCPClient> self(this);
    const auto forget = qScopeGuard([self, token] {
        if (self)
            self->m_progressHandlers.remove(token);
    });
    // A call that may change what reads answered, like every call that is not a shared read.
    forgetSharedReads(name);
    JSONValue params = JSONValue::object({{QStringLiteral("name"), name},
                                          {QStringLiteral("arguments"), JSONValue(std::move(arguments))},
                                          {QStringLiteral("_meta"),
                                           JSONValue::object({{QStringLiteral("progressToken"), token}})}});
    QString method = QStringLiteral("tools/call");
    auto calling = requestBytes(std::move(method), std::move(params), timeout, false, std::move(cancellation), true);
    const Reply reply = co_await calling;
    if (self)
        forgetSharedReads(name);
    co_return callResultOf(reply);
}

void MCPClient::notifyCancelled(qint64 requestID)
{
    RPCRequest notice{QStringLiteral("2.0"), std::nullopt, QStringLiteral("notifications/cancelled"),
                      JSONValue::object({{QStringLiteral("requestId"), requestID},
                                         {QStringLiteral("reason"), QStringLiteral("The request was cancelled.")}})};
    // Not awaited: the cancelled call ends at once, the notice goes out on its own.
    sendUnawaited(std::move(notice));
}

void MCPClient::sendUnawaited(RPCRequest message)
{
    ++m_unawaitedSends;
    [](QPointer<MCPClient> client, RPCRequest sent) -> QCoro::Task<void> {
        if (client) {
            try {
                co_await client->send(std::move(sent), false, false, kCancelNoticeTimeoutSeconds, false);
            } catch (...) {
            }
        }
        if (!client || --client->m_unawaitedSends > 0)
            co_return;
        for (const std::function<void()> &settled : std::exchange(client->m_settledWaiters, {}))
            settled();
    }(this, std::move(message));
}

QCoro::Task<> MCPClient::unawaitedSendsSettled()
{
    if (m_unawaitedSends == 0)
        co_return;
    Completion<> settled;
    m_settledWaiters.push_back([settled]() mutable { settled.complete(); });
    co_await settled.wait();
}

QCoro::Task<MCPServerInfo> MCPClient::initializeSession(CancellationToken cancellation)
{
    return MCPHandshake::run(*this, std::move(cancellation));
}

QCoro::Task<void> MCPClient::endSession(CancellationToken cancellation)
{
    m_protocolVersion.reset();
    if (!m_sessionID || cancellation.isCancelled()) {
        m_sessionID.reset();
        co_return;
    }
    // The request carries the session id it ends (and the credential: a server that asks for one asks it here too).
    std::optional<QNetworkRequest> request;
    try {
        request = makeRequest(siteDomain().rewrite(m_provider.endpoint), kEndSessionTimeoutSeconds, false);
    } catch (const MCPClientError &) {
    }
    m_sessionID.reset();
    if (!request)
        co_return;
    HTTPExchangeOptions options;
    options.method = "DELETE";
    options.cancellation = cancellation;
    try {
        auto ending = exchange(*request, QByteArray(), kEndSessionTimeoutSeconds, std::move(options),
                               {QStringLiteral("DELETE"), QStringLiteral("-")});
        co_await ending;
    } catch (...) {
        // The server's own idle limit ends a session it was not told of.
    }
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
                                                       std::optional<double> timeout, bool retryOnLostConnection,
                                                       CancellationToken cancellation)
{
    JSONValue params = JSONValue::object({{QStringLiteral("name"), name},
                                          {QStringLiteral("arguments"), JSONValue(std::move(arguments))}});
    QString method = QStringLiteral("tools/call");
    auto calling = requestBytes(std::move(method), std::move(params), timeout, retryOnLostConnection,
                                std::move(cancellation), true);
    const Reply reply = co_await calling;
    co_return callResultOf(reply);
}

MCPCallResult MCPClient::callResultOf(const Reply &reply)
{
    MCPCallResult result = MCPCallResult::fromPayload(replyResult(reply, QStringLiteral("tools/call")));
    // Structured content is shown in the order the server wrote it; only a reply that has some is read again.
    const JSONValue &structured = result.payload[u"structuredContent"];
    if (structured.isObject() || structured.isArray())
        result.memberOrders = MCPCallResult::writtenMemberOrders(reply.bytes);
    return result;
}

void MCPClient::forgetSharedReads(const QString &cause)
{
    if (!m_sharedReads.isEmpty() || !m_sharedInFlight.isEmpty())
        qCInfo(lcMcp, "shared clear by=%s", qUtf8Printable(cause));
    // Running shared calls finish, but nobody joins them any more and their answers are not kept.
    ++m_writeGeneration;
    m_sharedReads.clear();
    m_sharedInFlight.clear();
}

QCoro::Task<MCPCallResult> MCPClient::callTool(QString name, JSONValue::Object arguments, std::optional<double> timeout,
                                               bool retryOnLostConnection, bool shared, CancellationToken cancellation)
{
    if (!shared) {
        if (isSharedRead(name, arguments)) {
            co_return co_await callToolUnshared(std::move(name), std::move(arguments), timeout,
                                                retryOnLostConnection, std::move(cancellation));
        }
        forgetSharedReads(name);
        // A shared read sent while the write runs may be answered from before it: what such reads brought is
        // forgotten again when the write ends, however it ends.
        const QPointer<MCPClient> self(this);
        const QString cause = name;
        std::optional<MCPCallResult> result;
        std::exception_ptr failure;
        try {
            result = co_await callToolUnshared(std::move(name), std::move(arguments), timeout, retryOnLostConnection,
                                               std::move(cancellation));
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            forgetSharedReads(cause);
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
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
        co_return co_await joined.wait(cancellation);
    }

    // Everything from the cache lookup to here runs without a wait, so identical calls never start two tasks.
    // The call belongs to everyone who joins it: a caller that cancels stops waiting, the call runs on.
    const double sharedTimeout = timeout.value_or(kSharedReadTimeoutSeconds);
    const SharedTask<MCPCallResult> task(runSharedRead(key, m_writeGeneration, name, std::move(arguments), sharedTimeout));
    m_sharedInFlight.insert(key, task);
    if (task.isFinished())
        m_sharedInFlight.remove(key);
    co_return co_await task.wait(cancellation);
}

QCoro::Task<MCPCallResult> MCPClient::runSharedRead(QString key, qint64 generation, QString name,
                                                    JSONValue::Object arguments, double timeout)
{
    std::optional<MCPCallResult> result;
    std::exception_ptr failure;
    const QPointer<MCPClient> self(this);
    try {
        auto call = callToolUnshared(std::move(name), std::move(arguments), timeout, true, CancellationToken());
        result = co_await call;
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

QCoro::Task<void> MCPClient::refreshCredential(bool force, std::optional<QString> refusedAccessToken,
                                               CancellationToken cancellation)
{
    cancellation.throwIfCancelled();
    if (m_provider.authentication.type != MCPProvider::Authentication::Kind::oauth)
        co_return;
    if (!m_credential || !m_credential->oauth)
        co_return;
    const MCPOAuthCredential current = *m_credential->oauth;
    if (force) {
        if (refusedAccessToken && current.accessToken != *refusedAccessToken)
            co_return;
    } else {
        if (!current.expiresAt)
            co_return;
        if (clock().currentDateTime().msecsTo(*current.expiresAt) >= kRefreshThresholdMilliseconds)
            co_return;
    }

    OAuthRenewals &renewals = *m_renewals;
    // Another client of the same stored credential renewed it already: its successor serves, without a grant.
    if (const auto newer = renewals.newerThan(m_credentialAccount, current)) {
        m_credential->oauth = *newer;
        co_return;
    }
    const QPointer<MCPClient> self(this);
    const SharedTask<MCPOAuthCredential> renewal
        = renewals.renewal(m_credentialAccount, current, [self, current]() -> QCoro::Task<MCPOAuthCredential> {
              if (!self)
                  throw CancellationError();
              return self->renewCredential(current);
          });
    // This caller may stop waiting; the renewal runs on for whoever else needs it.
    const MCPOAuthCredential renewed = co_await renewal.wait(cancellation);
    if (!self)
        throw CancellationError();
    // Taken only over the credential it renewed: one renewed or replaced meanwhile stays.
    if (m_credential && m_credential->oauth && m_credential->oauth->accessToken == current.accessToken)
        m_credential->oauth = renewed;
}

QCoro::Task<MCPOAuthCredential> MCPClient::renewCredential(MCPOAuthCredential oauth)
{
    if (!m_services.refresh)
        throw MCPClientError::unauthorized();
    const bool hasRefreshToken = oauth.refreshToken && !oauth.refreshToken->isEmpty();
    if (!hasRefreshToken) {
        // The refresher fails at once without a refresh token, with the sign-in code's own error.
        const std::shared_ptr<SessionUse> use = useSession();
        auto refused = m_services.refresh(oauth, use->session());
        co_await refused;
        // A refresher that renews without a refresh token breaks its contract; nothing is sent on its word.
        throw MCPClientError::unauthorized();
    }

    std::optional<MCPOAuthCredential> renewed;
    std::exception_ptr failure;
    QString failureText;
    const QPointer<MCPClient> self(this);
    try {
        // The refresh talks on the client's session, which counts as a use of it like an exchange.
        const std::shared_ptr<SessionUse> use = useSession();
        auto renewal = m_services.refresh(oauth, use->session());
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

    MCPStoredCredential updated = m_credential ? *m_credential : MCPStoredCredential{};
    updated.oauth = *renewed;
    qCInfo(lcConnections, "refresh ok %s", qUtf8Printable(m_provider.name));
    m_credential = updated;
    if (m_services.save)
        m_services.save(updated.keychainValue(), m_credentialAccount);
    co_return *renewed;
}

} // namespace tessary
