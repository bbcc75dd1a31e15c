// The pure steps of the browser sign-in: the state the sign-in page receives, the authorization address, and
// how a callback address is checked and read.
#include "Tessary/auth/NativeOAuthSignIn.h"
#include "Tessary/auth/ProviderAuthenticationError.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QUrlQuery>

namespace tessary {
namespace {

using Case = ProviderAuthenticationError::Case;

// For fixed texts that are known to parse; the result is dereferenced without a check.
ConfigurationURL url(const QString &text)
{
    return *ConfigurationURL::parse(text);
}

// The default payload holds just the nonce, which is all the callback tests need. The host and the
// existing "client" parameter matter to the address test, which expects the first to change and
// the second to stay.
NativeOAuthConfiguration configuration(const JSONValue &payload = JSONValue::object({{"nonce", "$STATE_NONCE"}}))
{
    NativeOAuthConfiguration c;
    c.authorizationURL = url(QStringLiteral("https://www.vemaris.eu/native/authorize?client=tessary"));
    c.callbackURL = url(QStringLiteral("tessary-signin://auth/done"));
    c.callbackScheme = QStringLiteral("tessary-signin");
    c.stateParameter = QStringLiteral("state");
    c.statePayload = payload;
    c.credentialKeys = {QStringLiteral("token")};
    c.errorKeys = {QStringLiteral("error"), QStringLiteral("error_description")};
    return c;
}

// The same sign-in with an exchange step added. Setting "exchange" is what makes the callback
// reader look for a code instead of a credential.
NativeOAuthConfiguration exchangeConfiguration()
{
    NativeOAuthConfiguration c = configuration();
    OAuthExchangeConfiguration exchange;
    exchange.endpoint = url(QStringLiteral("https://vemaris.com/native/exchange"));
    exchange.codeField = QStringLiteral("code");
    exchange.verifierField = QStringLiteral("code_verifier");
    exchange.stateField = QStringLiteral("state");
    exchange.credentialKeys = {QStringLiteral("token")};
    exchange.errorKeys = {QStringLiteral("error")};
    c.exchange = exchange;
    return c;
}

// Fixed values, so that states and addresses can be compared exactly. The challenge contains + /
// and = to show that filling it in does not alter such characters.
const NativeOAuthSecrets kSecrets{QStringLiteral("nonce-1"), QStringLiteral("verifier"), QStringLiteral("challenge+/=")};

// Runs one step and returns the case it failed with. Callers wrap the call in a lambda so that the
// exception is thrown inside the try block.
Case failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ProviderAuthenticationError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no ProviderAuthenticationError";
    return Case::transport;
}

TEST(NativeOAuthSecrets, AreFreshLowerCaseUUIDsWithTheirChallenge)
{
    const auto secrets = NativeOAuthSecrets::make();
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(secrets.stateNonce).hasMatch()) << secrets.stateNonce.toStdString();
    // The verifier is two UUIDs in a row, 36 + 36 characters, which lies within the 43 to 128 that
    // PKCE allows. The assertion comes before the two halves are cut out.
    ASSERT_EQ(secrets.codeVerifier.size(), 72);
    EXPECT_TRUE(uuid.match(secrets.codeVerifier.left(36)).hasMatch());
    EXPECT_TRUE(uuid.match(secrets.codeVerifier.mid(36)).hasMatch());
    // The length of a SHA-256 digest in base64url without padding: 32 bytes are 256 bits, and at 6
    // bits a character that takes 43.
    EXPECT_EQ(secrets.codeChallenge.size(), 43);
    // A second call must give another nonce, or a callback of one sign-in would also fit the next.
    EXPECT_NE(NativeOAuthSecrets::make().stateNonce, secrets.stateNonce);
}

TEST(NativeOAuthState, PlaceholdersAreReplacedInStringValuesOnly)
{
    // Covers what filling has to leave alone as well: member names, numbers, booleans and null. A
    // placeholder is replaced inside longer text, at each place it occurs, and at any depth of
    // arrays and objects.
    const JSONValue payload = JSONValue::object({
        {"redirect", "to:$CALLBACK_URL!"},
        {"$STATE_NONCE", "$STATE_NONCE and $STATE_NONCE"},
        {"nested", JSONValue::array({"$CODE_CHALLENGE", 5, true, nullptr, JSONValue::object({{"n", "$STATE_NONCE"}})})},
        // Replacement runs in order: a callback address that itself names a later placeholder gets it filled.
        {"chain", "$CALLBACK_URL"},
    });
    const JSONValue filled = filledStatePayload(payload, QStringLiteral("app://x/$STATE_NONCE"), kSecrets);
    const JSONValue expected = JSONValue::object({
        {"redirect", "to:app://x/nonce-1!"},
        {"$STATE_NONCE", "nonce-1 and nonce-1"},
        {"nested", JSONValue::array({"challenge+/=", 5, true, nullptr, JSONValue::object({{"n", "nonce-1"}})})},
        {"chain", "app://x/nonce-1"},
    });
    EXPECT_EQ(filled, expected);
}

