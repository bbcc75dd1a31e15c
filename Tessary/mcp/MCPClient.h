#pragma once

#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/MCPProvider.h"
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/MCPTool.h"
#include "Tessary/mcp/RPCErrorPayload.h"
#include "Tessary/mcp/MCPCredentialServices.h"
#include "Tessary/platform/async/SharedTask.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessary {

class Clock;
class OAuthRenewals;
class SiteDomain;
class Sleeper;

// The client of one MCP server: one per connected provider, made anew for every connection. It opens the
// session (`initializeSession`), calls tools (`callTool`) and keeps the credential fresh. Operations run on the
// main thread and interleave only where they wait, so several requests of one client may be in flight at once.
// Deleting the client aborts its exchanges: its running operations then end with CancellationError.
class MCPClient final : public QObject {
    Q_OBJECT

public:
    // Makes a new HTTP session; the client takes ownership.
    using SessionFactory = std::function<QNetworkAccessManager *()>;

    // One outgoing JSON-RPC message; a notification has no id. An answer to a request of the server's own carries
    // the server's id (`answers`, a number or a text) with a result or an error, and no method.
    struct RPCRequest {
        QString jsonrpc = QStringLiteral("2.0");
        std::optional<qint64> id;
        QString method;
        std::optional<JSONValue> params;
        std::optional<JSONValue> answers;
        std::optional<JSONValue> result;
        std::optional<JSONValue> error;

        [[nodiscard]] JSONValue toJSON() const;
        bool operator==(const RPCRequest &) const = default;
    };

    // One incoming JSON-RPC reply.
    struct RPCEnvelope {
        std::optional<JSONValue> result;
        std::optional<RPCErrorPayload> error;
        // The id of the request it answers, as written (none when absent or null).
        std::optional<JSONValue> id;

        // Throws the reading failure: not JSON, not an object, or an error object that does not read.
        [[nodiscard]] static RPCEnvelope read(QByteArrayView bytes);
        bool operator==(const RPCEnvelope &) const = default;
    };

    MCPClient(MCPProvider provider, std::optional<MCPStoredCredential> credential,
              MCPCredentialServices services = standardMCPCredentialServices(),
              std::optional<QString> credentialAccount = std::nullopt, SessionFactory makeSession = {},
              QObject *parent = nullptr);
    ~MCPClient() override;

    // A session as every client makes by default: nothing written to disk, 180 s idle and 900 s per request,
    // no cache, redirects left to the client.
    [[nodiscard]] static QNetworkAccessManager *makeMCPSession();

    // Opens the session and lists every tool of the server. Cancelling `cancellation` ends it at once with
    // CancellationError, its exchange aborted.
    QCoro::Task<MCPServerInfo> initializeSession(CancellationToken cancellation = {});
    // Calls a tool. `shared` marks a read whose answer may be shared with identical calls made while it runs
    // and for 3 s after. Cancelling `cancellation` aborts the exchange at once and ends the call with
    // CancellationError; a shared call runs on for the others who wait for it, only this caller stops waiting.
    QCoro::Task<MCPCallResult> callTool(QString name, JSONValue::Object arguments,
                                        std::optional<double> timeout = std::nullopt,
                                        bool retryOnLostConnection = false, bool shared = false,
                                        CancellationToken cancellation = {});
    // What a server says of a call under way (notifications/progress): how far it is, of how much, in its words.
    // A notice with `refusedRequest` tells instead that the server asked the program back for something it does not
    // offer (the request's method, "roots/list" for one), and was answered at once that it is not supported.
    struct Progress {
        double progress = 0;
        std::optional<double> total;
        std::optional<QString> message;
        std::optional<QString> refusedRequest;
        bool operator==(const Progress &) const = default;

