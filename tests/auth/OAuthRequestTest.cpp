// The pure pieces of OAuth for MCP servers: PKCE, parameter encoding, challenge parsing, discovery
// candidates, metadata documents, the authorization URL and the callback checks.
#include "Tessary/auth/MCPAuthorizationError.h"
#include "Tessary/auth/OAuthAuthorizationRequest.h"
#include "Tessary/auth/OAuthChallenge.h"
#include "Tessary/auth/OAuthDiscovery.h"
#include "Tessary/auth/OAuthFormEncoding.h"
#include "Tessary/auth/OAuthMetadata.h"
#include "Tessary/auth/PKCE.h"
#include "Tessary/mcp/JSONValue.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tessary {
namespace {

using Case = MCPAuthorizationError::Case;

// Turns candidate URLs into percent-encoded text in their given order. Comparing the lists
// therefore checks the order in which addresses are tried as well as the addresses themselves.
QStringList texts(const QList<QUrl> &urls)
{
    QStringList result;
    for (const auto &url : urls)
        result.append(url.toString(QUrl::FullyEncoded));
    return result;
}

// The S256 challenge is the SHA-256 of the verifier's characters in URL-safe base64 without
// padding, so 32 hash bytes become 43 characters. A server repeats this computation on the
// verifier, so a different alphabet or a trailing "=" would make the exchange fail.
TEST(PKCE, ChallengeIsTheS256OfTheVerifier)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(PKCE, RandomStringsAreURLSafeWithoutPaddingAndFresh)
{
    // The star, rather than a plus, lets the empty string for zero bytes match too.
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]*$"));
    // Each character carries 6 bits and there is no padding, so the length is the bit count
    // divided by 6, rounded up. 32 bytes are 256 bits and need 43 characters, 48 bytes fit exactly
    // into 64, and one byte needs 2.
    struct {
        int bytes;
        qsizetype characters;
    } const cases[] = {{32, 43}, {48, 64}, {1, 2}, {0, 0}};
    for (const auto &c : cases) {
        const QString value = randomURLSafeString(c.bytes);
        EXPECT_EQ(value.size(), c.characters) << c.bytes;
        EXPECT_TRUE(alphabet.match(value).hasMatch()) << value.toStdString();
    }
    // With 256 random bits in each string, an equal pair in practice means a generator that
    // repeats itself.
    EXPECT_NE(randomURLSafeString(32), randomURLSafeString(32));
}

