/*
 * Sends the account calls as JSON POSTs in coroutines and turns each reply into a token, a yes or
 * no, a message or an exception. All requests pass through exchange, which moves the address to
 * the current site domain and sets the common headers. postJSON adds a strict reading, where a bad
 * status or bad JSON throws; postJSONWithStatus leaves the status to checkEmail and signUp, which
 * look for a reason in error replies too. Sign-in and the key request post to their configured
 * endpoints, while the other calls derive their address from the sign-in endpoint through
 * accountSiteURL.
 */
#include "Tessary/auth/ProviderAccountAPIClient.h"

#include "Tessary/auth/CredentialHeaders.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/ProviderReplySearch.h"
#include "Tessary/config/CustomHeaderRule.h"
#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/HTTPExchange.h"
#include "Tessary/mcp/MCPWireConstants.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/PlatformConstants.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace tessary {

namespace {

using Case = ProviderAuthenticationError::Case;

// Each request may take 60 s in all; the session gives up after 30 s without data.
constexpr HTTPExchangeLimits kAccountLimits{std::chrono::seconds(30), std::chrono::seconds(60)};

// This sentence and the next are thrown as they stand, without a lookup in the language tables.
constexpr char kInvalidLogin[] = "Invalid email or password.";
constexpr char kMissingKey[] = "The provider did not return an access key for the service.";
// These three go through the application's language tables.
constexpr char kInvalidEmail[] = "Please enter a valid email address.";
constexpr char kResetSent[] = "If an account uses this email, a link to set a new password is on its way.";
constexpr char kResetFailed[] = "The reset link could not be sent. Try again.";

// Runs before a request body is built, so a password or token is not sent for an endpoint
// configured with another scheme. An endpoint without a scheme fails as well.
void requireHTTPS(const QUrl &endpoint)
{
    if (endpoint.scheme().toLower() != QLatin1String("https"))
        throw ProviderAuthenticationError(Case::invalidConfiguration);
}

// A value turned into text for a message shown to the person: a string as it is, a number in the locale's
// display form, a boolean as "true" or "false"; other values give none.
std::optional<QString> messageText(const JSONValue &value)
{
    if (value.isString() || value.isNumber() || value.isBool())
        return value.stringValue();
    return std::nullopt;
}

} // namespace

