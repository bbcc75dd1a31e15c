#pragma once

#include "Tessary/mcp/RPCErrorPayload.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <exception>
#include <optional>

namespace tessary {

// The one error of the MCP client. Every case has a fixed message, looked up in the application's own language
// tables; texts that come from a server are shown untranslated.
class MCPClientError : public std::exception {
public:
    // In this order.
    enum class Case { transport, rpc, connectionLost, invalidResponse, missingResult, unauthorized, invalidEndpoint };

    // What a server error body says: the one reader of that format.
    struct ServerError {
        // A machine-readable code in upper case (INSUFFICIENT_CREDITS).
        std::optional<QString> code;
        QString detail;
        // Credits the server says the operation needs.
        std::optional<double> required;
        // When a limit resets, exactly as the server wrote it.
        std::optional<QString> resetsAt;

        bool operator==(const ServerError &) const = default;

        // None only for a body that is empty after trimming.
        [[nodiscard]] static std::optional<ServerError> fromText(QStringView text);
    };

    // An HTTP failure status with the reply body; callers also use code 0 with a ready text.
    [[nodiscard]] static MCPClientError transport(qint64 statusCode, QString text);
    [[nodiscard]] static MCPClientError rpc(RPCErrorPayload payload);
    // The diagnostic is for logs, never shown.
    [[nodiscard]] static MCPClientError connectionLost(QString diagnostic);
    [[nodiscard]] static MCPClientError invalidResponse();
    // An `invalidResponse` whose body was beyond the 32 MiB an answer may have (it says so).
    [[nodiscard]] static MCPClientError answerTooLarge();
    // An `invalidResponse` that is no JSON-RPC message at all (not JSON, not an object): the opening request's
    // reader takes it for an address that is no MCP server.
    [[nodiscard]] static MCPClientError unreadableAnswer();
    [[nodiscard]] bool isUnreadableAnswer() const { return m_variant == Variant::unreadable; }
    // A `transport` refusal: the server answered with a redirection (its status) to `location`, which is not
    // followed (another host or port, or one redirection too many).
    [[nodiscard]] static MCPClientError redirected(qint64 statusCode, QString location);
    // An `invalidResponse` to the opening request: the server speaks only the protocol versions `serverVersions`
    // names (one, or several joined by ", "), none of which the client speaks.
    [[nodiscard]] static MCPClientError unsupportedProtocol(QString serverVersions);
    // An `rpc` error that answered the opening request: the server would not open a session. Said as such, with the
    // server's words.
    [[nodiscard]] static MCPClientError handshakeRefused(RPCErrorPayload payload);
    [[nodiscard]] static MCPClientError missingResult();
    [[nodiscard]] static MCPClientError unauthorized();
    // An `unauthorized` refusal (HTTP 403) of a credential that was accepted but lacks the access `what` names
    // (the scopes of the refusal, or empty for the service as a whole), where no new sign-in can help, or after
    // the new sign-in asked for them was refused again.
    [[nodiscard]] static MCPClientError noAccess(QString what, bool afterNewSignIn);
    [[nodiscard]] static MCPClientError invalidEndpoint();
    // A `transport` refusal of the opening request that says the address is no MCP server of the streamable HTTP
    // kind: a web page's "not found", a path that takes no POST, an answer that is not JSON-RPC (code 0).
    [[nodiscard]] static MCPClientError notMCPServer(qint64 statusCode);
    // A `transport` refusal (the server's status and body kept) of a request resent in a new session that the server
    // said it did not know either: the session cannot be kept, and only a new connection helps ("Connect again").
    [[nodiscard]] static MCPClientError sessionEndedAgain(qint64 statusCode, QString text);
    // Whether this is that refusal.
    [[nodiscard]] bool isSessionEndedAgain() const { return m_variant == Variant::sessionEnded; }
    // Whether a `transport` refusal of a request that carried a session says the server does not know that session:
    // a 404 (the protocol's answer), or a 400 whose body speaks of the session (a server that answers a stale session
    // id with "Bad Request: No valid session ID provided").
    [[nodiscard]] bool refusesSession() const;
    // A `connectionLost` whose secure (TLS) handshake failed: https to a plain-HTTP server, a refused certificate.
    [[nodiscard]] static MCPClientError secureConnectionFailed(QString diagnostic);
    // An `unauthorized` refusal (HTTP 401, or a 403 that names no scope) of a request that carried no credential:
    // the server asks for a sign-in, which is what it says (never that a key was refused: none was sent). With the
    // server's Bearer challenge (its WWW-Authenticate value) when it gave one, else empty.
    // `atOpening`: the refused request was the opening `initialize` (no session was open yet).
    [[nodiscard]] static MCPClientError signInAsked(qint64 statusCode, QString challenge, bool atOpening);
    [[nodiscard]] bool isSignInAsked() const { return m_variant == Variant::signInAsked; }
    [[nodiscard]] bool isSignInAskedAtOpening() const { return isSignInAsked() && m_atOpening; }
    // The Bearer challenge of a `signInAsked` refusal; none for every other error, and for one without a challenge.
    [[nodiscard]] std::optional<QString> signInChallenge() const;
    // The server answered that it cannot take the request now: a `connectionLost` for 503 (busy), a `transport` for
    // 429 (too many requests from this program), with the wait its Retry-After asks for, in seconds, when it gave one.
    [[nodiscard]] static MCPClientError serverBusy(std::optional<qint64> retryAfterSeconds);
    [[nodiscard]] static MCPClientError tooManyRequests(std::optional<qint64> retryAfterSeconds);
    // A `connectionLost` answered by a gateway in front of the server (502, 504, 520 to 530): it could not reach it.
    [[nodiscard]] static MCPClientError gatewayUnreachable(qint64 statusCode);
    // Whether a failure is an answer of the server or of its gateway (busy, too many requests, the server not
    // reached): the request is not sent again on its own.
    [[nodiscard]] bool isAnsweredRefusal() const
    {
        return m_variant == Variant::busy || m_variant == Variant::tooMany || m_variant == Variant::gateway;
    }
    [[nodiscard]] std::optional<qint64> retryAfterSeconds() const { return m_retryAfter; }

