/*
 * Pins down how a stored credential becomes keychain text and back, and what counts as damage on
 * the way. Writing goes from fields to JSON to base64 behind a version prefix. Reading undoes this
 * when the text starts with exactly that prefix, and otherwise takes the trimmed text as a plain
 * secret, so prefixed text that fails a later step yields no credential instead of passing as a
 * secret. Usability, equality and hashing are checked on the same type, and the strict base64
 * decoder by itself at the end.
 */
#include "Tessary/mcp/MCPStoredCredential.h"
#include "Tessary/mcp/StrictBase64.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace tessary;

namespace {

const QString kPrefix = QStringLiteral("tessary-credential-v2:");

MCPOAuthCredential fullOAuth()
{
    MCPOAuthCredential oauth;
    oauth.accessToken = QStringLiteral("access");
    oauth.tokenType = QStringLiteral("Bearer");
    oauth.refreshToken = QStringLiteral("refresh");
    // The 123 ms must survive the trip through fractional seconds; cutting to whole seconds on
    // either side would fail the round trip.
    oauth.expiresAt = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC);
    oauth.scope = QStringLiteral("read write");
    oauth.tokenEndpoint = QUrl(QStringLiteral("https://auth.example.test/token"));
    oauth.clientID = QStringLiteral("client");
    oauth.clientSecret = QStringLiteral("s3cret");
    oauth.resource = QStringLiteral("https://mcp.example.test/mcp");
    return oauth;
}

// The JSON is not checked here, so a case can wrap an array or an incomplete object in a valid
// prefix and valid base64.
QString keychainText(const char *json)
{
    return kPrefix + QString::fromLatin1(QByteArray(json).toBase64());
}

} // namespace

TEST(MCPStoredCredential, KeychainValueRoundTrips)
{
    MCPStoredCredential everything;
    everything.secret = QStringLiteral("key");
    everything.username = QStringLiteral("user");
    // Present but empty, which is not the same as absent: isUsable accepts an empty password but
    // not a missing one, so the round trip must keep the two apart.
    everything.password = QString();
    everything.oauth = fullOAuth();
    everything.mintedBySignIn = true;
    MCPStoredCredential oauthOnly;
    MCPOAuthCredential minimal = fullOAuth();
    minimal.refreshToken.reset();
    minimal.expiresAt.reset();
    minimal.scope.reset();
    minimal.clientSecret.reset();
    oauthOnly.oauth = minimal;

    for (const MCPStoredCredential &credential : {everything, oauthOnly, MCPStoredCredential{}}) {
        const QString text = credential.keychainValue();
        EXPECT_TRUE(text.startsWith(kPrefix));
        const auto read = MCPStoredCredential::fromKeychainValue(text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, credential);
        EXPECT_EQ(qHash(*read), qHash(credential));
    }
    EXPECT_EQ(MCPStoredCredential::fromKeychainValue(everything.keychainValue())->oauth->expiresAt,
              QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC));
}

TEST(MCPStoredCredential, JSONHoldsOnlyPresentMembers)
{
    MCPStoredCredential secretOnly;
    secretOnly.secret = QStringLiteral("k");
    EXPECT_EQ(secretOnly.toJSON().serialized(), QByteArray(R"({"secret":"k"})"));
    EXPECT_EQ(MCPStoredCredential{}.toJSON().serialized(), QByteArray("{}"));
    EXPECT_EQ(MCPStoredCredential{}.keychainValue(), kPrefix + QStringLiteral("e30="));

    MCPStoredCredential withOAuth;
    MCPOAuthCredential oauth = fullOAuth();
    // One minute after the start of 2001 in UTC, which is written as the number 60.
    oauth.expiresAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC);
    withOAuth.oauth = oauth;
    const JSONValue json = withOAuth.toJSON();
    EXPECT_EQ(json["oauth"]["expiresAt"], JSONValue(60));
    EXPECT_EQ(json["oauth"]["tokenEndpoint"], JSONValue("https://auth.example.test/token"));
}

