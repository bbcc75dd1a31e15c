// The tolerant readers of account replies and the pure rules of the account client.
#include "Tessary/auth/ProviderAccountAPIClient.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/auth/ProviderReplySearch.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QNetworkAccessManager>

namespace tessary {
namespace {

using Case = ProviderAuthenticationError::Case;

// Turns a reply literal into the parsed value that the readers take. QByteArray copies up to the
// terminating zero, and the raw strings in the tables keep the JSON quotes unescaped.
JSONValue json(const char *text)
{
    return JSONValue::parse(QByteArray(text));
}

// Numbers in credentials must not follow the locale: a locale with digit grouping would turn 1234567 into
// "1.234.567".
class GroupingLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is the current default, so it has to be saved before the
        // next line replaces it.
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // The default locale belongs to the whole process. Without this step the tests that run
    // afterwards would format their numbers the German way.
    void TearDown() override { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

using CredentialSearch = GroupingLocale;

TEST_F(CredentialSearch, DirectMembersWinOverNestedOnesAndNumbersArePlain)
{
    struct Row {
        const char *reply;
        QStringList keys;
        // No value means that no credential was found. An empty string is a found value, as in the
        // row with "token":"".
        std::optional<QString> expected;
    };
    // The first row puts the nested "a" earlier in the text, yet "b" wins because an object's own
    // members are tried before its children. A null or an object is no credential itself: null
    // lets the search go on to "access_token", and an object is searched in turn, which finds
    // "inner". Numbers and true come back as their plain text.
    const Row rows[] = {
        {R"({"data":{"token":"a"},"token":"b"})", {"token"}, QStringLiteral("b")},
        {R"([{"x":1},{"token":true}])", {"token"}, QStringLiteral("true")},
        {R"({"Token":1234567})", {"token"}, QStringLiteral("1234567")},
        {R"({"token":0.5})", {"TOKEN"}, QStringLiteral("0.5")},
        {R"({"token":{"token":"inner"}})", {"token"}, QStringLiteral("inner")},
        {R"({"token":null,"a":[{"b":{"access_token":"deep"}}]})", {"token", "access_token"}, QStringLiteral("deep")},
        {R"({"token":""})", {"token"}, QString()},
        {R"({"other":"x"})", {"token"}, std::nullopt},
        {R"("token")", {"token"}, std::nullopt},
        {R"(42)", {"token"}, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(findCredential(json(row.reply), row.keys), row.expected) << row.reply;
}

TEST(ErrorSearch, CollectsStringsUnderTheFirstNamedMember)
{
    struct Row {
        const char *reply;
        QStringList keys;
        std::optional<QString> expected;
    };
    // Only strings count as error text. In the second row 3 is skipped and the rest is joined to
    // "a, b, c"; in the third, "error" holds just a number, so the next key, "message", is used.
    // Objects are searched downwards, but a reply that is an array yields nothing, unlike in the
    // credential search.
    const Row rows[] = {
        {R"({"error":"Wrong password"})", {"error"}, QStringLiteral("Wrong password")},
        {R"({"Errors":["a",{"m":"b"},3,["c"]]})", {"errors"}, QStringLiteral("a, b, c")},
        {R"({"error":5,"message":"named later"})", {"error", "message"}, QStringLiteral("named later")},
        {R"({"data":{"error":{"detail":"nested"}}})", {"error"}, QStringLiteral("nested")},
        {R"([{"error":"in an array"}])", {"error"}, std::nullopt},
        {R"({"error":null})", {"error"}, std::nullopt},
        {R"("error")", {"error"}, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(findErrorMessage(json(row.reply), row.keys), row.expected) << row.reply;
}

TEST(CollectStrings, WalksArraysAndObjectsInOrder)
{
    // The order is that of the member names, not of the text: "a" is visited before "b", so "z"
    // comes first although it is written last. The number, null and true add nothing.
    EXPECT_EQ(collectStrings(json(R"({"b":["x",1,{"c":"y"}],"a":"z","n":null,"t":true})")),
              (QStringList{QStringLiteral("z"), QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(collectStrings(json("7")), QStringList());
}

TEST(AccountEmail, IsTrimmedAndLowerCased)
{
    // Tabs and line breaks are trimmed like blanks, and the part before the @ is lower-cased along
    // with the host.
    EXPECT_EQ(normalizedEmail(QStringLiteral(" \t Person@Example.COM \n")), QStringLiteral("person@example.com"));
}

TEST(DisplayNameFromEmail, MakesUpToThreeWordsOfTheLocalPart)
{
    struct Row {
        QString email;
        QString expected;
    };
    // Separators and digits split or end words, so "john.smith42" gives two words, and a fourth
    // word such as "d" is dropped. When no letters remain, as in "12345" or "..--", the local part
    // is returned as it is. With nothing before the @ the words come from the host, and blank
    // input comes back unchanged, not trimmed.
    const Row rows[] = {
        {QStringLiteral("john.smith42@example.com"), QStringLiteral("John Smith")},
        {QStringLiteral("a.b.c.d@example.com"), QStringLiteral("A B C")},
        {QStringLiteral("12345@example.com"), QStringLiteral("12345")},
        {QStringLiteral("  mARY-ann_o+news@x.org "), QStringLiteral("Mary Ann O")},
        {QStringLiteral("..--@x.org"), QStringLiteral("..--")},
        {QStringLiteral("@example.com"), QStringLiteral("Example Com")},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QString(), QString()},
    };
    for (const Row &row : rows)
        EXPECT_EQ(displayNameFromEmail(row.email), row.expected) << row.email.toStdString();
}

TEST(AccountSiteURL, UsesOnlyTheHostOfTheSignInEndpoint)
{
    // Port, path, query and fragment of the endpoint all disappear, and the given path takes their
    // place. The upper-case scheme still counts as https because QUrl lower-cases it.
    EXPECT_EQ(accountSiteURL(QUrl(QStringLiteral("HTTPS://login.vemaris.com:8443/deep/sign/in?x=1#f")),
                             QStringLiteral("/api/check-email")),
              QUrl(QStringLiteral("https://login.vemaris.com/api/check-email")));
    // Each of these lacks something the site address needs: two are not https, one has no host and
    // one has no scheme. They must throw instead of yielding a half-built address.
    for (const char *endpoint : {"http://vemaris.com/api/login", "ftp://vemaris.com/", "https:///nohost", "vemaris.com/x"}) {
        try {
            (void)accountSiteURL(QUrl(QString::fromUtf8(endpoint)), QStringLiteral("/signup"));
            // Reached only when nothing was thrown. The endpoint in the message tells which pass
            // of the loop failed.
            ADD_FAILURE() << endpoint;
        } catch (const ProviderAuthenticationError &error) {
            EXPECT_EQ(error.errorCase(), Case::invalidConfiguration) << endpoint;
        }
    }
}

TEST(TokenCookie, EncodesEverythingButLettersAndDigits)
{
    // Even the marks that URLs leave alone, such as . - _ and ~, are escaped. Escaping works on
    // UTF-8 bytes with upper-case hex, so the single character é becomes the two groups %C3%A9.
    EXPECT_EQ(cookieEncodedToken(QStringLiteral("tok/a+b==.-_~é")), QByteArray("tok%2Fa%2Bb%3D%3D%2E%2D%5F%7E%C3%A9"));
}

TEST(KeyPath, WalksExactMemberNames)
{
    const JSONValue reply = json(R"({"data":{"createKey":{"rawKey":"k"}},"list":[{"a":1}]})");
    // The assertion stops the test on a null pointer, which the next line would dereference.
    ASSERT_NE(valueAtPath(reply, {"data", "createKey", "rawKey"}), nullptr);
    EXPECT_EQ(*valueAtPath(reply, {"data", "createKey", "rawKey"}), JSONValue("k"));
    // Names are compared with their case here, while the credential search finds "Token" under the
    // key "token".
    EXPECT_EQ(valueAtPath(reply, {"data", "CreateKey"}), nullptr);
    // A step is a member name and not an array index, so "0" does not reach the first item of the
    // list.
    EXPECT_EQ(valueAtPath(reply, {"list", "0"}), nullptr);
    EXPECT_EQ(valueAtPath(reply, {"data", "createKey", "rawKey", "more"}), nullptr);
    // An empty path takes no step and yields the reply itself, not null.
    EXPECT_EQ(*valueAtPath(reply, {}), reply);
}

TEST(PasswordResetMessage, ConfirmsOrExplains)
{
    const QString sent = QStringLiteral("If an account uses this email, a link to set a new password is on its way.");
    const QString failed = QStringLiteral("The reset link could not be sent. Try again.");
    struct Row {
        const char *reply;
        std::optional<QString> confirmation; // none: the call fails with `failure`
        QString failure;
    };
    // Blanks matter only for deciding whether there is a message: " Check your inbox. " is
    // returned with its blanks, while "   " falls back to the standard text. Success must be the
    // boolean true; the string "true" makes the call fail with the reply's message. For errors,
    // the first item decides: "plain" has no message member, so the "second" behind it is not
    // used.
    const Row rows[] = {
        {R"({"data":{"requestPasswordReset":{"success":true,"message":" Check your inbox. "}}})",
         QStringLiteral(" Check your inbox. "), {}},
        {R"({"data":{"requestPasswordReset":{"success":true,"message":"   "}}})", sent, {}},
        {R"({"data":{"requestPasswordReset":{"success":true}}})", sent, {}},
        {R"({"data":{"requestPasswordReset":{"success":true,"message":false}}})", QStringLiteral("false"), {}},
        {R"({"data":{"requestPasswordReset":{"success":"true","message":"Slow down."}}})", std::nullopt,
         QStringLiteral("Slow down.")},
        {R"({"data":{"requestPasswordReset":{"success":false}},"errors":[{"message":"Unavailable."}]})", std::nullopt,
         QStringLiteral("Unavailable.")},
        {R"({"errors":["plain",{"message":"second"}]})", std::nullopt, failed},
        {R"({"data":null})", std::nullopt, failed},
        {R"([])", std::nullopt, failed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.reply);
        try {
            const QString confirmation = passwordResetMessage(json(row.reply));
            // Must come before the dereference below. As an ASSERT it also leaves the test at
            // once, so later rows do not run after this failure.
            ASSERT_TRUE(row.confirmation.has_value()) << confirmation.toStdString();
            EXPECT_EQ(confirmation, *row.confirmation);
        } catch (const ProviderAuthenticationError &error) {
            ASSERT_FALSE(row.confirmation.has_value()) << error.message().toStdString();
            EXPECT_EQ(error.errorCase(), Case::provider);
            EXPECT_EQ(error.message(), row.failure);
        }
    }
}

// A configuration that passed on another way (or was built in) is checked again before the token is sent.
TEST(ProvisioningHeaders, ReservedNamesAndCookieNamesThatAreNoTokensAreRefusedBeforeSending)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, SiteDomain::builtInDomains());
    QNetworkAccessManager network;
    // Declared last and therefore destroyed first, before the network manager and the site it was
    // built from.
    ProviderAccountAPIClient api(&network, site);
    struct Row {
        const char *header;
        // The rows that set a cookie name use the ordinary Authorization header, so only the
        // cookie name can be the reason for their refusal. The other rows leave it unset and vary
        // the header, in either case of letters.
        std::optional<QString> cookie;
    } const rows[] = {
        {"Host", std::nullopt},           {"Content-Length", std::nullopt}, {"transfer-encoding", std::nullopt},
        {"Proxy-Authorization", std::nullopt}, {"Cookie", std::nullopt},   {"X Key", std::nullopt},
        {"Authorization", QStringLiteral("a=b")}, {"Authorization", QStringLiteral("a;b")},
        {"Authorization", QString()},
    };
    for (const Row &row : rows) {
        APIKeyProvisioningConfiguration c;
        // Nothing listens there: a request would end in a transport error, not in the refusal.
        c.endpoint = *ConfigurationURL::parse(QStringLiteral("https://127.0.0.1:1/graphql"));
        c.query = QStringLiteral("mutation { key }");
        c.authorizationHeader = QString::fromLatin1(row.header);
        c.authorizationPrefix = QStringLiteral("Bearer ");
        c.cookieName = row.cookie;
        try {
            (void)test::run(api.provisionAPIKey(QStringLiteral("token"), c));
            ADD_FAILURE() << row.header;
        } catch (const ProviderAuthenticationError &error) {
            // The case has to be compared as well, because a transport failure can arrive as the
            // same exception type.
            EXPECT_EQ(error.errorCase(), Case::invalidConfiguration) << row.header;
        } catch (...) {
            ADD_FAILURE() << row.header << ": sent";
        }
    }
}

} // namespace
} // namespace tessary
