// Managed-account sign-in against the stand-in: the browser sign-in with a browser that follows the sign-in
// page's redirects, e-mail and password sign-in, sign-up, the e-mail check, the password reset, and an MCP key
// that the stand-in's endpoint then accepts. The site paths (e-mail check, sign-up, reset) drop the port, so
// their cases run in the network namespace where the site names answer on 443.
#include "Tessary/auth/BrowserAuthenticationCoordinator.h"
#include "Tessary/auth/ProviderAccountAPIClient.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/NetworkAwait.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/auth/signin/service/SignInStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <memory>

namespace tessary {
namespace {

using test::QAService;
using Case = ProviderAuthenticationError::Case;

constexpr char kSeededEmail[] = "person@example.com";
constexpr char kSeededPassword[] = "correct horse 1";

class AccountService : public ::testing::Test {
protected:
    explicit AccountService(const QString &stateDir = QAService::fixtureStateDir())
        : qa(stateDir)
    {
    }

    void SetUp() override
    {
        // Test builds trust the stand-in's CA; the program's own builds never do this.
        QSslConfiguration::setDefaultConfiguration(qa.sslConfigurationTrustingTestCa());
        // The reset comes before the log is read, so whatever has been logged by then counts as
        // old and does not show up in the request counts of the test.
        qa.reset();
        const auto entries = qa.log();
        // An empty log has no last entry, so counting starts at 0.
        since = entries.isEmpty() ? 0 : entries.last().sequence;
    }

    [[nodiscard]] virtual QUrl base() const { return qa.httpsBase(); }

    // The requests recorded at `path` (query aside) since the test began.
    QList<test::QAServiceLogEntry> requestsTo(const QString &path) const
    {
        QList<test::QAServiceLogEntry> found;
        for (const auto &entry : qa.log(since)) {
            // The log keeps the path with its query: "/native/authorize?state=x" has to be cut at
            // the '?' before it can equal "/native/authorize".
            if (entry.path.section(QLatin1Char('?'), 0, 0) == path)
                found.append(entry);
        }
        return found;
    }

    // The one request recorded at `path` since the test began.
    test::QAServiceLogEntry onlyRequestTo(const QString &path) const
    {
        // With more than one match the test fails but goes on with the latest entry. With none it
        // gets an empty entry, because last() on an empty list is not allowed and ASSERT cannot be
        // used in a function that returns a value.
        const auto entries = requestsTo(path);
        EXPECT_EQ(entries.size(), 1) << path.toStdString();
        return entries.isEmpty() ? test::QAServiceLogEntry() : entries.last();
    }

    static JSONValue bodyOf(const test::QAServiceLogEntry &entry) { return JSONValue::parse(entry.body); }

    // Returns the whole error, so a test can look at its message or its case. Exceptions of
    // another type pass through, and that is why the JSONDecodeError further down is checked with
    // EXPECT_THROW.
    template<typename T>
    static ProviderAuthenticationError failureOf(QCoro::Task<T> &&task)
    {
        try {
            (void)test::run(std::move(task));
            ADD_FAILURE() << "the call succeeded";
        } catch (const ProviderAuthenticationError &error) {
            return error;
        }
        return ProviderAuthenticationError(Case::transport);
    }

    // Each call sends a request of its own to /api/login, which matters to tests that count them.
    // Signing in again within a test gives the same token; the comparisons with browser sign-ins
    // rest on that.
    QString signInWithPassword()
    {
        return test::run(api.passwordLogin(QString::fromLatin1(kSeededEmail), QString::fromLatin1(kSeededPassword),
                                           test::passwordLoginSettings(base())));
    }