    [[nodiscard]] Case errorCase() const { return m_case; }
    // Whether a caught failure is the client's lost connection (anything else, this error's other cases included,
    // is not).
    [[nodiscard]] static bool isConnectionLost(const std::exception_ptr &error);
    // The status code of `transport`, 403 for a `noAccess` refusal, the status of `signInAsked`, `serverBusy`,
    // `tooManyRequests` and `gatewayUnreachable` (0 for the other cases).
    [[nodiscard]] qint64 statusCode() const { return m_statusCode; }
    // The body of `transport`, the diagnostic of `connectionLost`, what a `noAccess` refusal names, the challenge of
    // `signInAsked`, the server's versions of `unsupportedProtocol`; empty otherwise.
    [[nodiscard]] const QString &text() const { return m_text; }
    // The payload of `rpc`.
    [[nodiscard]] const std::optional<RPCErrorPayload> &payload() const { return m_payload; }

    // The message shown to the person.
    [[nodiscard]] QString message() const;
    // The message a caught failure shows: this error's message, any other error's own text.
    [[nodiscard]] static QString messageOf(const std::exception &error);
    [[nodiscard]] const char *what() const noexcept override;

    bool operator==(const MCPClientError &other) const
    {
        return m_case == other.m_case && m_statusCode == other.m_statusCode && m_text == other.m_text
            && m_payload == other.m_payload && m_afterNewSignIn == other.m_afterNewSignIn && m_variant == other.m_variant
            && m_retryAfter == other.m_retryAfter && m_atOpening == other.m_atOpening;
    }

    // Whether a body may be shown inside a message: not a web page or markup, no control characters.
    [[nodiscard]] static bool isShowableBody(QStringView text);

    // The readable text of a server's error body: its "detail", else "message", else "error" (with "_" as spaces,
    // each word capitalised), else the "message" of an "error" object (a JSON-RPC error reply); a body that is no JSON
    // document, trimmed; empty for a JSON object or list that names none of these (never shown as it is).
    [[nodiscard]] static QString bodyText(QStringView text);

private:
    MCPClientError(Case errorCase, qint64 statusCode, QString text, std::optional<RPCErrorPayload> payload);

    Case m_case;
    qint64 m_statusCode = 0;
    QString m_text;
    std::optional<RPCErrorPayload> m_payload;
    bool m_afterNewSignIn = false;
    // Which of the refusals with a message of their own an error is.
    enum class Variant {
        plain,
        notMCPServer,
        secureConnection,
        sessionEnded,
        tooLarge,
        unreadable,
        redirected,
        unsupportedProtocol,
        handshakeRefused,
        signInAsked,
        busy,
        tooMany,
        gateway
    };
    std::optional<qint64> m_retryAfter;
    bool m_atOpening = false;
    Variant m_variant = Variant::plain;
    QByteArray m_what;
};

} // namespace tessary