// Letters, digits and "-", ".", "_", "~" pass through, and other bytes become %XX with upper-case
// digits. A space becomes %20 rather than "+", and a literal "+" becomes %2B, so a form decoder
// cannot confuse the two.
TEST(OAuthFormEncoding, EncodesEverythingOutsideTheUnreservedSet)
{
    // Encoding works on UTF-8 bytes, so one accented letter gives two escapes: C3 A9 becomes
    // %C3%A9. A percent sign is escaped as well, which means that text already encoded would be
    // encoded a second time.
    struct {
        const char *text;
        const char *encoded;
    } const cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a+b", "a%2Bb"},
        {"a&b=c", "a%26b%3Dc"},
        {"x/y:z", "x%2Fy%3Az"},
        {"two words", "two%20words"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
        {"50%", "50%25"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(oauthPercentEncoded(QString::fromUtf8(c.text)), QByteArray(c.encoded)) << c.text;
}

// The sorted order makes the body predictable, so tests can compare it byte for byte.
TEST(OAuthFormEncoding, BodyIsSortedByNameAndEncoded)
{
    // The map orders the fields by name whatever order they are written in here. The refresh token
    // holds the characters that would break a form body if left raw: "&" would start a new field,
    // "=" is the name separator, and "+" would be read as a space.
    const std::map<QString, QString> fields{
        {QStringLiteral("resource"), QStringLiteral("https://mcp.example/mcp")},
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("refresh_token"), QStringLiteral("r+t/=&x y")},
        {QStringLiteral("client_secret"), QStringLiteral("s")},
        {QStringLiteral("client_id"), QStringLiteral("c")},
    };
    EXPECT_EQ(formURLEncodedBody(fields),
              QByteArray("client_id=c&client_secret=s&grant_type=refresh_token&refresh_token=r%2Bt%2F%3D%26x%20y"
                         "&resource=https%3A%2F%2Fmcp.example%2Fmcp"));
}

// A WWW-Authenticate header is optional input: a missing header, a bare scheme or an unusable
// value yields an empty result rather than an error, and discovery can still go on with the
// well-known addresses.
TEST(OAuthChallenge, ReadsMetadataURLAndScopes)
{
    struct {
        std::optional<QString> header;
        std::optional<QString> metadataURL;
        // An empty list covers both a missing scope parameter and one with an empty value; the
        // challenge does not tell them apart.
        QStringList scopes;
    } const cases[] = {
        {std::nullopt, std::nullopt, {}},
        {QStringLiteral("Bearer"), std::nullopt, {}},
        // What requireBearerAuth of the MCP SDK sends.
        {QStringLiteral(R"(Bearer error="invalid_token", error_description="Missing Authorization header", )"
                        R"(scope="mcp:tools files:read", resource_metadata="https://a.example/.well-known/oauth-protected-resource/mcp")"),
         QStringLiteral("https://a.example/.well-known/oauth-protected-resource/mcp"),
         {QStringLiteral("mcp:tools"), QStringLiteral("files:read")}},
        // Several blanks between scopes, and between the name and the equals sign.
        {QStringLiteral(R"(Bearer scope  =  "a    b ")"), std::nullopt, {QStringLiteral("a"), QStringLiteral("b")}},
        // At the very start, in another letter case.
        {QStringLiteral(R"(RESOURCE_METADATA="https://m.example/x")"), QStringLiteral("https://m.example/x"), {}},
        // Right after a comma, no blank.
        {QStringLiteral(R"(Bearer realm="r",scope="one")"), std::nullopt, {QStringLiteral("one")}},
        // Unquoted and empty values are not recognised.
        {QStringLiteral("Bearer scope=read resource_metadata=https://m.example/x"), std::nullopt, {}},
        {QStringLiteral(R"(Bearer scope="", resource_metadata="")"), std::nullopt, {}},
        // A name that only ends like the parameter does not count.
        {QStringLiteral(R"(Bearer xscope="nope", my_resource_metadata="https://m.example/x")"), std::nullopt, {}},
        // A metadata value that is not a URL gives none.
        {QStringLiteral(R"(Bearer resource_metadata="http://[bad")"), std::nullopt, {}},
    };
    for (const auto &c : cases) {
        const auto challenge = OAuthChallenge::fromHeader(c.header);
        // The row without a header needs a label of its own, because there is no text to print for
        // it.
        const auto label = c.header.value_or(QStringLiteral("<none>")).toStdString();
        // Presence is compared first and the values only when both exist. A URL found on one side
        // alone fails here, and the guard below keeps the test from dereferencing an empty
        // optional.
        EXPECT_EQ(challenge.resourceMetadataURL.has_value(), c.metadataURL.has_value()) << label;
        if (challenge.resourceMetadataURL && c.metadataURL) {
            EXPECT_EQ(challenge.resourceMetadataURL->toString(), *c.metadataURL) << label;
        }
        EXPECT_EQ(challenge.scopes, c.scopes) << label;
    }
}

// The well-known part goes between the origin and the endpoint's path, followed by the same
// address without the path. For /mcp that gives two candidates, the more specific one first. Query
// and fragment are dropped, and a port other than the default is kept.
TEST(OAuthDiscoveryCandidates, ProtectedResourceCandidates)
{
    struct {
        const char *endpoint;
        // When the server's challenge named an https metadata address, that address goes ahead of
        // the derived ones.
        std::optional<QUrl> challengeURL;
        // An endpoint with an empty path or just "/" has one candidate, since the forms with and
        // without the path would be the same address.
        QStringList expected;
    } const cases[] = {
        {"https://mcp.example:8443/mcp?x=1#f",
         std::nullopt,
         {QStringLiteral("https://mcp.example:8443/.well-known/oauth-protected-resource/mcp"),
          QStringLiteral("https://mcp.example:8443/.well-known/oauth-protected-resource")}},
        {"https://mcp.example/", std::nullopt, {QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource")}},
        {"https://mcp.example", std::nullopt, {QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource")}},
        {"https://mcp.example/mcp",
         QUrl(QStringLiteral("https://meta.example/prm")),
         {QStringLiteral("https://meta.example/prm"),
          QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource/mcp"),
          QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource")}},
        // The challenge naming a well-known address again is not tried twice.
        {"https://mcp.example/mcp",
         QUrl(QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource")),
         {QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource"),
          QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource/mcp")}},
        // An http metadata address from the challenge is never a candidate.
        {"https://mcp.example/mcp",
         QUrl(QStringLiteral("http://meta.example/prm")),
         {QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource/mcp"),
          QStringLiteral("https://mcp.example/.well-known/oauth-protected-resource")}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(texts(protectedResourceMetadataCandidates(QUrl(QString::fromLatin1(c.endpoint)), c.challengeURL)),
                  c.expected)
            << c.endpoint;
    }
}

// A server with a path has three candidates: the OAuth document with the path after the well-known
// part, then the OpenID document in the same form, then the OpenID document with the well-known
// part appended to the path. Without a path the two OpenID forms coincide, which leaves two.
TEST(OAuthDiscoveryCandidates, AuthorizationServerCandidates)
{
    // The query of the last row does not reach the candidates, while its port 9443 does.
    struct {
        const char *server;
        QStringList expected;
    } const cases[] = {
        {"https://as.example/tenant",
         {QStringLiteral("https://as.example/.well-known/oauth-authorization-server/tenant"),
          QStringLiteral("https://as.example/.well-known/openid-configuration/tenant"),
          QStringLiteral("https://as.example/tenant/.well-known/openid-configuration")}},
        {"https://as.example/",
         {QStringLiteral("https://as.example/.well-known/oauth-authorization-server"),
          QStringLiteral("https://as.example/.well-known/openid-configuration")}},
        {"https://as.example:9443?q=1",
         {QStringLiteral("https://as.example:9443/.well-known/oauth-authorization-server"),
          QStringLiteral("https://as.example:9443/.well-known/openid-configuration")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(authorizationServerMetadataCandidates(QUrl(QString::fromLatin1(c.server)))), c.expected) << c.server;
}

TEST(OAuthDiscoveryCandidates, HTTPSOriginOnlyForHTTPS)
{
    // The origin is scheme, host and port alone: the path /a/b, the query x and the fragment y are
    // removed.
    EXPECT_EQ(httpsOrigin(QUrl(QStringLiteral("https://mcp.example:8443/a/b?x#y")))->toString(),
              QStringLiteral("https://mcp.example:8443"));
    // Plain http has no https origin, and a loopback address is no exception.
    EXPECT_FALSE(httpsOrigin(QUrl(QStringLiteral("http://127.0.0.1:8080/mcp"))));
    // The scheme counts in upper case too, since URL schemes do not depend on letter case.
    EXPECT_TRUE(isHTTPS(QUrl(QStringLiteral("HTTPS://mcp.example/"))));
}

// A metadata document may name the endpoint itself or a parent of it. Scheme, host and port have
// to match, and the resource's path has to be a prefix of the endpoint's path that ends at a
// segment boundary.
TEST(OAuthDiscoveryCandidates, ResourceMustIdentifyTheEndpoint)
{
    const QUrl endpoint(QStringLiteral("https://mcp.example/api/mcp"));
    // For the endpoint /api/mcp, the path /api matches because a whole segment ends there, while
    // /ap stops inside a segment and does not. Port 443 equals no port at all, upper-case scheme
    // and host are accepted, and surrounding blanks are ignored. A query, a fragment or a relative
    // address rules the resource out.
    struct {
        const char *resource;
        bool identifies;
    } const rows[] = {
        {"https://mcp.example/api/mcp", true},
        {"https://mcp.example/api/mcp/", true},
        {"https://mcp.example/api", true},
        {"https://mcp.example/api/", true},
        {"https://mcp.example", true},
        {"https://mcp.example/", true},
        {"HTTPS://MCP.EXAMPLE:443/api/mcp", true},
        {" https://mcp.example/api/mcp ", true},
        {"https://mcp.example/ap", false},
        {"https://mcp.example/api/mcp-other", false},
        {"https://mcp.example/api/mcp/deeper", false},
        {"https://mcp.example/other", false},
        {"https://other.example/api/mcp", false},
        {"https://mcp.example.evil/api/mcp", false},
        {"https://mcp.example:8443/api/mcp", false},
        {"http://mcp.example/api/mcp", false},
        {"https://mcp.example/api/mcp?tenant=a", false},
        {"https://mcp.example/api/mcp#x", false},
        {"/api/mcp", false},
        {"not a url", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(resourceIdentifiesEndpoint(QString::fromLatin1(row.resource), endpoint), row.identifies) << row.resource;
    // A port other than the default is no obstacle in itself; it just has to be the same on both
    // sides.
    EXPECT_TRUE(resourceIdentifiesEndpoint(QStringLiteral("https://mcp.example:8443/mcp"),
                                           QUrl(QStringLiteral("https://mcp.example:8443/mcp"))));
}

// Each reader returns an empty optional as soon as a required member is missing or a known member
// has the wrong type. Callers thus get a complete document or none, and never one with some fields
// silently dropped.
TEST(OAuthMetadata, DocumentsReadStrictly)
{
    auto resource = [](const char *json) {
        return OAuthProtectedResourceMetadata::fromJSON(JSONValue::parse(QByteArray(json)));
    };
    auto server = [](const char *json) {
        return OAuthAuthorizationServerMetadata::fromJSON(JSONValue::parse(QByteArray(json)));
    };
    auto token = [](const char *json) { return OAuthTokenResponse::fromJSON(JSONValue::parse(QByteArray(json))); };
    auto registration = [](const char *json) {
        return OAuthRegistrationResponse::fromJSON(JSONValue::parse(QByteArray(json)));
    };

    // The unknown member "x" is ignored, so a server may send extensions.
    const auto prm = resource(R"({"resource":"https://r/mcp","authorization_servers":["https://as"],"scopes_supported":["a"],"x":1})");
    ASSERT_TRUE(prm);
    EXPECT_EQ(prm->resource, QStringLiteral("https://r/mcp"));
    EXPECT_EQ(prm->authorizationServers, QStringList{QStringLiteral("https://as")});
    EXPECT_EQ(prm->scopesSupported, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(resource(R"({"resource":"https://r/mcp"})")) << "authorization_servers is required";
    EXPECT_FALSE(resource(R"({"authorization_servers":"https://as"})")) << "a list, not a text";
    // An optional list is checked as well once it is there: a single number in scopes_supported
    // rejects the document.
    EXPECT_FALSE(resource(R"({"authorization_servers":["https://as"],"scopes_supported":[1]})"));
    EXPECT_FALSE(resource("null"));
    // An empty server list can be read, because the reader checks types and not usefulness. A null
    // resource counts as an absent one.
    EXPECT_TRUE(resource(R"({"authorization_servers":[],"resource":null})"));

    // The lower-case "s256" does not stop the document from being read.
    const auto as = server(R"({"issuer":"https://as","authorization_endpoint":"https://as/authorize",)"
                           R"("token_endpoint":"https://as/token","code_challenge_methods_supported":["s256"],)"
                           R"("client_id_metadata_document_supported":true})");
    ASSERT_TRUE(as);
    EXPECT_EQ(as->tokenEndpoint, QUrl(QStringLiteral("https://as/token")));
    // A server without dynamic registration leaves this endpoint out, and that is not an error.
    EXPECT_FALSE(as->registrationEndpoint);
    EXPECT_EQ(as->clientIDMetadataDocumentSupported, true);
    EXPECT_FALSE(server(R"({"authorization_endpoint":"https://as/authorize"})")) << "token_endpoint is required";
    // The flag is optional, but the text "yes" in place of a boolean makes the document unreadable
    // instead of counting as false or absent.
    EXPECT_FALSE(server(R"({"authorization_endpoint":"https://as/a","token_endpoint":"https://as/t",)"
                        R"("client_id_metadata_document_supported":"yes"})"));
    // An empty endpoint text is treated like a missing one, as there would be no address to send
    // the token request to.
    EXPECT_FALSE(server(R"({"authorization_endpoint":"https://as/a","token_endpoint":""})"));

    // The additional "error" member does not turn a reply that has an access token into a failure
    // at this level.
    const auto full = token(R"({"access_token":"a","token_type":"Bearer","refresh_token":"r","expires_in":3600,"scope":"s","error":"x"})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->expiresIn, 3600.0);
    EXPECT_FALSE(token(R"({"access_token":"a","expires_in":"3600"})")) << "a lifetime written as text";
    // The access token is the one member whose absence is shown to make a token reply unreadable.
    EXPECT_FALSE(token(R"({"token_type":"Bearer"})"));
    EXPECT_FALSE(token(R"("just text")"));
    EXPECT_TRUE(token(R"({"access_token":""})")) << "empty is read; the grants refuse it";

    // A registration reply has to carry a client_id; a secret alone is of no use, as the next
    // check shows.
    EXPECT_EQ(registration(R"({"client_id":"c","client_secret":"s"})"),
              (OAuthRegistrationResponse{QStringLiteral("c"), QStringLiteral("s")}));
    EXPECT_FALSE(registration(R"({"client_secret":"s"})"));
}

// The endpoint from the metadata may already have a query. Its own parameters stay in front, those
// that OAuth sets are removed whatever their letter case, and the new values follow in a fixed
// order. Otherwise a server could see response_type or state twice and pick the wrong one.
TEST(OAuthAuthorizationURL, ReplacesOAuthParametersAndAppendsThemInOrder)
{
    OAuthAuthorizationParameters parameters;
    // The plus sign is here to show that it arrives as %2B; left raw, a server would read the id
    // as "client 1".
    parameters.clientID = QStringLiteral("client+1");
    parameters.redirectURL = QUrl(QStringLiteral("http://127.0.0.1:5123/callback"));
    parameters.codeChallenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    parameters.state = QStringLiteral("st_ate-1");
    parameters.resource = QStringLiteral("https://mcp.example/mcp");
    parameters.scopes = {QStringLiteral("mcp:tools"), QStringLiteral("files:read")};

    // RESPONSE_TYPE, Scope and State have to disappear from this query. The encoded "&" in tenant
    // has to stay encoded, and prompt, which has no value, has to stay without an equals sign.
    const auto url = authorizationURL(
        QUrl(QStringLiteral("https://as.example/authorize?tenant=a%26b&RESPONSE_TYPE=token&Scope=x&prompt&State=old")),
        parameters);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
              QStringLiteral("https://as.example/authorize?tenant=a%26b&prompt&response_type=code&client_id=client%2B1"
                             "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5123%2Fcallback"
                             "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
                             "&state=st_ate-1&resource=https%3A%2F%2Fmcp.example%2Fmcp&scope=mcp%3Atools%20files%3Aread"));
    // What a server reads back.
    const auto items = queryItems(*url);
    // Reading the URL back undoes the encoding: client%2B1 is "client+1" again, %20 separates the
    // two scopes, and a%26b is one value rather than two parameters.
    EXPECT_EQ(queryValue(QStringLiteral("client_id"), items), QStringLiteral("client+1"));
    EXPECT_EQ(queryValue(QStringLiteral("scope"), items), QStringLiteral("mcp:tools files:read"));
    EXPECT_EQ(queryValue(QStringLiteral("tenant"), items), QStringLiteral("a&b"));

    // With no scopes the parameter is left out altogether, which lets the server choose its
    // default; an empty scope would be a different request.
    parameters.scopes.clear();
    const auto withoutScope = authorizationURL(QUrl(QStringLiteral("https://as.example/authorize")), parameters);
    ASSERT_TRUE(withoutScope);
    EXPECT_FALSE(queryValue(QStringLiteral("scope"), queryItems(*withoutScope)));
    // The text is searched too, so that a scope parameter without a value would also be noticed.
    EXPECT_FALSE(withoutScope->toString().contains(QLatin1String("scope")));
}

TEST(OAuthAuthorizationURL, ScopesAndResource)
{
    const QStringList a{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    const QStringList c{QStringLiteral("c")};
    const QStringList d{QStringLiteral("d")};
    // The first list that is not empty wins, in the order of the arguments, and the lists are not
    // merged. Here the first is empty, so a, b, a is taken and its repeated "a" dropped, with the
    // order of first appearance kept.
    EXPECT_EQ(chooseScopes({}, a, c, d), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The first argument outranks the longer second list.
    EXPECT_EQ(chooseScopes(c, a, {}, d), c);
    EXPECT_EQ(chooseScopes({}, {}, {}, d), d);
    // Four empty lists give an empty result, the case in which the URL has no scope parameter.
    EXPECT_EQ(chooseScopes({}, {}, {}, {}), QStringList());

    const QUrl endpoint(QStringLiteral("https://mcp.example/mcp"));
    // The resource named by the metadata is trimmed before use, because the token request repeats
    // it and a stray newline would be encoded into it.
    EXPECT_EQ(resourceIndicator(QStringLiteral("  https://r.example/mcp \n"), endpoint), QStringLiteral("https://r.example/mcp"));
    // A blank resource counts as none, and the endpoint's own address takes its place.
    EXPECT_EQ(resourceIndicator(QStringLiteral("   "), endpoint), QStringLiteral("https://mcp.example/mcp"));
    EXPECT_EQ(resourceIndicator(std::nullopt, endpoint), QStringLiteral("https://mcp.example/mcp"));
}

// An error parameter is looked at before the state, so a refusal is reported as such even when the
// server left the state out. The code is looked at last, and so is not accepted from a callback
// that belongs to another sign-in.
TEST(OAuthCallback, ChecksErrorThenStateThenCode)
{
    // The mixed letter case matters: one row returns the same letters with their case swapped and
    // has to be refused.
    const QString state = QStringLiteral("Abc-123_state");
    // The description is preferred over the error code as text, and form decoding applies to it:
    // "Not+now%2B" reads "Not now+". A present but empty error still ends the sign-in, even beside
    // a valid code and state. Parameter names depend on letter case, so "Code" is not a code.
    struct {
        const char *query;
        std::optional<MCPAuthorizationError> error;
        // Left empty in the rows that expect an error, where no code is returned to compare it
        // with.
        const char *code;
    } const cases[] = {
        {"code=the%2Bcode&state=Abc-123_state", std::nullopt, "the+code"},
        {"error=access_denied&state=Abc-123_state", MCPAuthorizationError::oauthDenied(QStringLiteral("access_denied")), ""},
        {"error=access_denied&error_description=No%20thanks", MCPAuthorizationError::oauthDenied(QStringLiteral("No thanks")), ""},
        {"error=access_denied&error_description=Not+now%2B", MCPAuthorizationError::oauthDenied(QStringLiteral("Not now+")), ""},
        {"error=&code=x&state=Abc-123_state", MCPAuthorizationError::oauthDenied(QString()), ""},
        {"code=x&state=abc-123_STATE", MCPAuthorizationError::oauthStateMismatch(), ""},
        {"code=x", MCPAuthorizationError::oauthStateMismatch(), ""},
        {"code=x&state", MCPAuthorizationError::oauthStateMismatch(), ""},
        {"code=&state=Abc-123_state", MCPAuthorizationError::oauthCallbackInvalid(), ""},
        {"state=Abc-123_state", MCPAuthorizationError::oauthCallbackInvalid(), ""},
        {"Code=x&state=Abc-123_state", MCPAuthorizationError::oauthCallbackInvalid(), ""},
    };
    for (const auto &c : cases) {
        const QUrl callback(QStringLiteral("http://127.0.0.1/callback?") + QString::fromLatin1(c.query));
        try {
            const QString code = authorizationCodeFromCallback(callback, state);
            // Getting here means that nothing was thrown, so a row that expects an error fails at
            // this check.
            EXPECT_FALSE(c.error) << c.query;
            EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.query;
        } catch (const MCPAuthorizationError &error) {
            // Stops the test before the next line dereferences an empty optional when a row that
            // should succeed throws.
            ASSERT_TRUE(c.error) << c.query << ": " << error.what();
            // Compares the carried text as well as the case, which is how the rows tell a
            // description from a bare error code.
            EXPECT_EQ(error, *c.error) << c.query;
        }
    }
    EXPECT_EQ(MCPAuthorizationError::oauthDenied(QStringLiteral("access_denied")).message(), QStringLiteral("access_denied"));
}

} // namespace
} // namespace tessary