// Session and site domain are borrowed, not owned: both must outlive the client and its requests
// in flight.
ProviderAccountAPIClient::ProviderAccountAPIClient(QNetworkAccessManager *session, SiteDomain &siteDomain,
                                                   QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_siteDomain(siteDomain)
{
}

QNetworkAccessManager *ProviderAccountAPIClient::makeSession(QObject *parent)
{
    auto *session = new QNetworkAccessManager(parent);
    // A null jar also keeps Qt from creating its default one. Cookies set by a reply are dropped,
    // and a Cookie header goes out just when a call adds it itself.
    session->setCookieJar(nullptr);
    session->setCache(nullptr);
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return session;
}

// The arguments are taken by value so that they live in the coroutine's frame; references could
// dangle once the call suspends and the caller's temporaries are gone.
QCoro::Task<HTTPResponse> ProviderAccountAPIClient::exchange(QUrl url, JSONValue body, Headers extraHeaders)
{
    QNetworkRequest request(m_siteDomain.rewrite(url));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", mcp::kUserAgent);
    for (const auto &[name, value] : extraHeaders)
        request.setRawHeader(name, value);
    // Repeated on the request because the constructor accepts any session, which may have a
    // different redirect policy from the one makeSession sets.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    HTTPResponse response = co_await performHTTPExchange(m_session, request, body.serialized(), kAccountLimits);
    // A number below 100 is no HTTP status, and a body over the size limit is not fit to parse.
    // Every other status, 4xx and 5xx included, is returned for the caller to judge.
    if (response.statusCode < 100 || response.bodyTooLarge)
        throw ProviderAuthenticationError(Case::invalidResponse);
    co_return response;
}

QCoro::Task<ProviderAccountAPIClient::StatusReply> ProviderAccountAPIClient::postJSONWithStatus(QUrl url, JSONValue body)
{
    const HTTPResponse response = co_await exchange(std::move(url), std::move(body), {});
    // The status survives an unreadable body: a 502 with an HTML page becomes 502 with an empty
    // object, which signUp reports as transport(502).
    co_return StatusReply{response.statusCode,
                          JSONValue::tryParse(response.body).value_or(JSONValue(JSONValue::Object{}))};
}

QCoro::Task<JSONValue> ProviderAccountAPIClient::postJSON(QUrl url, JSONValue body, Headers extraHeaders)
{
    const HTTPResponse response = co_await exchange(std::move(url), std::move(body), std::move(extraHeaders));
    // The status is checked before parsing, so an HTML error page with status 500 is reported as
    // transport(500) and not as a decoding error.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw ProviderAuthenticationError::transport(response.statusCode);
    co_return JSONValue::parse(response.body);
}

QCoro::Task<QString> ProviderAccountAPIClient::passwordLogin(QString email, QString password,
                                                             PasswordLoginConfiguration configuration)
{
    requireHTTPS(configuration.endpoint.url);
    JSONValue::Object body;
    // The additional fields go in first, so that an entry with the same name as the e-mail or
    // password field is overwritten by what the person typed.
    if (const auto *additional = configuration.additionalFields.asObject())
        body = *additional;
    body.insert_or_assign(configuration.emailField, JSONValue(normalizedEmail(email)));
    body.insert_or_assign(configuration.passwordField, JSONValue(password));
    const JSONValue reply = co_await postJSON(configuration.endpoint.url, JSONValue(std::move(body)));
    // An empty token counts as none. A 2xx reply can still be a refusal, so its own error text is
    // looked for before the fixed sentence is used.
    if (const auto token = findCredential(reply, configuration.credentialKeys); token && !token->isEmpty())
        co_return *token;
    throw ProviderAuthenticationError::provider(
        findErrorMessage(reply, configuration.errorKeys).value_or(QString::fromLatin1(kInvalidLogin)));
}

QCoro::Task<bool> ProviderAccountAPIClient::checkEmail(QString email, PasswordLoginConfiguration configuration)
{
    const QUrl url = accountSiteURL(configuration.endpoint.url, QString::fromLatin1(kCheckEmailPath));
    const JSONValue body = JSONValue::object({{QStringLiteral("email"), normalizedEmail(email)}});
    const StatusReply reply = co_await postJSONWithStatus(url, body);
    if (reply.statusCode >= 200 && reply.statusCode <= 299) {
        // Just a real boolean answers the question. A 2xx reply where "exists" is missing or of
        // another kind goes on to the error text below.
        if (const auto exists = reply.value[QStringLiteral("exists")].asBool())
            co_return *exists;
    }
    if (const auto *error = reply.value.find(QStringLiteral("error"))) {
        if (const auto text = messageText(*error))
            throw ProviderAuthenticationError::provider(*text);
    }
    throw ProviderAuthenticationError::provider(applicationText(QString::fromLatin1(kInvalidEmail)));
}

QCoro::Task<QString> ProviderAccountAPIClient::signUp(QString email, QString password,
                                                      PasswordLoginConfiguration configuration)
{
    const QUrl url = accountSiteURL(configuration.endpoint.url, QString::fromLatin1(kSignUpPath));
    // Normalized once, so that the display name and the address sent come from the same text.
    const QString normalized = normalizedEmail(email);
    const JSONValue body = JSONValue::object({
        {QStringLiteral("name"), displayNameFromEmail(normalized)},
        {QStringLiteral("email"), normalized},
        {QStringLiteral("password"), password},
        {QStringLiteral("password_confirmation"), password},
        {QStringLiteral("signup_host"), m_siteDomain.current()},
        {QStringLiteral("client"), QString::fromLatin1(platform::kSignUpClient)},
    });
    const StatusReply reply = co_await postJSONWithStatus(url, body);
    if (reply.statusCode >= 200 && reply.statusCode <= 299) {
        // "token" is accepted here besides the configured names; passwordLogin searches the
        // configured names alone.
        const QStringList keys = QStringList{QStringLiteral("token")} + configuration.credentialKeys;
        if (const auto token = findCredential(reply.value, keys); token && !token->isEmpty())
            co_return *token;
    }
    if (reply.value.isObject()) {
        // The "errors" list comes before the single "error". Elements that are not text, number or
        // boolean are skipped, so ["Email taken", {}, "Too short"] is shown as "Email taken Too
        // short".
        if (const auto *errors = reply.value[QStringLiteral("errors")].asArray()) {
            QStringList texts;
            for (const JSONValue &element : *errors) {
                if (const auto text = messageText(element))
                    texts.append(*text);
            }
            if (!texts.isEmpty())
                throw ProviderAuthenticationError::provider(texts.join(QLatin1Char(' ')));
        }
        if (const auto *error = reply.value.find(QStringLiteral("error"))) {
            if (const auto text = messageText(*error); text && !text->isEmpty())
                throw ProviderAuthenticationError::provider(*text);
        }
    }
    // Nothing readable was found in the reply, so the status is all that is left to report.
    throw ProviderAuthenticationError::transport(reply.statusCode);
}

QCoro::Task<QString> ProviderAccountAPIClient::requestPasswordReset(QString email,
                                                                    PasswordLoginConfiguration configuration)
{
    const QUrl url = accountSiteURL(configuration.endpoint.url, QString::fromLatin1(kGraphQLPath));
    const JSONValue body = JSONValue::object({
        {QStringLiteral("query"), QString::fromLatin1(kPasswordResetQuery)},
        {QStringLiteral("variables"),
         JSONValue::object({{QStringLiteral("input"), JSONValue::object({{QStringLiteral("email"), normalizedEmail(email)}})}})},
    });
    // GraphQL can report a failure inside a 2xx reply, so passing postJSON is not yet success;
    // passwordResetMessage decides that from the body.
    const JSONValue reply = co_await postJSON(url, body);
    co_return passwordResetMessage(reply);
}

QCoro::Task<QString> ProviderAccountAPIClient::provisionAPIKey(QString accountToken,
                                                               APIKeyProvisioningConfiguration configuration)
{
    requireHTTPS(configuration.endpoint.url);
    // Checked again at use: the header and cookie follow the custom-header rule whatever the configuration passed.
    if (customHeaderRefusal(configuration.authorizationHeader, configuration.authorizationPrefix)
        || (configuration.cookieName && !isHTTPToken(*configuration.cookieName)))
        throw ProviderAuthenticationError(Case::invalidConfiguration);
    const QByteArray headerName = configuration.authorizationHeader.toLatin1();
    // The token came from a server: one with a line break would write a header of its own.
    if (containsControlCharacters(accountToken))
        throw ProviderAuthenticationError(Case::invalidResponse);
    // Nothing is put between prefix and token, so a prefix such as "Bearer " must bring its own
    // space.
    Headers headers{{headerName, (configuration.authorizationPrefix + accountToken).toUtf8()}};
    if (configuration.cookieName) {
        // The same token goes into the cookie, but percent-encoded: a ";" in it would otherwise
        // end the cookie's value early.
        headers.append({"Cookie", configuration.cookieName->toUtf8() + '=' + cookieEncodedToken(accountToken)});
    }
    const JSONValue body = JSONValue::object({
        {QStringLiteral("query"), configuration.query},
        {QStringLiteral("variables"), configuration.variables},
    });
    const JSONValue reply = co_await postJSON(configuration.endpoint.url, body, headers);

    // The sources are tried in order: the key, the configured errors path, a top-level "errors",
    // then the fixed sentence. A usable key wins even when the reply lists errors as well.
    if (const JSONValue *found = valueAtPath(reply, configuration.rawKeyPath)) {
        // A key is a credential: numbers are read in plain text, never in a locale's form.
        if (const auto key = found->plainText(); key && !key->isEmpty())
            co_return *key;
    }
    if (const JSONValue *errors = valueAtPath(reply, configuration.errorsPath)) {
        const QStringList texts = collectStrings(*errors);
        if (!texts.isEmpty())
            throw ProviderAuthenticationError::provider(texts.join(QStringLiteral(", ")));
    }
    // Fallback for replies whose errors are not at the configured path; here just the first text
    // is shown, not the joined list.
    if (const JSONValue *errors = reply.find(QStringLiteral("errors"))) {
        const QStringList texts = collectStrings(*errors);
        if (!texts.isEmpty())
            throw ProviderAuthenticationError::provider(texts.first());
    }
    throw ProviderAuthenticationError::provider(QString::fromLatin1(kMissingKey));
}

QString normalizedEmail(const QString &email)
{
    // QString's toLower ignores the system's locale, so "I" becomes "i" under a Turkish locale too
    // and the address stays the same on every machine.
    return email.trimmed().toLower();
}

QString displayNameFromEmail(const QString &email)
{
    const QString trimmed = email.trimmed();
    // Empty parts are skipped, so "@example.com" has the local part "example.com", and a lone "@"
    // has none.
    const QStringList atPieces = trimmed.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    const QString localPart = atPieces.isEmpty() ? QString() : atPieces.first();
    static const QRegularExpression separators(QStringLiteral("[.\\-_+]"));
    QStringList words;
    for (const QString &piece : localPart.split(separators, Qt::SkipEmptyParts)) {
        QString letters;
        for (const QChar character : piece) {
            // Drops digits of any script, not just 0 to 9.
            if (!character.isNumber())
                letters.append(character);
        }
        // A piece made of digits alone leaves no word: "john.42" gives "John".
        if (letters.isEmpty())
            continue;
        words.append(letters.left(1).toUpper() + letters.mid(1).toLower());
        // Counts the words kept, not the pieces read: "mary.7.ann_lee-jones" gives "Mary Ann Lee",
        // as the "7" takes no place.
        if (words.size() == 3)
            break;
    }
    if (!words.isEmpty())
        return words.join(QLatin1Char(' '));
    // Reached when no word was left: "1234@..." gives "1234", and "@" gives the e-mail itself.
    return localPart.isEmpty() ? email : localPart;
}

QUrl accountSiteURL(const QUrl &endpoint, const QString &path)
{
    requireHTTPS(endpoint);
    if (endpoint.host().isEmpty())
        throw ProviderAuthenticationError(Case::invalidConfiguration);
    // Built from nothing instead of editing a copy, so that user info, port, query and fragment of
    // the endpoint cannot slip into the site address.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(endpoint.host());
    url.setPath(path);
    // Catches a path without a leading "/", which QUrl holds invalid after a host.
    if (!url.isValid())
        throw ProviderAuthenticationError(Case::invalidConfiguration);
    return url;
}

QString passwordResetMessage(const JSONValue &reply)
{
    const JSONValue &result = reply[QStringLiteral("data")][QStringLiteral("requestPasswordReset")];
    if (result.isObject()) {
        std::optional<QString> message;
        const JSONValue &member = result[QStringLiteral("message")];
        // A blank string counts as no message, so the person sees the fixed sentence instead of an
        // empty one. Values of other kinds go through messageText.
        if (const auto text = member.asString()) {
            if (!text->trimmed().isEmpty())
                message = *text;
        } else {
            message = messageText(member);
        }
        // Just a boolean true is success; a missing "success" is an empty optional and does not
        // compare equal. With true and a blank message, the translated kResetSent is returned.
        if (result[QStringLiteral("success")].asBool() == std::optional<bool>(true))
            return message.value_or(applicationText(QString::fromLatin1(kResetSent)));
        // A refusal with a message ends here; one without goes on to the first entry of "errors".
        if (message)
            throw ProviderAuthenticationError::provider(*message);
    }
    const JSONValue &first = reply[QStringLiteral("errors")].at(0);
    if (first.isObject()) {
        if (const auto text = messageText(first[QStringLiteral("message")]))
            throw ProviderAuthenticationError::provider(*text);
    }
    throw ProviderAuthenticationError::provider(applicationText(QString::fromLatin1(kResetFailed)));
}

// Works on the UTF-8 bytes, so one character can become several escapes: "a-b=" gives "a%2Db%3D",
// and "é" gives "%C3%A9".
QByteArray cookieEncodedToken(const QString &token)
{
    // toPercentEncoding keeps the unreserved marks "-._~" unless told to encode them too.
    return token.toUtf8().toPercentEncoding(QByteArray(), QByteArrayLiteral("-._~"));
}

// The result points into `reply` and is no copy, so it must not be used after `reply` is gone.
const JSONValue *valueAtPath(const JSONValue &reply, const QStringList &path)
{
    const JSONValue *current = &reply;
    for (const QString &name : path) {
        current = current->find(name);
        if (!current)
            return nullptr;
    }
    return current;
}

} // namespace tessary