TEST(NativeOAuthState, IsCompactJSONWithSlashesKept)
{
    const auto c = configuration(JSONValue::object({{"callback", "$CALLBACK_URL"}, {"n", "$STATE_NONCE"}}));
    // Compared byte for byte, because JSON would also allow spaces and slashes written as \/, and
    // both would use up the size limit.
    EXPECT_EQ(encodedNativeOAuthState(c, kSecrets), QByteArray(R"({"callback":"tessary-signin://auth/done","n":"nonce-1"})"));
}

TEST(NativeOAuthState, ByteLimitIsInclusive)
{
    // {"p":"<text>"} is 8 bytes around the text.
    struct Row {
        // Without a value the limit is 512 bytes, as the first two rows show. Zero and negative
        // values are real limits that nothing fits, not a way to switch the check off.
        std::optional<qint64> limit;
        int bytes;
        bool passes;
    };
    const Row rows[] = {{std::nullopt, 512, true}, {std::nullopt, 513, false}, {100, 100, true}, {100, 101, false},
                        {0, 8, false}, {-1, 8, false}};
    for (const Row &row : rows) {
        // The frame takes 8 bytes, so a row of 100 gets 92 letters and its state is exactly 100
        // bytes long.
        auto c = configuration(JSONValue::object({{"p", QString(row.bytes - 8, QLatin1Char('x'))}}));
        c.maxStateBytes = row.limit;
        SCOPED_TRACE(row.bytes);
        if (row.passes)
            EXPECT_EQ(encodedNativeOAuthState(c, kSecrets).size(), row.bytes);
        else
            EXPECT_EQ(failureOf([&] { (void)encodedNativeOAuthState(c, kSecrets); }), Case::authorizationStateTooLarge);
    }
    // Multi-byte characters count in bytes, not characters.
    auto c = configuration(JSONValue::object({{"p", QString(46, QChar(0x00E9))}}));
    // Each é takes two bytes in UTF-8: 46 × 2 + 8 = 100, which just fits. Counted in characters it
    // would be 54, and a limit on characters would let far larger states through.
    c.maxStateBytes = 100;
    EXPECT_EQ(encodedNativeOAuthState(c, kSecrets).size(), 100);
}

TEST(NativeOAuthAuthorizationURL, KeepsItsQueryMovesToTheSiteDomainAndEncodesTheStateStrictly)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, SiteDomain::builtInDomains());
    // The payload holds the characters that have a meaning of their own in a query, plus a blank
    // and a non-ASCII letter.
    const auto c = configuration(JSONValue::object({{"s", "a+b&c=d /é"}}));
    const QUrl address = nativeAuthorizationURL(c, kSecrets, site);
    EXPECT_EQ(address.host(), QStringLiteral("vemaris.com"));
    EXPECT_EQ(address.path(), QStringLiteral("/native/authorize"));
    // A fully encoded query is pure ASCII, so converting it to Latin-1 loses nothing.
    const QByteArray query = address.query(QUrl::FullyEncoded).toLatin1();
    // An unescaped & would end the state early, and many form readers turn a plain + into a blank.
    // The parameter that was already there stays in front.
    EXPECT_EQ(query, QByteArray("client=tessary&state=%7B%22s%22%3A%22a%2Bb%26c%3Dd%20%2F%C3%A9%22%7D"));
    // What the sign-in page reads back is the state exactly.
    EXPECT_EQ(QUrlQuery(address).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded),
              QStringLiteral(R"({"s":"a+b&c=d /é"})"));
    // Writing the address out and parsing it again must not change it, since a browser is handed
    // the text.
    EXPECT_EQ(QUrl(address.toString(QUrl::FullyEncoded)), address);
}