        // The line for a notice while the call runs: "Working… 3 of 10", or the server's own words with the amount
        // after them ("Rendering frames (3 of 10)").
        [[nodiscard]] QString text() const;
    };
    // A number in its shortest plain form ("2.5", "1234567", "-3"), as progress amounts are written.
    [[nodiscard]] static QString numberText(double value);
    using ProgressHandler = std::function<void(const Progress &)>;
    // Calls a tool as callTool does (never shared), asking the server for progress notices with a progress token of
    // its own in the call's "_meta"; each notice for it reaches `progress` as it arrives on the reply's stream, as
    // long as it keeps the progress moving forward and within its total (above 0): one that goes back from the last
    // passed on, or past its own total, is left out.
    // Cancelling `cancellation` ends the call and tells the server (notifications/cancelled).
    // Returns once every notice this client sends without awaiting it (a cancellation, an answer to the server's own
    // request) has gone out or failed: what a quit waits for after stopping its calls.
    QCoro::Task<> unawaitedSendsSettled();
    QCoro::Task<MCPCallResult> callToolReportingProgress(QString name, JSONValue::Object arguments,
                                                         std::optional<double> timeout, ProgressHandler progress,
                                                         CancellationToken cancellation = {});
    // One JSON-RPC request: its result, or MCPClientError / the reading failure of the reply, or CancellationError.
    // A request cancelled while under way is also cancelled at the server (notifications/cancelled with its id).
    // A server that no longer knows the session the request carried (HTTP 404, or a 400 that says so) gets one new
    // handshake, shared by every request that met the end, and the request is sent once more; a second such refusal
    // is its failure (MCPClientError::sessionEndedAgain, announced by sessionLost).
    QCoro::Task<JSONValue> request(QString method, std::optional<JSONValue> params,
                                   std::optional<double> timeout = std::nullopt, bool retryOnLostConnection = false,
                                   CancellationToken cancellation = {});
    // Posts one message and hands back the bytes of the reply message ("{}" when there is none to read). An
    // event stream that ends before its result is picked up again (GET with Last-Event-ID) within the deadline.
    QCoro::Task<QByteArray> send(RPCRequest request, bool expectsReply, bool retryOnUnauthorized,
                                 std::optional<double> timeout, bool allowSiteFallback,
                                 CancellationToken cancellation = {});
    // One HTTP exchange on the current session, raced against `deadline` seconds. A reply cut short fails as a
    // lost connection, except an event stream, which comes back marked `cutShort`.
    QCoro::Task<HTTPResponse> exchange(QNetworkRequest request, QByteArray body, double deadline,
                                       HTTPExchangeOptions options);
    // The same with the message's method and tool for the log given, so a large body is not parsed to find them.
    QCoro::Task<HTTPResponse> exchange(QNetworkRequest request, QByteArray body, double deadline,
                                       HTTPExchangeOptions options, std::pair<QString, QString> logLabel);
    QCoro::Task<HTTPResponse> exchange(QNetworkRequest request, QByteArray body, double deadline);
    // Renews an OAuth token that expires within a minute (at once when `force`), in the client and the keychain.
    // One renewal runs per stored credential across every client sharing the services' OAuthRenewals (the
    // program's clients do; a client given none keeps its own): whoever needs
    // one while it runs waits for it, and a client whose credential another one renewed takes that one, so a
    // refresh token is never sent twice (servers that see one reused revoke the whole grant). A forced renewal
    // for a refused `refusedAccessToken` is not made when the token has changed meanwhile. Cancelling
    // `cancellation` ends the wait at once with CancellationError; the renewal runs on for the others.
    QCoro::Task<void> refreshCredential(bool force, std::optional<QString> refusedAccessToken = std::nullopt,
                                        CancellationToken cancellation = {});

    // Ends the session the server handed out at the server (DELETE with its id) and forgets it: a handshake this
    // client will not go on with, or a program that quits. Its failure changes nothing.
    QCoro::Task<void> endSession(CancellationToken cancellation);

    // Forgets every remembered shared answer and shared call under way, as a call that is not a read does; `cause`
    // names what made them stale in the log. For a server that says its data changed since they were read.
    void forgetSharedReads(const QString &cause);

    // Whether a call leaves the shared-read cache alone.
    [[nodiscard]] static bool isSharedRead(const QString &name, const JSONValue::Object &arguments);
    // The cache key of a shared call.
    [[nodiscard]] static QString sharedReadKey(const QString &name, const JSONValue::Object &arguments);

    [[nodiscard]] const MCPProvider &provider() const { return m_provider; }
    [[nodiscard]] const std::optional<MCPStoredCredential> &credential() const { return m_credential; }
    [[nodiscard]] const QString &credentialAccount() const { return m_credentialAccount; }
    [[nodiscard]] QNetworkAccessManager *session() const { return m_session; }
    [[nodiscard]] qint64 sessionGeneration() const { return m_sessionGeneration; }
    [[nodiscard]] qint64 requestID() const { return m_requestID; }
    [[nodiscard]] const std::optional<QString> &sessionID() const { return m_sessionID; }
    [[nodiscard]] const std::optional<QString> &protocolVersion() const { return m_protocolVersion; }
    [[nodiscard]] qint64 writeGeneration() const { return m_writeGeneration; }
    [[nodiscard]] std::optional<URLFailure> lastConnectionFailure() const { return m_lastConnectionFailure; }