    // The HTTP status of an MCP initialize at the stand-in's account endpoint with `key`.
    int mcpStatusWith(const QString &key)
    {
        // base() must not end in a slash, as the path is appended as plain text.
        QNetworkRequest request(QUrl(base().toString() + QStringLiteral("/account/mcp")));
        request.setRawHeader("Content-Type", "application/json");
        // Both types are named because an MCP server may answer a POST with plain JSON or with an
        // event stream.
        request.setRawHeader("Accept", "application/json, text/event-stream");
        request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
        const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)"
                                R"("2025-11-25","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
        // deleteLater() instead of delete, since the reply may still be in the middle of its own
        // signal handling. Holding it in a unique_ptr releases it also when the wait throws.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(network.post(request, body),
                                                                        [](QNetworkReply *r) { r->deleteLater(); });
        test::run(awaitReply(reply.get()));
        // Without an HTTP answer the attribute is missing and the result is 0, which equals
        // neither of the statuses that the tests expect.
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    // The order of the members is the order of construction: `session` needs `network`, `api`
    // needs `session` and `site`, and `coordinator` needs `browser`, `sleeper` and `site`.
    QAService qa;
    qint64 since = 0;
    MemoryDefaults defaults;
    SiteDomain site{defaults, SiteDomain::builtInDomains()};
    QNetworkAccessManager network;
    QNetworkAccessManager *session = ProviderAccountAPIClient::makeSession(&network);
    ProviderAccountAPIClient api{session, site};
    TestClock clock;
    // Driven by hand, and no test here advances the clock, so a sign-in ends through its callback
    // rather than through a timeout.
    TestSleeper sleeper{clock, TestSleeper::Mode::Manual};
    test::FollowingWebAuthSession browser;
    BrowserAuthenticationCoordinator coordinator{browser, sleeper, site};
};

TEST_F(AccountService, BrowserSignInExchangesTheCodeWithTheVerifier)
{
    const QString token = test::run(coordinator.authenticate(test::nativeOAuthSettings(base(), {}, true)));
    // The browser and the password sign-in lead to the same account, so the exchanged token has to
    // equal the one from the login request.
    EXPECT_EQ(token, signInWithPassword());

    ASSERT_EQ(browser.opened.size(), 1);
    const QUrlQuery opened(browser.opened.first());
    // The position counts, not just the presence: `client` has to be the first item of the query.
    EXPECT_EQ(opened.queryItems().first().first, QStringLiteral("client"));
    // The state travels as percent-encoded JSON and holds the callback address next to the nonce.
    const JSONValue state = JSONValue::parse(opened.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8());
    EXPECT_EQ(state[u"callback"], JSONValue("tessary-signin://auth/done"));

    const auto exchange = onlyRequestTo(QStringLiteral("/native/exchange"));
    const JSONValue body = bodyOf(exchange);
    // The exchange repeats only the nonce, not the whole state object that the page received.
    EXPECT_EQ(body[u"state"], state[u"nonce"]);
    // The verifier has 72 characters, within the 43 to 128 that PKCE allows. A missing one would
    // become an empty string with size 0 and fail here.
    EXPECT_EQ(body[u"code_verifier"].asString().value_or(QString()).size(), 72);
    EXPECT_EQ(exchange.header(QStringLiteral("User-Agent")), QStringLiteral("Vemaris/0.1.0"));
    EXPECT_EQ(exchange.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
}

TEST_F(AccountService, BrowserSignInReadsADirectCredential)
{
    const QString token = signInWithPassword();
    // The last argument of the settings turns the code exchange off, so the coordinator has to
    // find the credential in the callback itself. Both modes must give the token of the password
    // sign-in.
    for (const char *mode : {"mode=direct", "mode=fragment"}) {
        EXPECT_EQ(test::run(coordinator.authenticate(test::nativeOAuthSettings(base(), QString::fromLatin1(mode), false))),
                  token)
            << mode;
    }
}

TEST_F(AccountService, BrowserSignInFailures)
{
    // `query` is passed to the sign-in page to choose its behaviour, `exchange` says whether the
    // settings include a code exchange, and `message` is the exact text the user would see.
    struct Row {
        const char *query;
        bool exchange;
        QString message;
    };
    const QString unverified = QStringLiteral("The sign-in callback could not be verified.");
    // A state that is missing or wrong gives the same text with and without an exchange, and so
    // does a callback on a changed path. An error sent by the provider is shown in its own words,
    // with "Access%20was%20denied." decoded. A failed exchange shows the reply's text if it has
    // one and otherwise names the HTTP status.
    const Row rows[] = {
        {"mode=direct&stateEcho=missing", false, unverified},
        {"mode=direct&stateEcho=wrong", false, unverified},
        {"stateEcho=missing", true, unverified},
        {"stateEcho=wrong", true, unverified},
        {"extraPath=/", true, unverified},
        {"error=Access%20was%20denied.", true, QStringLiteral("Access was denied.")},
        {"error=No.", false, QStringLiteral("No.")},
        {"emptyCode=1", true,
         QStringLiteral("Sign-in finished, but the provider did not return a one-time authorization code.")},
        {"exchange=error", true, QStringLiteral("The code has expired.")},
        {"exchange=unknownError", true, QStringLiteral("Authorization exchange failed (HTTP 400).")},
        {"exchange=noToken", true,
         QStringLiteral("Sign-in finished, but the provider did not return an authorization token to Vemaris.")},
    };
    // All rows share one coordinator, so each failed sign-in has to leave it ready for the next.
    for (const Row &row : rows) {
        const auto settings = test::nativeOAuthSettings(base(), QString::fromLatin1(row.query), row.exchange);
        EXPECT_EQ(failureOf(coordinator.authenticate(settings)).message(), row.message) << row.query;
    }
    // An HTML reply is not a readable answer, whatever its status.
    EXPECT_THROW(test::run(coordinator.authenticate(test::nativeOAuthSettings(base(), QStringLiteral("exchange=html"), true))),
                 JSONDecodeError);
}

TEST_F(AccountService, PasswordSignInSendsTheNormalisedEmailAndThePasswordAsTyped)
{
    const QString token = test::run(api.passwordLogin(QStringLiteral("  Person@Example.COM\n"),
                                                      QString::fromLatin1(kSeededPassword),
                                                      test::passwordLoginSettings(base())));
    EXPECT_TRUE(token.startsWith(QStringLiteral("tok/")));
    const auto request = onlyRequestTo(QStringLiteral("/api/login"));
    // The whole body is compared, so an additional field would fail as well. `remember` is sent
    // although the caller passes only an address and a password.
    EXPECT_EQ(bodyOf(request), JSONValue::object({{"email", kSeededEmail}, {"password", kSeededPassword}, {"remember", true}}));
    EXPECT_EQ(request.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    EXPECT_EQ(request.header(QStringLiteral("User-Agent")), QStringLiteral("Vemaris/0.1.0"));
}

TEST_F(AccountService, PasswordSignInFailures)
{
    const auto settings = test::passwordLoginSettings(base());
    const auto failure = [&](const char *email, const char *password) {
        return failureOf(api.passwordLogin(QString::fromLatin1(email), QString::fromLatin1(password), settings)).message();
    };
    // The blank before the password has to reach the server. If the client trimmed it, the
    // password would be right and the sign-in would succeed.
    EXPECT_EQ(failure(kSeededEmail, " correct horse 1"), QStringLiteral("Incorrect email or password."));
    EXPECT_EQ(failure(kSeededEmail, "say-nothing"), QStringLiteral("Invalid email or password."));
    // A refusal with an error status is the status: error keys are read only from successful replies.
    EXPECT_EQ(failure("nobody@example.com", "x"), QStringLiteral("Authentication server returned HTTP 401."));

    auto plain = settings;
    // An http address is refused as a matter of configuration. An attempt to connect would have
    // ended in another case, because the error comes from the settings and not from the network.
    plain.endpoint = *ConfigurationURL::parse(QStringLiteral("http://127.0.0.1:1/api/login"));
    EXPECT_EQ(failureOf(api.passwordLogin(QString::fromLatin1(kSeededEmail), QStringLiteral("x"), plain)).errorCase(),
              Case::invalidConfiguration);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/login")).size(), 3);
}

TEST_F(AccountService, ProvisionedKeyIsAcceptedByTheMCPEndpoint)
{
    const QString token = signInWithPassword();
    const QString key = test::run(api.provisionAPIKey(token, test::provisioningSettings(base())));
    EXPECT_TRUE(key.startsWith(QStringLiteral("vmk_")));

    const auto request = onlyRequestTo(QStringLiteral("/graphql"));
    // The header carries the token as it is; the cookie percent-encodes everything but letters and digits.
    EXPECT_EQ(request.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + token);
    // The same token appears in two forms: raw in the Authorization header, encoded in the cookie.
    EXPECT_EQ(request.header(QStringLiteral("Cookie")),
              QStringLiteral("session=") + QString::fromLatin1(cookieEncodedToken(token)));
    // Makes sure that the two checks above mean something: only a token with such characters
    // differs between the forms, as '/' becomes %2F and '=' becomes %3D.
    EXPECT_TRUE(token.contains(QLatin1Char('/')) && token.endsWith(QStringLiteral("==")));
    EXPECT_EQ(bodyOf(request)[u"variables"], JSONValue::object({{"name", "Tessary on Linux"}}));

    EXPECT_EQ(mcpStatusWith(key), 200);
    // One more character turns the 200 into a 401, so the endpoint does check the key and the
    // first status was no accident.
    EXPECT_EQ(mcpStatusWith(key + QStringLiteral("x")), 401);
}

TEST_F(AccountService, ProvisioningReadsNumbersPlainlyAndExplainsAMissingKey)
{
    const QString token = signInWithPassword();
    const QString numeric = test::run(api.provisionAPIKey(token, test::provisioningSettings(base(), QStringLiteral("number"), false)));
    // A key sent as a JSON number has to come out as its seven digits. Formatting it as a
    // floating-point value with six significant digits would turn 1234567 into 1.23457e+06.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{7}$")).match(numeric).hasMatch()) << numeric.toStdString();
    // The pattern proves only the form; that the digits are also the right ones shows in the
    // endpoint accepting them.
    EXPECT_EQ(mcpStatusWith(numeric), 200);

    struct Row {
        const char *shape;
        QString message;
    };
    // Several messages are joined with a comma and a space, which explains the odd "reached.,
    // Delete". When the reply holds neither a key nor an error, the client uses a text of its own.
    const Row rows[] = {
        {"pathErrors", QStringLiteral("Key limit reached., Delete a key first.")},
        {"topErrors", QStringLiteral("Keys are disabled.")},
        {"nothing", QStringLiteral("The provider did not return an access key for the service.")},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(failureOf(api.provisionAPIKey(token, test::provisioningSettings(base(), QString::fromLatin1(row.shape)))).message(),
                  row.message)
            << row.shape;
    }
    EXPECT_EQ(failureOf(api.provisionAPIKey(QStringLiteral("tok/unknown"), test::provisioningSettings(base()))).message(),
              QStringLiteral("Authentication server returned HTTP 401."));
    // A token with a line break would write a header of its own: nothing is sent.
    const qint64 before = requestsTo(QStringLiteral("/graphql")).size();
    EXPECT_EQ(failureOf(api.provisionAPIKey(token + QStringLiteral("\r\nX-Evil: 1"), test::provisioningSettings(base()))).errorCase(),
              Case::invalidResponse);
    EXPECT_EQ(requestsTo(QStringLiteral("/graphql")).size(), before);
}

// The site paths on port 443 under the service's names (qaservice/scripts/in-netns.sh).
class AccountSiteNetns : public AccountService {
protected:
    // The base class opens its state folder in the constructor, before SetUp() can skip the test.
    // Outside the namespace it therefore gets the ordinary folder, only so that the object can be
    // built.
    AccountSiteNetns()
        : AccountService(QAService::networkNamespaceStateDir().isEmpty() ? QAService::fixtureStateDir()
                                                                         : QAService::networkNamespaceStateDir())
    {
    }

    void SetUp() override
    {
        // The skip leaves SetUp() here, so the base version does not run, and GoogleTest does not
        // start the test body either.
        if (QAService::networkNamespaceStateDir().isEmpty())
            GTEST_SKIP() << "runs inside the stand-in's network namespace only";
        AccountService::SetUp();
    }

    // No port is given, so requests go to 443, the default of https.
    [[nodiscard]] QUrl base() const override { return QUrl(QStringLiteral("https://vemaris.com")); }

    // A sign-in endpoint on the other site domain, with a port and a deep path: the site paths use its host
    // only, and the host moves to the domain in use.
    static PasswordLoginConfiguration deepEndpoint()
    {
        auto settings = test::passwordLoginSettings(QUrl(QStringLiteral("https://www.vemaris.eu:8443")));
        settings.endpoint = *ConfigurationURL::parse(QStringLiteral("https://www.vemaris.eu:8443/deep/sign/in?x=1"));
        return settings;
    }
};

TEST_F(AccountSiteNetns, CheckEmailPostsToTheSiteRoot)
{
    // True means that an account with this address exists; the unknown address further down gives
    // false without an error.
    EXPECT_TRUE(test::run(api.checkEmail(QStringLiteral(" PERSON@example.com "), deepEndpoint())));
    const auto request = onlyRequestTo(QStringLiteral("/api/check-email"));
    // The host in the log is the domain in use, although the endpoint in the settings names the
    // other one.
    EXPECT_EQ(request.host, QStringLiteral("vemaris.com"));
    EXPECT_EQ(request.scheme, QStringLiteral("https"));
    EXPECT_EQ(bodyOf(request), JSONValue::object({{"email", kSeededEmail}}));

    EXPECT_FALSE(test::run(api.checkEmail(QStringLiteral("new@example.com"), deepEndpoint())));
    // Refusals are thrown as errors and not returned as false, so a caller can tell "no account"
    // from "not checked".
    EXPECT_EQ(failureOf(api.checkEmail(QStringLiteral("no-at-sign"), deepEndpoint())).message(),
              QStringLiteral("That does not look like an e-mail address."));
    EXPECT_EQ(failureOf(api.checkEmail(QStringLiteral("crash@example.com"), deepEndpoint())).message(),
              QStringLiteral("Please enter a valid email address."));
}

TEST_F(AccountSiteNetns, SignUpCreatesAnAccountThatCanSignIn)
{
    // The reply's "token" is read even when the settings name no credential keys.
    auto settings = deepEndpoint();
    // Cleared so that the token below cannot have been found through a configured key.
    settings.credentialKeys.clear();
    const QString token = test::run(
        api.signUp(QStringLiteral(" Mary-Ann.Smith42@Example.com "), QStringLiteral(" secret 123 "), settings));
    const auto request = onlyRequestTo(QStringLiteral("/signup"));
    // The name is made from the part before the '@': "Mary-Ann.Smith42" loses its digits, and '-'
    // and '.' become spaces. The address is trimmed and put in lower case, but the name keeps its
    // capitals, so it has to be taken from the address as typed. The password keeps its outer
    // blanks and is sent twice.
    EXPECT_EQ(bodyOf(request), JSONValue::object({
                                   {"name", "Mary Ann Smith"},
                                   {"email", "mary-ann.smith42@example.com"},
                                   {"password", " secret 123 "},
                                   {"password_confirmation", " secret 123 "},
                                   {"signup_host", "vemaris.com"},
                                   {"client", "linux_app"},
                               }));
    // The token from the sign-up is used right away to get a key, which shows that it is a working
    // credential and not just a text in the reply.
    const QString key = test::run(api.provisionAPIKey(token, test::provisioningSettings(base())));
    EXPECT_EQ(mcpStatusWith(key), 200);

    EXPECT_EQ(failureOf(api.signUp(QStringLiteral("short@example.com"), QStringLiteral("1"), deepEndpoint())).message(),
              QStringLiteral("Password is too short. Use at least 8 characters."));
    EXPECT_EQ(failureOf(api.signUp(QString::fromLatin1(kSeededEmail), QStringLiteral("long enough"), deepEndpoint())).message(),
              QStringLiteral("This e-mail already has an account."));
    // A successful status without a token is still a failure, which is why the message can name
    // HTTP 200.
    EXPECT_EQ(failureOf(api.signUp(QStringLiteral("notoken@example.com"), QStringLiteral("long enough"), deepEndpoint())).message(),
              QStringLiteral("Authentication server returned HTTP 200."));
}

TEST_F(AccountSiteNetns, PasswordResetConfirmsOrExplains)
{
    // The confirmation is the text of the reply, and it shows the address in its normalised form.
    EXPECT_EQ(test::run(api.requestPasswordReset(QStringLiteral("Person@Example.com"), deepEndpoint())),
              QStringLiteral("A reset link went to person@example.com."));
    const auto request = onlyRequestTo(QStringLiteral("/graphql"));
    // The address sits one level deeper here, inside `input`, whereas the request for a key passes
    // its `name` directly.
    EXPECT_EQ(bodyOf(request)[u"variables"], JSONValue::object({{"input", JSONValue::object({{"email", kSeededEmail}})}}));
    EXPECT_EQ(bodyOf(request)[u"query"], JSONValue(ProviderAccountAPIClient::kPasswordResetQuery));

    // This is still a success and returns a string. The text leaves open whether an account exists
    // for the address.
    EXPECT_EQ(test::run(api.requestPasswordReset(QStringLiteral("nomessage@example.com"), deepEndpoint())),
              QStringLiteral("If an account uses this email, a link to set a new password is on its way."));
    // From here on the reset fails and throws instead of returning a text. The first two errors
    // have specific messages; the last has only the general one.
    EXPECT_EQ(failureOf(api.requestPasswordReset(QStringLiteral("refused@example.com"), deepEndpoint())).message(),
              QStringLiteral("Too many reset requests."));
    EXPECT_EQ(failureOf(api.requestPasswordReset(QStringLiteral("errors@example.com"), deepEndpoint())).message(),
              QStringLiteral("Reset is unavailable."));
    EXPECT_EQ(failureOf(api.requestPasswordReset(QStringLiteral("broken@example.com"), deepEndpoint())).message(),
              QStringLiteral("The reset link could not be sent. Try again."));
}

TEST_F(AccountSiteNetns, BrowserSignInOnTheOtherSiteDomainMovesToTheOneInUse)
{
    const auto settings = test::nativeOAuthSettings(QUrl(QStringLiteral("https://www.vemaris.eu")), {}, true);
    // Signing in through the other domain has to lead to the same account, so its token is
    // compared with that of a password sign-in on the domain in use.
    EXPECT_EQ(test::run(coordinator.authenticate(settings)), signInWithPassword());
    EXPECT_EQ(browser.opened.first().host(), QStringLiteral("vemaris.com"));
    // The page and the exchange have to move together: a code handed out on one host would
    // otherwise be redeemed on the other.
    EXPECT_EQ(onlyRequestTo(QStringLiteral("/native/exchange")).host, QStringLiteral("vemaris.com"));
}

} // namespace
} // namespace tessary