TEST(NativeOAuthAuthorizationURL, AnOversizedStateStopsBeforeAnyAddress)
{
    MemoryDefaults defaults;
    SiteDomain site(defaults, SiteDomain::builtInDomains());
    // 600 letters and the 8-byte frame make 608 bytes, over the default limit of 512.
    auto c = configuration(JSONValue::object({{"p", QString(600, QLatin1Char('x'))}}));
    EXPECT_EQ(failureOf([&] { (void)nativeAuthorizationURL(c, kSecrets, site); }), Case::authorizationStateTooLarge);
}

TEST(NativeOAuthCallback, SchemeIgnoresCaseHostAndPathMustMatchExactly)
{
    struct Row {
        const char *callback;
        bool expected;
    };
    // The query and the fragment play no part in the comparison. The path is compared with its
    // case and its trailing slash, so "/Done" and "/done/" are both different addresses.
    const Row rows[] = {
        {"tessary-signin://auth/done?state=x", true},
        {"TESSARY-Signin://auth/done#token=t", true},
        {"tessary-signin://auth/done/", false},
        {"tessary-signin://auth/Done", false},
        {"tessary-signin://other/done", false},
        {"tessary-signin:/done", false},
        {"tessary-other://auth/done", false},
        {"https://auth/done", false},
        {"auth/done", false},
    };
    const auto c = configuration();
    for (const Row &row : rows)
        EXPECT_EQ(isExpectedCallback(QUrl(QString::fromUtf8(row.callback)), c), row.expected) << row.callback;

    // No host on both sides counts as equal.
    auto hostless = configuration();
    hostless.callbackURL = url(QStringLiteral("tessary-signin:/done"));
    EXPECT_TRUE(isExpectedCallback(QUrl(QStringLiteral("tessary-signin:/done?token=t")), hostless));
    // The reverse of the row "tessary-signin:/done" above: a host in the callback is refused when
    // the configured address has none.
    EXPECT_FALSE(isExpectedCallback(QUrl(QStringLiteral("tessary-signin://auth/done")), hostless));
}