    // Seams: the site domains, the clock and the sleeper (the program's own ones unless set). A client may outlive
    // the site domains it was given (a connection attempt still running when its program part is torn down): from
    // then on its operations end with CancellationError instead of reaching them.
    void setSiteDomain(SiteDomain *siteDomain);
    void setClock(Clock *clock);
    void setSleeper(Sleeper *sleeper);
    // Where the timeout report probes the site domains (the program's shared session unless set).
    void setProbeSession(QNetworkAccessManager *session);

signals:
    // A new session replaced one the server had ended, with the tools it lists now.
    void sessionRenewed(const tessary::MCPServerInfo &info);
    // The server did not know the new session either: only a new connection helps. With the failure's message.
    void sessionLost(const QString &message);

private:
    // Opens the sessions: initializeSession, and the renewal of a session the server ended.
    friend class MCPHandshake;

    struct SharedRead {
        QDateTime at;
        MCPCallResult result;
    };

    // Where an event stream that ended early is picked up.
    struct StreamPosition {
        std::optional<QByteArray> lastEventID;
        std::optional<qint64> retryMilliseconds;
    };

    // Something running on a session (an exchange, a token refresh, a timeout probe): while one lives, a retired
    // session is kept. Ends with its last holder; harmless once the client is gone.
    class SessionUse {
    public:
        explicit SessionUse(MCPClient &client);
        ~SessionUse();
        SessionUse(const SessionUse &) = delete;
        SessionUse &operator=(const SessionUse &) = delete;
        [[nodiscard]] QNetworkAccessManager *session() const { return m_session.data(); }

    private:
        QPointer<MCPClient> m_client;
        QPointer<QNetworkAccessManager> m_session;
        QNetworkAccessManager *m_counted;
    };

    // The one renewal of `oauth` that refreshCredential shares: the refresh grant and the keychain write.
    QCoro::Task<MCPOAuthCredential> renewCredential(MCPOAuthCredential oauth);
    // The bytes of a reply message as they came, with the id of the request they answer.
    struct Reply {
        QByteArray bytes;
        qint64 requestID = 0;
    };

