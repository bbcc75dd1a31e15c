/*
 * Runs tables of cases through the functions that turn a provider's authentication settings and a
 * stored credential into request header fields. The tests go from the inside out: the control
 * character check, the check of one custom header, the filling of placeholders in header values,
 * and last the choice of headers by kind of authentication. In the last two, a returned set of
 * fields and a thrown MCPAuthorizationError are folded into one Outcome, so a table row can expect
 * either and a single comparison decides it. Small builders make credentials with only the parts a
 * case needs, and the tests share no changing state.
 */
#include "Tessary/auth/CredentialHeaders.h"
#include "Tessary/auth/MCPAuthorizationError.h"

#include <gtest/gtest.h>

#include <variant>

namespace tessary {
namespace {

using Kind = MCPProvider::Authentication::Kind;
using Fields = CredentialHeaderFields;
using Outcome = std::variant<Fields, MCPAuthorizationError>;

// Expected whenever a credential, or the part of it that a header needs, is absent or cannot fill
// the header.
const MCPAuthorizationError kMissing = MCPAuthorizationError::missingCredential();
// Built by the same factory as a refused name, but with a fixed text: the error for a bad value
// repeats neither the value nor the header's name, so a secret does not end up in a message.
const MCPAuthorizationError kControl =
    MCPAuthorizationError::invalidHeader(QStringLiteral("control characters are not allowed"));

// The name goes into the error as the caller spelled it: a refused "CONTENT-TYPE" is expected back
// in capitals, not in a normalised form.
MCPAuthorizationError invalidName(const QString &name)
{
    return MCPAuthorizationError::invalidHeader(name);
}

// Only MCPAuthorizationError becomes an Outcome. An exception of another type passes through and
// fails the test instead of being compared with a row.
template<typename Operation>
Outcome outcomeOf(Operation operation)
{
    try {
        return operation();
    } catch (const MCPAuthorizationError &error) {
        return error;
    }
}

// Text for failure messages only; the comparisons work on the Outcome itself. Filled values are
// printed in full, which is acceptable here because the secrets are made up.
std::string describe(const Outcome &outcome)
{
    if (const auto *error = std::get_if<MCPAuthorizationError>(&outcome))
        return "error: " + error->message().toStdString();
    // An empty set prints as "fields:" alone, which keeps a successful result without headers
    // apart from an error.
    std::string text = "fields:";
    for (const auto &[name, value] : std::get<Fields>(outcome))
        text += " [" + name.toStdString() + ": " + value.toStdString() + "]";
    return text;
}

// User name, password and OAuth token set stay unset, so a case built with this shows what the
// secret alone can fill.
MCPStoredCredential secretCredential(const QString &secret)
{
    MCPStoredCredential credential;
    credential.secret = secret;
    return credential;
}

// Absent and empty are different inputs here: std::nullopt for the password leads to the missing
// credential error, while an empty QString is a valid password and is encoded as such.
MCPStoredCredential basicCredential(std::optional<QString> username, std::optional<QString> password)
{
    MCPStoredCredential credential;
    credential.username = std::move(username);
    credential.password = std::move(password);
    return credential;
}

// Only the access token varies between cases; the other token fields are fixed filler. The plain
// secret is left unset, so a header expected from this credential can only come from the token
// set.
MCPStoredCredential oauthCredential(const QString &accessToken)
{
    MCPOAuthCredential token;
    token.accessToken = accessToken;
    token.tokenType = QStringLiteral("Bearer");
    token.tokenEndpoint = QUrl(QStringLiteral("https://auth.example.com/token"));
    token.clientID = QStringLiteral("client");
    token.resource = QStringLiteral("https://mcp.example.com/mcp");
    MCPStoredCredential credential;
    credential.oauth = token;
    return credential;
}

// Leaving out the headers gives an empty list, which is how the cases ask for the default header
// of a kind.
MCPProvider::Authentication authentication(Kind kind, std::vector<MCPAuthenticationHeader> headers = {})
{
    MCPProvider::Authentication result(kind);
    result.headers = std::move(headers);
    return result;
}

TEST(ContainsControlCharacters, BelowSpaceExceptTabAndDelete)
{
    // The limits are tested from both sides: U+001F and U+007F count, tab does not. U+0085 is a
    // control character in Unicode but does not count here, nor does U+00A0. QString(QChar(0)) is
    // a string of one NUL character, unlike the empty QString() in the first row.
    const std::pair<QString, bool> cases[] = {
        {QString(), false},
        {QStringLiteral("Bearer abc"), false},
        {QStringLiteral("a\tb"), false},
        {QStringLiteral("é 🔑 \u00A0 \u0085"), false},
        {QStringLiteral("a\nb"), true},
        {QStringLiteral("a\rb"), true},
        {QStringLiteral("a\x7F"), true},
        {QString(QChar(0)), true},
        {QStringLiteral("\x1F"), true},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(containsControlCharacters(text), expected) << text.toStdString();
}

// An accepted name consists of ASCII letters, digits and hyphens: space, underscore, dot, colon,
// an accented letter and the empty name are each refused. Reserved names are matched without
// regard to case, and "Proxy-" counts only at the start of a name, so "X-Proxy-Id" passes.
TEST(ValidateCustomHeader, NamesAndValues)
{
    struct Case {
        QString name;
        QString value;
        std::optional<MCPAuthorizationError> expected;
    };
    const QString value = QStringLiteral("x");
    const Case cases[] = {
        {QStringLiteral("Authorization"), value, std::nullopt},
        {QStringLiteral("X-Custom-1"), value, std::nullopt},
        {QStringLiteral("x-api-key"), QStringLiteral("a\tb"), std::nullopt},
        {QStringLiteral("Content-Type"), value, invalidName(QStringLiteral("Content-Type"))},
        {QStringLiteral("CONTENT-TYPE"), value, invalidName(QStringLiteral("CONTENT-TYPE"))},
        {QStringLiteral("mcp-session-id"), value, invalidName(QStringLiteral("mcp-session-id"))},
        {QStringLiteral("Mcp-Protocol-Version"), value, invalidName(QStringLiteral("Mcp-Protocol-Version"))},
        {QStringLiteral("Host"), value, invalidName(QStringLiteral("Host"))},
        {QStringLiteral("Cookie"), value, invalidName(QStringLiteral("Cookie"))},
        // Framing and hop-by-hop headers are reserved too.
        {QStringLiteral("Transfer-Encoding"), value, invalidName(QStringLiteral("Transfer-Encoding"))},
        {QStringLiteral("Connection"), value, invalidName(QStringLiteral("Connection"))},
        {QStringLiteral("TE"), value, invalidName(QStringLiteral("TE"))},
        {QStringLiteral("Upgrade"), value, invalidName(QStringLiteral("Upgrade"))},
        {QStringLiteral("Content-Encoding"), value, invalidName(QStringLiteral("Content-Encoding"))},
        {QStringLiteral("Proxy-Authorization"), value, invalidName(QStringLiteral("Proxy-Authorization"))},
        {QStringLiteral("Proxy-Connection"), value, invalidName(QStringLiteral("Proxy-Connection"))},
        {QStringLiteral("X-Proxy-Id"), value, std::nullopt},
        {QStringLiteral("X Token"), value, invalidName(QStringLiteral("X Token"))},
        {QStringLiteral("X_Token"), value, invalidName(QStringLiteral("X_Token"))},
        {QStringLiteral("X.Token"), value, invalidName(QStringLiteral("X.Token"))},
        {QStringLiteral("X-Tökén"), value, invalidName(QStringLiteral("X-Tökén"))},
        {QStringLiteral("X-Token:"), value, invalidName(QStringLiteral("X-Token:"))},
        {QString(), value, invalidName(QString())},
        {QStringLiteral("X-Token"), QStringLiteral("a\nb"), kControl},
        {QStringLiteral("X-Token"), QStringLiteral("a\rb"), kControl},
        {QStringLiteral("X-Token"), QStringLiteral("a\x7F"), kControl},
    };
    for (const Case &c : cases) {
        // Declared inside the loop so that it starts empty for each row. Comparing it with an
        // empty expectation then also catches a throw where none should happen, and a missing
        // throw where one should.
        std::optional<MCPAuthorizationError> thrown;
        try {
            validateCustomHeader(c.name, c.value);
        } catch (const MCPAuthorizationError &error) {
            thrown = error;
        }
        EXPECT_EQ(thrown, c.expected) << c.name.toStdString() << " / " << (thrown ? thrown->message().toStdString() : "");
    }
}

// Filling runs in a fixed order with the secret first, and a dollar sign still in the value
// afterwards counts as an unfilled placeholder. That is why the secret "ab$cd" gives the missing
// credential error although it was found. Control characters are looked for in the filled value,
// so a line break inside a secret is refused, and a trailing one is not trimmed away.
TEST(FillCredentialPlaceholders, Table)
{
    struct Case {
        const char *label;
        std::vector<MCPAuthenticationHeader> headers;
        std::optional<MCPStoredCredential> credential;
        // Handed in ready encoded. The "every placeholder" row passes a text that is not the
        // encoding of its user name and password, which shows that the function inserts it
        // unchanged.
        std::optional<QString> basic;
        Outcome expected;
    };
    const auto h = [](const char *name, const char *value) {
        return MCPAuthenticationHeader{QString::fromUtf8(name), QString::fromUtf8(value)};
    };
    const Case cases[] = {
        {"secret", {h("X-Token", "Token $SECRET")}, secretCredential("sk-1"), std::nullopt,
         Fields{{"X-Token", "Token sk-1"}}},
        {"every placeholder", {h("X-All", "$SECRET/$USERNAME/$PASSWORD/$BASIC")},
         [] {
             // All three parts are set so that one value can use each placeholder:
             // "$SECRET/$USERNAME/$PASSWORD/$BASIC" becomes "s/u/p/YjY0".
             MCPStoredCredential c = basicCredential(QStringLiteral("u"), QStringLiteral("p"));
             c.secret = QStringLiteral("s");
             return c;
         }(),
         QStringLiteral("YjY0"), Fields{{"X-All", "s/u/p/YjY0"}}},
        {"unknown placeholder", {h("X-Token", "Token $APIKEY")}, secretCredential("sk-1"), std::nullopt, kMissing},
        {"secret holding a dollar", {h("X-Token", "$SECRET")}, secretCredential("ab$cd"), std::nullopt, kMissing},
        // Text brought in by one replacement is searched by the later ones.
        {"secret naming a later placeholder", {h("X-Token", "$SECRET")}, secretCredential("$USERNAME"), std::nullopt,
         kMissing},
        {"secret holding a later placeholder that fills",
         {h("X-Token", "$SECRET")},
         [] {
             // "$SECRET" first becomes "k-$USERNAME", and the later user name step turns that into
             // "k-ann". Without the user name the dollar sign would remain and the result would be
             // an error, as in the row before.
             MCPStoredCredential c = secretCredential(QStringLiteral("k-$USERNAME"));
             c.username = QStringLiteral("ann");
             return c;
         }(),
         std::nullopt, Fields{{"X-Token", "k-ann"}}},
        {"user name absent fills empty", {h("X-User", "$USERNAME")}, secretCredential("sk-1"), std::nullopt, kMissing},
        {"no credential at all", {h("X-Token", "$SECRET")}, std::nullopt, std::nullopt, kMissing},
        {"literal value needs no credential", {h("X-Client", "tessary")}, std::nullopt, std::nullopt,
         Fields{{"X-Client", "tessary"}}},
        {"secret with CR LF", {h("Authorization", "Bearer $SECRET")}, secretCredential("sk-1\r\nX-Evil: 1"),
         std::nullopt, kControl},
        {"secret with a trailing line feed", {h("X-Token", "$SECRET")}, secretCredential("sk-1\n"), std::nullopt,
         kControl},
        {"secret with a tab", {h("X-Token", "$SECRET")}, secretCredential("a\tb"), std::nullopt,
         Fields{{"X-Token", "a\tb"}}},
        {"reserved name stops everything", {h("X-Token", "$SECRET"), h("Host", "evil")}, secretCredential("sk-1"),
         std::nullopt, invalidName(QStringLiteral("Host"))},
        {"later header with the same name wins", {h("X-Token", "first"), h("X-Token", "second")}, std::nullopt,
         std::nullopt, Fields{{"X-Token", "second"}}},
        {"names differing in case stay apart", {h("X-Token", "a"), h("x-token", "b")}, std::nullopt, std::nullopt,
         Fields{{"X-Token", "a"}, {"x-token", "b"}}},
    };
    for (const Case &c : cases) {
        const Outcome outcome = outcomeOf([&] { return fillCredentialPlaceholders(c.headers, c.credential, c.basic); });
        EXPECT_EQ(outcome, c.expected) << c.label << ": " << describe(outcome);
    }
}

// Custom headers replace the default header for bearer and basic, while OAuth and none disregard
// them. The basic rows encode the UTF-8 bytes of "user:password": "abc" with an empty password is
// "abc:", hence "YWJjOg==".
TEST(CredentialHeaders, ByKindOfAuthentication)
{
    struct Case {
        const char *label;
        MCPProvider::Authentication authentication;
        std::optional<MCPStoredCredential> credential;
        Outcome expected;
    };
    const std::vector<MCPAuthenticationHeader> tokenHeader = {{QStringLiteral("X-Token"), QStringLiteral("$SECRET")}};
    // Contains no placeholder, so filling it would succeed without a credential. The bearer row
    // using it therefore shows that the kind itself demands a secret, whatever its headers
    // contain.
    const std::vector<MCPAuthenticationHeader> literalHeader = {{QStringLiteral("X-Team"), QStringLiteral("studio")}};
    const Case cases[] = {
        {"bearer default", authentication(Kind::bearer), secretCredential("sk-1"),
         Fields{{"Authorization", "Bearer sk-1"}}},
        {"provider sign-in default", authentication(Kind::providerBootstrap), secretCredential("sk-2"),
         Fields{{"Authorization", "Bearer sk-2"}}},
        {"bearer custom header replaces the default", authentication(Kind::bearer, tokenHeader),
         secretCredential("sk-1"), Fields{{"X-Token", "sk-1"}}},
        {"bearer with an empty secret", authentication(Kind::bearer), secretCredential(""), kMissing},
        {"bearer without a credential", authentication(Kind::bearer), std::nullopt, kMissing},
        {"bearer whose headers need no secret still needs one", authentication(Kind::bearer, literalHeader),
         basicCredential(QStringLiteral("u"), QStringLiteral("p")), kMissing},
        {"bearer secret with CR LF", authentication(Kind::bearer), secretCredential("sk-1\r\n"), kControl},
        {"api key default", authentication(Kind::apiKey), secretCredential("k-9"), Fields{{"X-Api-Key", "k-9"}}},
        {"api key without a secret", authentication(Kind::apiKey), MCPStoredCredential(), kMissing},
        {"basic with an empty password", authentication(Kind::basic),
         basicCredential(QStringLiteral("abc"), QString()), Fields{{"Authorization", "Basic YWJjOg=="}}},
        {"basic with UTF-8 parts", authentication(Kind::basic),
         basicCredential(QStringLiteral("é"), QStringLiteral("p")), Fields{{"Authorization", "Basic w6k6cA=="}}},
        {"basic without a password", authentication(Kind::basic), basicCredential(QStringLiteral("abc"), std::nullopt),
         kMissing},
        {"basic without a user name", authentication(Kind::basic), basicCredential(std::nullopt, QStringLiteral("p")),
         kMissing},
        {"basic custom template", authentication(Kind::basic, {{QStringLiteral("X-Auth"), QStringLiteral("$USERNAME:$BASIC")}}),
         basicCredential(QStringLiteral("abc"), QStringLiteral("d")), Fields{{"X-Auth", "abc:YWJjOmQ="}}},
        {"oauth ignores custom headers", authentication(Kind::oauth, tokenHeader), oauthCredential("at-1"),
         Fields{{"Authorization", "Bearer at-1"}}},
        {"oauth without a token set", authentication(Kind::oauth), secretCredential("sk-1"), kMissing},
        {"oauth with an empty access token", authentication(Kind::oauth), oauthCredential(""), kMissing},
        {"oauth access token with a line feed", authentication(Kind::oauth), oauthCredential("at-1\nHost: x"),
         kControl},
        {"none sends nothing even with a credential", authentication(Kind::none, tokenHeader), secretCredential("sk-1"),
         Fields{}},
    };
    for (const Case &c : cases) {
        const Outcome outcome = outcomeOf([&] { return credentialHeaders(c.authentication, c.credential); });
        EXPECT_EQ(outcome, c.expected) << c.label << ": " << describe(outcome);
    }
}

} // namespace
} // namespace tessary