TEST(NativeOAuthCallback, ValueLookupQueryBeforeFragmentNamesWithoutCase)
{
    struct Row {
        const char *callback;
        QStringList keys;
        std::optional<QString> expected;
    };
    // With several keys the order in the address decides, not the order of the keys: "access"
    // stands first and gives "a". Percent escapes are decoded, but a plain + stays a plus, so
    // "a%2Bb%2F%3D+c" reads as "a+b/=+c". An empty first match ends the search with no value, even
    // if a filled one follows.
    const Row rows[] = {
        {"s://h/p?a=1&token=query#token=fragment", {"token"}, QStringLiteral("query")},
        {"s://h/p?a=1#x=2&token=fragment", {"token"}, QStringLiteral("fragment")},
        {"s://h/p?Token=upper", {"token"}, QStringLiteral("upper")},
        {"s://h/p?token=x", {"TOKEN"}, QStringLiteral("x")},
        {"s://h/p?access=a&token=t", {"token", "access"}, QStringLiteral("a")},
        {"s://h/p?token=a%2Bb%2F%3D+c", {"token"}, QStringLiteral("a+b/=+c")},
        {"s://h/p?token=&token=later", {"token"}, std::nullopt},
        {"s://h/p?token", {"token"}, std::nullopt},
        {"s://h/p?other=1", {"token"}, std::nullopt},
        {"s://h/p", {}, std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(callbackValue(QUrl(QString::fromUtf8(row.callback)), row.keys), row.expected) << row.callback;
}

TEST(NativeOAuthCallback, DirectPathReadsTheCredentialOnlyWithTheNonce)
{
    const auto c = configuration();
    const auto read = [&](const char *callback) {
        return readNativeOAuthCallback(QUrl(QString::fromUtf8(callback)), c, kSecrets.stateNonce);
    };
    EXPECT_EQ(read("tessary-signin://auth/done?state=nonce-1&token=abc"),
              (NativeOAuthCallbackResult{NativeOAuthCallbackResult::Kind::credential, QStringLiteral("abc")}));
    // The two parts may be split: the nonce comes from the query here and the credential from the
    // fragment.
    EXPECT_EQ(read("tessary-signin://auth/done?state=nonce-1#token=frag").value, QStringLiteral("frag"));

    struct Row {
        const char *callback;
        Case expected;
    };
    // The rows also fix the order of the checks. Address and nonce come first, so an error text
    // without the nonce is an invalid callback and is never shown as the provider's message. Then
    // an error beats a credential, as in the last row, and only after that does a missing or empty
    // token count. The nonce is compared with its case.
    const Row refused[] = {
        // Anyone can open a custom-scheme address: without this sign-in's nonce nothing in it is taken.
        {"tessary-signin://auth/done?token=attacker", Case::invalidCallback},
        {"tessary-signin://auth/done?state=other&token=attacker", Case::invalidCallback},
        {"tessary-signin://auth/done?state=NONCE-1&token=attacker", Case::invalidCallback},
        {"tessary-signin://auth/done?error=Your%20account%20is%20locked", Case::invalidCallback},
        {"tessary-signin://auth/done/?state=nonce-1&token=abc", Case::invalidCallback},
        {"tessary-signin://auth/done?state=nonce-1", Case::missingCredential},
        {"tessary-signin://auth/done?state=nonce-1&token=", Case::missingCredential},
        {"tessary-signin://auth/done?state=nonce-1&error=Denied&token=abc", Case::provider},
    };
    for (const Row &row : refused)
        EXPECT_EQ(failureOf([&] { (void)read(row.callback); }), row.expected) << row.callback;

    // Needs the message as well as the case, so it catches the exception itself. The text comes
    // from the second error key and arrives decoded, with %20 as a blank.
    try {
        (void)read("tessary-signin://auth/done?state=nonce-1&error_description=Access%20denied.");
        ADD_FAILURE();
    } catch (const ProviderAuthenticationError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Access denied."));
    }
}

TEST(NativeOAuthCallback, ExchangePathReadsTheCode)
{
    // Not const, and captured by reference below, so the changes to codeKeys further down take
    // effect in the same "read".
    auto c = exchangeConfiguration();
    const auto read = [&](const char *callback) {
        return readNativeOAuthCallback(QUrl(QString::fromUtf8(callback)), c, kSecrets.stateNonce);
    };
    // With an exchange configured the token in the address is passed over and the result is marked
    // as a code.
    EXPECT_EQ(read("tessary-signin://auth/done?code=one&state=nonce-1&token=ignored"),
              (NativeOAuthCallbackResult{NativeOAuthCallbackResult::Kind::code, QStringLiteral("one")}));
    // The nonce is required on this path too, and it is checked before the code is looked at.
    EXPECT_EQ(failureOf([&] { (void)read("tessary-signin://auth/done?code=one"); }), Case::invalidCallback);
    EXPECT_EQ(failureOf([&] { (void)read("tessary-signin://auth/done?code=&state=nonce-1"); }),
              Case::missingAuthorizationCode);

    // Once codeKeys is set it replaces the usual name: "code=no" is ignored although it stands
    // first, and "otc" is read.
    c.codeKeys = QStringList{QStringLiteral("otc")};
    EXPECT_EQ(read("tessary-signin://auth/done?code=no&otc=yes&state=nonce-1").value, QStringLiteral("yes"));
    // An empty list is not the same as an unset one. It names no parameter at all, so even
    // "code=one" is not found.
    c.codeKeys = QStringList{};
    EXPECT_EQ(failureOf([&] { (void)read("tessary-signin://auth/done?code=one&state=nonce-1"); }),
              Case::missingAuthorizationCode);
}

TEST(ProviderAuthenticationError, MessagesAreTheFixedTexts)
{
    // The status code becomes part of the text, while a provider's own message in the next check
    // is passed on word for word.
    EXPECT_EQ(ProviderAuthenticationError::transport(401).message(),
              QStringLiteral("Authentication server returned HTTP 401."));
    EXPECT_EQ(ProviderAuthenticationError::provider(QStringLiteral("x")).message(), QStringLiteral("x"));
    EXPECT_EQ(ProviderAuthenticationError(Case::cancelled).message(), QStringLiteral("Sign-in was cancelled."));
    EXPECT_EQ(ProviderAuthenticationError(Case::missingCredential).message(),
              QStringLiteral("Sign-in finished, but the provider did not return an authorization token to Vemaris."));
    // what() returns a C string, so the contents have to be compared and not the pointers. It
    // carries the readable text too, for handlers that know only std::exception.
    EXPECT_STREQ(ProviderAuthenticationError(Case::invalidConfiguration).what(),
                 "The provider authentication configuration is invalid.");
}

} // namespace
} // namespace tessary