// Seconds count from 2001-01-01 00:00 UTC, not from 1970: 60 is 00:01 on that day, -60 is 23:59 on
// the day before, and 0.5 keeps its 500 ms.
TEST(MCPStoredCredential, ReadsExpiresAtAsSecondsSince2001)
{
    struct Case {
        double seconds;
        QDateTime expected;
    } cases[] = {
        {60, QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC)},
        {-60, QDateTime(QDate(2000, 12, 31), QTime(23, 59), Qt::UTC)},
        {0.5, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC)},
    };
    for (const auto &c : cases) {
        // The default number format keeps six significant digits, enough for these values; a case
        // such as 1234567 would reach the JSON as 1.23457e+06.
        const QByteArray json = QByteArray(R"({"oauth":{"accessToken":"a","tokenType":"Bearer","tokenEndpoint":"https://t.test/",
                                                        "clientID":"c","resource":"r","expiresAt":)")
            + QByteArray::number(c.seconds) + "}}";
        const auto read = MCPStoredCredential::fromKeychainValue(QString(kPrefix + QString::fromLatin1(json.toBase64())));
        ASSERT_TRUE(read.has_value()) << c.seconds;
        EXPECT_EQ(read->oauth->expiresAt, c.expected) << c.seconds;
    }
}

TEST(MCPStoredCredential, ReadsOlderPlainItemsAndRefusesDamagedCurrentOnes)
{
    // Returning the inner optional sets the outer one even when the secret is absent. A flat
    // optional would make refused text look the same as blank text.
    const auto secretOf = [](const QString &text) -> std::optional<std::optional<QString>> {
        const auto credential = MCPStoredCredential::fromKeychainValue(text);
        if (!credential)
            return std::nullopt;
        return credential->secret;
    };
    using Secret = std::optional<std::optional<QString>>;
    // The prefix is matched by case and at the very start, before trimming. A leading blank or
    // another case therefore makes the item plain text, while a line feed after the base64 belongs
    // to the payload and has the item refused. A bad oauth member refuses the whole credential,
    // even when its secret is fine.
    struct Case {
        const char *name;
        QString text;
        Secret expected; // outer none: no credential; inner none: a credential without a secret
    } cases[] = {
        {"plain key with a line feed", QStringLiteral("sk-live-1\n"), Secret(QStringLiteral("sk-live-1"))},
        {"plain key with blanks", QStringLiteral("  sk-live-1 \t"), Secret(QStringLiteral("sk-live-1"))},
        {"only spaces", QStringLiteral("   "), Secret(std::optional<QString>())},
        {"empty text", QString(), Secret(std::optional<QString>())},
        {"prefix in other case", QStringLiteral("Tessary-Credential-V2:e30="),
         Secret(QStringLiteral("Tessary-Credential-V2:e30="))},
        {"prefix and secret JSON", keychainText(R"({"secret":"k"})"), Secret(QStringLiteral("k"))},
        {"prefix, then a line feed", keychainText(R"({"secret":"k"})") + QLatin1Char('\n'), Secret()},
        {"prefix, then a blank", QStringLiteral(" ") + keychainText(R"({"secret":"k"})"),
         Secret(keychainText(R"({"secret":"k"})"))}, // trimmed, the plain text is the whole item
        {"prefix and junk", kPrefix + QStringLiteral("not base64!"), Secret()},
        {"prefix and nothing", kPrefix, Secret()},
        {"prefix and base64 without padding", kPrefix + QStringLiteral("e30"), Secret()},
        {"prefix and base64 of non-JSON", kPrefix + QString::fromLatin1(QByteArray("hello").toBase64()), Secret()},
        {"prefix and a JSON array", keychainText("[]"), Secret()},
        {"oauth without accessToken",
         keychainText(R"({"secret":"k","oauth":{"tokenType":"Bearer","tokenEndpoint":"https://t.test/","clientID":"c","resource":"r"}})"),
         Secret()},
        {"expiresAt as text",
         keychainText(R"({"oauth":{"accessToken":"a","tokenType":"Bearer","tokenEndpoint":"https://t.test/","clientID":"c","resource":"r","expiresAt":"60"}})"),
         Secret()},
        {"tokenEndpoint not a URL",
         keychainText(R"({"oauth":{"accessToken":"a","tokenType":"Bearer","tokenEndpoint":"","clientID":"c","resource":"r"}})"),
         Secret()},
        {"secret of the wrong kind", keychainText(R"({"secret":5})"), Secret()},
        {"unknown members ignored", keychainText(R"({"secret":"k","future":true})"), Secret(QStringLiteral("k"))},
        {"escaped slashes accepted", keychainText(R"({"secret":"a\/b"})"), Secret(QStringLiteral("a/b"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(secretOf(c.text), c.expected);
    }
    const auto plain = MCPStoredCredential::fromKeychainValue(QStringLiteral("key\n"));
    EXPECT_EQ(*plain, MCPStoredCredential{QStringLiteral("key")});
}

// One complete way in is enough: a non-empty secret, a non-empty user name with a password that is
// set but may be empty, or an OAuth credential with a non-empty access token.
TEST(MCPStoredCredential, IsUsableWhenSomethingCanAuthenticate)
{
    MCPOAuthCredential emptyToken = fullOAuth();
    emptyToken.accessToken.clear();
    // The credentials are filled by position: secret, username, password, oauth. The first three
    // take the same kind of value, so swapping them in the type would still compile but change
    // what these rows test.
    struct Case {
        const char *name;
        MCPStoredCredential credential;
        bool usable;
    } cases[] = {
        {"nothing", {}, false},
        {"empty secret", {QString()}, false},
        {"secret", {QStringLiteral("k")}, true},
        {"user name without password", {std::nullopt, QStringLiteral("u")}, false},
        {"user name with empty password", {std::nullopt, QStringLiteral("u"), QString()}, true},
        {"empty user name with password", {std::nullopt, QString(), QStringLiteral("p")}, false},
        {"oauth with token", {std::nullopt, std::nullopt, std::nullopt, fullOAuth()}, true},
        {"oauth with empty token", {std::nullopt, std::nullopt, std::nullopt, emptyToken}, false},
        {"oauth with empty token and a secret", {QStringLiteral("k"), std::nullopt, std::nullopt, emptyToken}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.credential.isUsable(), c.usable);
    }
    EXPECT_FALSE(MCPStoredCredential::fromKeychainValue(QStringLiteral("   "))->isUsable());
}

TEST(MCPStoredCredential, ComparesFieldByField)
{
    MCPStoredCredential a;
    a.oauth = fullOAuth();
    // The expiry is then moved to an offset of one hour, which leaves the instant as it was. Equal
    // credentials must hash alike, so the hash has to follow the instant and not the offset.
    MCPStoredCredential b = a;
    EXPECT_EQ(a, b);
    // The same instant in another time zone is the same expiry.
    b.oauth->expiresAt = a.oauth->expiresAt->toOffsetFromUtc(3600);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.oauth->refreshToken = QStringLiteral("other");
    EXPECT_NE(a, b);
    // Starts over from a, so the flag is the one difference left. The check needs the flag of a
    // fresh credential to differ from an explicit false.
    b = a;
    b.mintedBySignIn = false;
    EXPECT_NE(a, b);
}

// Empty text decodes to empty bytes, a success and not a refusal, so a caller has to reject empty
// content by itself, as the bare prefix case above expects.
TEST(StrictBase64, RefusesAnythingOutsideTheAlphabet)
{
    // Four characters carry 24 bits: +/+/ is 62, 63, 62, 63, which gives the bytes fb ff bf.
    // Shorter tails need = up to a multiple of four, and it may stand only at the end.
    struct Case {
        const char *text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", QByteArray()},
        {"aGk=", QByteArray("hi")},
        {"aGVsbG8=", QByteArray("hello")},
        {"aGVsbG8h", QByteArray("hello!")},
        {"+/+/", QByteArray("\xfb\xff\xbf")},
        {"aGk", std::nullopt},       // padding is required
        {"aGk=\n", std::nullopt},
        {" aGk=", std::nullopt},
        {"aG k=", std::nullopt},
        {"aG=k", std::nullopt},
        {"a===", std::nullopt},
        {"-_-_", std::nullopt},      // base64url is another alphabet
        {"aGk==", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeStrictBase64(QString::fromLatin1(c.text)), c.bytes);
    }
    // Four characters long, so the length is right and the last character alone is the ground for
    // refusal.
    EXPECT_EQ(decodeStrictBase64(QStringLiteral("aGk\u00e9")), std::nullopt);
}
