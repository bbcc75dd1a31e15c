#pragma once

#include "Tessary/config/ProviderAccountConfiguration.h"
#include "Tessary/mcp/JSONValue.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <utility>

class QNetworkAccessManager;

namespace tessary {

class SiteDomain;
struct HTTPResponse;

// The plain HTTP calls of a managed provider's account outside MCP: e-mail and password sign-in, the e-mail
// check, sign-up, the password-reset request and the MCP key request. Every call is a JSON POST over https to
// an address of the account settings; replies are read tolerantly under the configured key names. Main thread
// only: calls interleave only while a request is in flight.
//
// Failures: ProviderAuthenticationError, a URLError when no HTTP answer came, or the JSONDecodeError of a reply
// that must be JSON and is not.
class ProviderAccountAPIClient final : public QObject {
    Q_OBJECT

public:
    struct StatusReply {
        int statusCode = 0;
        JSONValue value;
        bool operator==(const StatusReply &) const = default;
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // The fixed paths on the sign-in endpoint's host.
    static constexpr char kCheckEmailPath[] = "/api/check-email";
    static constexpr char kSignUpPath[] = "/signup";
    static constexpr char kGraphQLPath[] = "/graphql";
    static constexpr char kPasswordResetQuery[] =
        "mutation RequestPasswordReset($input: RequestPasswordResetInput!) { requestPasswordReset(input: $input) "
        "{ success message } }";

    // `session` (see makeSession) stays the caller's; `siteDomain` moves site addresses to the domain in use.
    explicit ProviderAccountAPIClient(QNetworkAccessManager *session, SiteDomain &siteDomain,
                                      QObject *parent = nullptr);

    // A private session: no cookies or cache shared with anything else, redirects followed by our own code.
    [[nodiscard]] static QNetworkAccessManager *makeSession(QObject *parent = nullptr);

    // The account token of an e-mail and password sign-in.
    [[nodiscard]] QCoro::Task<QString> passwordLogin(QString email, QString password,
                                                     PasswordLoginConfiguration configuration);
    // Whether an account exists for the e-mail.
    [[nodiscard]] QCoro::Task<bool> checkEmail(QString email, PasswordLoginConfiguration configuration);
    // Creates an account and returns its account token.
    [[nodiscard]] QCoro::Task<QString> signUp(QString email, QString password, PasswordLoginConfiguration configuration);
    // Asks for a password-reset e-mail; returns the confirmation text to show.
    [[nodiscard]] QCoro::Task<QString> requestPasswordReset(QString email, PasswordLoginConfiguration configuration);
    // Trades an account token for a new MCP key.
    [[nodiscard]] QCoro::Task<QString> provisionAPIKey(QString accountToken, APIKeyProvisioningConfiguration configuration);

    // Posts `body` and returns the status with the reply (a reply that is not JSON reads as an empty object),
    // whatever the status.
    [[nodiscard]] QCoro::Task<StatusReply> postJSONWithStatus(QUrl url, JSONValue body);
    // Posts `body` with the extra headers (replacing standard ones of the same name); a status outside 200-299
    // throws `transport`, a reply that is not JSON the decoding error.
    [[nodiscard]] QCoro::Task<JSONValue> postJSON(QUrl url, JSONValue body, Headers extraHeaders = {});

private:
    [[nodiscard]] QCoro::Task<HTTPResponse> exchange(QUrl url, JSONValue body, Headers extraHeaders);

    QNetworkAccessManager *m_session;
    SiteDomain &m_siteDomain;
};

// The e-mail as every call sends it: white space and line breaks trimmed from both ends, then lower case.
[[nodiscard]] QString normalizedEmail(const QString &email);

// The name sent with a sign-up: up to three words of the e-mail's local part ("john.smith42@..." gives
// "John Smith"), else the local part, else the e-mail as given.
[[nodiscard]] QString displayNameFromEmail(const QString &email);

// `https://<host of endpoint><path>`: the site paths of the account live on the sign-in endpoint's host,
// whatever its port, path or query. Throws ProviderAuthenticationError::invalidConfiguration for an endpoint
// that is not https or has no host.
[[nodiscard]] QUrl accountSiteURL(const QUrl &endpoint, const QString &path);

// The confirmation of a password-reset reply, or ProviderAuthenticationError::provider with the reason.
[[nodiscard]] QString passwordResetMessage(const JSONValue &reply);

// The percent-encoded value of the token cookie: every byte but ASCII letters and digits encoded.
[[nodiscard]] QByteArray cookieEncodedToken(const QString &token);

// The value at the end of a path of member names (exact case), or none; an empty path gives the reply itself.
[[nodiscard]] const JSONValue *valueAtPath(const JSONValue &reply, const QStringList &path);

} // namespace tessary