    QCoro::Task<JSONValue> requestMessage(QString method, std::optional<JSONValue> params,
                                          std::optional<double> timeout, bool retryOnLostConnection,
                                          CancellationToken cancellation, bool renewsEndedSession);
    // The same request, handing back the bytes of the reply message as they came.
    QCoro::Task<Reply> requestBytes(QString method, std::optional<JSONValue> params,
                                         std::optional<double> timeout, bool retryOnLostConnection,
                                         CancellationToken cancellation, bool renewsEndedSession);
    // The result of a reply message to `method`, or its failure: unreadable, the server's error, no result, or, for
    // a request of the handshake (`ofHandshake`), a result under another id than the request's.
    [[nodiscard]] static JSONValue replyResult(const Reply &reply, const QString &method, bool ofHandshake = false);
    // The result of a tools/call reply, with the order its structured content was written in.
    [[nodiscard]] static MCPCallResult callResultOf(const Reply &reply);
    // Sends a request, once more after a lost connection when allowed.
    QCoro::Task<QByteArray> sendRequest(RPCRequest message, std::optional<double> timeout, bool retryOnLostConnection,
                                        CancellationToken cancellation);
    // Opens a new session in place of `ended`, or joins the renewal already under way; nothing when another request
    // renewed it meanwhile.
    QCoro::Task<void> renewSession(QString ended, CancellationToken cancellation);
    // Hands the progress notices among a stream's own messages to the calls that asked for them, and answers the
    // server's own requests at once: ping with an empty result, anything else as not supported (-32601), told to the
    // call whose stream carried it (by its progress token, when it has one).
    void takeServerMessages(const std::vector<QByteArray> &messages, const std::optional<QString> &streamToken = {});
    // Posts the answer to a request of the server's own, without waiting.
    void answerServerRequest(JSONValue requestID, std::optional<JSONValue> result, std::optional<JSONValue> error);
    // Tells the server that the request `requestID` was cancelled (notifications/cancelled), without waiting.
    void notifyCancelled(qint64 requestID);
    // Sends a notice or an answer without waiting for it: its failure is ignored (the peer's own limit ends its wait).
    void sendUnawaited(RPCRequest message);
    QCoro::Task<MCPCallResult> callToolUnshared(QString name, JSONValue::Object arguments,
                                                std::optional<double> timeout, bool retryOnLostConnection,
                                                CancellationToken cancellation);
    QCoro::Task<MCPCallResult> runSharedRead(QString key, qint64 generation, QString name, JSONValue::Object arguments,
                                             double timeout);
    // `allowStepUp`: a refusal for lack of scopes may be answered by one new sign-in asking for them.
    QCoro::Task<QByteArray> sendAttempt(RPCRequest request, bool expectsReply, bool retryOnUnauthorized,
                                        std::optional<double> timeout, bool allowSiteFallback,
                                        CancellationToken cancellation, bool allowStepUp);
    // Signs in again for `scopes` (and the scopes already granted), in the client and the keychain.
    QCoro::Task<void> stepUpAuthorization(QStringList scopes, CancellationToken cancellation);
    QCoro::Task<QByteArray> resumeEventStream(QUrl url, std::optional<double> timeout, double deadline,
                                              std::chrono::steady_clock::time_point started, qint64 generation,
                                              StreamPosition position, CancellationToken cancellation);
    // `credentialSent`, when given, says whether the request carries a credential.
    [[nodiscard]] QNetworkRequest makeRequest(const QUrl &url, std::optional<double> timeout, bool carriesMessage,
                                              bool *credentialSent = nullptr) const;
    // Keeps the reply's session id; throws invalidResponse for one that may not go back as a header.
    void takeSessionID(const HTTPResponse &response);
    // Records a connection failure of an exchange made on session `generation` and replaces that session once.
    void noteConnectionFailure(URLFailure failure, qint64 generation);
    [[nodiscard]] std::shared_ptr<SessionUse> useSession();
    void endSessionUse(QNetworkAccessManager *counted, const QPointer<QNetworkAccessManager> &session);
    void retireSession();
    // The site domains in use; throws CancellationError once the ones the client was given are gone.
    [[nodiscard]] SiteDomain &siteDomain() const;
    [[nodiscard]] Clock &clock() const;
    [[nodiscard]] Sleeper &sleeper() const;

    const MCPProvider m_provider;
    std::optional<MCPStoredCredential> m_credential;
    const MCPCredentialServices m_services;
    const QString m_credentialAccount;
    const SessionFactory m_makeSession;
    // Where renewals of the stored credential are shared: the services' when given, else the client's own.
    const std::shared_ptr<OAuthRenewals> m_renewals;
    QPointer<QNetworkAccessManager> m_session;
    qint64 m_sessionGeneration = 0;
    qint64 m_requestID = 0;
    std::optional<QString> m_sessionID;
    std::optional<QString> m_protocolVersion;
    QHash<QString, SharedRead> m_sharedReads;
    QHash<QString, SharedTask<MCPCallResult>> m_sharedInFlight;
    qint64 m_writeGeneration = 0;
    std::optional<URLFailure> m_lastConnectionFailure;
    // Requests of which at least one attempt was posted: a cancelled one is announced to the server.
    QSet<qint64> m_postedRequestIDs;
    // The unawaited sends under way, and the waits for them to settle.
    int m_unawaitedSends = 0;
    std::vector<std::function<void()>> m_settledWaiters;
    // The handshake that replaces an ended session, while it runs.
    SharedTask<MCPServerInfo> m_sessionRenewal;
    // The calls waiting for progress notices, by their progress token.
    QHash<QString, ProgressHandler> m_progressHandlers;
    qint64 m_progressTokens = 0;

    QPointer<SiteDomain> m_siteDomain;
    bool m_ownSiteDomain = false;
    Clock *m_clock = nullptr;
    Sleeper *m_sleeper = nullptr;
    QPointer<QNetworkAccessManager> m_probeSession;
    // Uses still running per session, so that a retired session lives until they end.
    QHash<QNetworkAccessManager *, int> m_sessionUses;
    // Sessions replaced while something still ran on them; deleted when the last of those ends.
    QSet<QNetworkAccessManager *> m_retiredSessions;
};

} // namespace tessary
