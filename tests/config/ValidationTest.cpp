/*
 * Checks which configuration documents validation accepts and, for the others, which error the
 * first broken rule raises. Each table row changes a fresh minimal document; the parameterised
 * test parses the result, validates it against schema 1 and compares the error and its payload.
 * The builder functions make the providers, headers, accounts and workspaces that the rows put in,
 * valid apart from what a row wants to break. Separate tests cover the error texts and the hosts
 * that count as the service's own. The last one replaces the shared site domain and has to put it
 * back before it ends.
 */
#include "Tessary/config/ServiceDomains.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/mcp/SiteDomain.h"
#include "Tessary/platform/Defaults.h"
#include "tests/config/ConfigurationFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessary;
using namespace tessary::test;

namespace {

using Case = RemoteConfigurationError::Case;

// Copies the provider of the minimal document and replaces only id and enabled, so a row that uses
// it differs from a valid document in nothing else.
JSONValue provider(int number, bool enabled = true)
{
    auto entry = minimalDocument()[u"providers"].at(0);
    // Pads the number with zeros to twelve decimal digits, which keeps the id in UUID form: 2
    // gives an id ending in 000000000002. The workspace rows below spell such ids out, so the
    // pattern must stay in step with them.
    entry = withValue(entry, QStringLiteral("id"), QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')));
    return withValue(entry, QStringLiteral("enabled"), enabled);
}

// Numbers run from 1 to count, so the ids differ and the rule against repeated ids cannot decide
// the rows that test the count.
JSONValue providers(int count)
{
    JSONValue::Array list;
    for (int number = 1; number <= count; ++number)
        list.push_back(provider(number));
    return JSONValue(std::move(list));
}

// The first `disabled` entries are switched off and the rest are on: workspaces(17, 1) gives w0
// disabled and w1 to w16 enabled, which is exactly 16 enabled ones.
JSONValue workspaces(int count, int disabled = 0)
{
    JSONValue::Array list;
    for (int number = 0; number < count; ++number)
        list.push_back(minimalWorkspace(QStringLiteral("w%1").arg(number), number >= disabled));
    return JSONValue(std::move(list));
}

// Builds a bearer token authentication with the given number of custom headers. The first keeps
// the plain name and later ones get their index added, as in X-Extra, X-Extra1, X-Extra2. So
// headers(1, "Host") tests exactly "Host", and the rows that count headers contain no repeated
// name.
JSONValue headers(int count, const QString &name = QStringLiteral("X-Extra"), const QString &value = QStringLiteral("v"))
{
    JSONValue::Array list;
    for (int number = 0; number < count; ++number)
        list.push_back(JSONValue::object({{QStringLiteral("name"), number == 0 ? name : name + QString::number(number)},
            {QStringLiteral("value"), value}}));
    return JSONValue::object({{QStringLiteral("type"), "bearerToken"}, {QStringLiteral("headers"), JSONValue(std::move(list))}});
}

// The defaults form a valid account whose callback address and scheme agree. A row overrides one
// or both to test the callback rules.
JSONValue account(const QString &callbackURL = QStringLiteral("vemaris-tessary://auth/callback"),
    const QString &callbackScheme = QStringLiteral("vemaris-tessary"))
{
    auto value = json(R"({
      "title": "Account", "instructions": "Sign in", "signInURL": "https://vemaris.com/login",
      "keyManagementURL": "https://vemaris.com/keys", "keyHelpLabel": "Keys",
      "nativeOAuth": {"authorizationURL": "https://vemaris.com/authorize", "callbackURL": "x", "callbackScheme": "x",
        "stateParameter": "state", "statePayload": null, "credentialKeys": ["token"], "errorKeys": ["error"]}
    })");
    // Replaces the "x" placeholders of the text above; both are always overwritten, so no row sees
    // them.
    value = withValue(value, QStringLiteral("nativeOAuth.callbackURL"), callbackURL);
    return withValue(value, QStringLiteral("nativeOAuth.callbackScheme"), callbackScheme);
}

// An account whose key provisioning sends the account token under `header` and, when given, as the cookie `cookie`.
JSONValue provisioning(const QString &header, const std::optional<QString> &cookie = std::nullopt,
    const QString &prefix = QStringLiteral("Bearer "))
{
    // The header and prefix are placeholders here too. The endpoint is on the service's own domain
    // over https, so it does not decide the provisioning rows.
    auto value = json(R"({"endpoint": "https://vemaris.com/graphql", "query": "mutation { key }", "variables": {},
      "authorizationHeader": "x", "authorizationPrefix": "x", "rawKeyPath": ["data", "key"], "errorsPath": ["errors"]})");
    value = withValue(value, QStringLiteral("authorizationHeader"), header);
    value = withValue(value, QStringLiteral("authorizationPrefix"), prefix);
    // Without a cookie the key is left out entirely. An empty string is still written, and the row
    // with the empty cookie name depends on that difference.
    if (cookie)
        value = withValue(value, QStringLiteral("cookieName"), *cookie);
    return withValue(account(), QStringLiteral("apiKeyProvisioning"), value);
}

JSONValue policies(const char *text)
{
    return json(text);
}

// One row of the table: a label for failure messages, the change to the minimal document and the
// expected outcome.
struct ValidationCase {
    const char *name;
    // Takes the document by value and returns the changed one, so a row can chain several changes
    // on its own copy.
    std::function<JSONValue(JSONValue)> change;
    std::optional<Case> error; // none: valid
    // The number the error must carry. Only the schema row sets it, to the version found in the
    // document; the other refused rows expect 0.
    qint64 payload = 0;
};

// The path is dotted and a number in it picks a list element: "providers.0.endpoint" is the
// endpoint of the first provider.
JSONValue set(JSONValue document, const char *path, const JSONValue &value)
{
    return withValue(document, QString::fromLatin1(path), value);
}

// An account whose callback address and scheme use the given scheme.
JSONValue callbackScheme(JSONValue document, const char *scheme)
{
    // One name serves both address and scheme, so the rule that they must match is met and the
    // scheme itself decides the row.
    const QString name = QString::fromLatin1(scheme);
    return set(document, "providers.0.account", account(name + QStringLiteral("://auth/callback"), name));
}

// The longest revision allowed; one more character is refused. Length is counted in visible
// characters: the row with combining marks has 128 letters of two UTF-16 units each, 256 units in
// all, and still passes.
const QString kRevision128 = QString(128, u'r');

// Where a limit is tested from both sides, the last accepted and the first refused value stand
// next to each other, such as 60 and 59 seconds. A new rule should get its rows the same way, plus
// a row with two faults if its place in the order matters.
const ValidationCase kCases[] = {
    {"the minimal document", [](JSONValue d) { return d; }, std::nullopt},
    {"schema 2 hides every other fault",
        [](JSONValue d) {
            // Three faults at once. The schema is checked first, so the error is unsupportedSchema
            // with payload 2 and not the invalidPayload that the empty revision or the empty
            // provider list would give. A document of another schema may follow other rules, so
            // judging its fields would say nothing useful.
            d = set(d, "schemaVersion", 2);
            d = set(d, "revision", "");
            return set(d, "providers", JSONValue::Array{});
        },
        Case::unsupportedSchema, 2},
    {"empty revision", [](JSONValue d) { return set(d, "revision", ""); }, Case::invalidPayload},
    {"revision of 128 characters", [](JSONValue d) { return set(d, "revision", kRevision128); }, std::nullopt},
    {"revision of 129 characters", [](JSONValue d) { return set(d, "revision", QString(kRevision128 + u'r')); }, Case::invalidPayload},
    {"revision of 128 clusters with combining marks",
        [](JSONValue d) { return set(d, "revision", QString(128, u'e').replace(QStringLiteral("e"), QStringLiteral("e\u0301"))); }, std::nullopt},
    {"revision that is no number", [](JSONValue d) { return set(d, "revision", "spring-release"); }, std::nullopt},
    {"refresh 59 s", [](JSONValue d) { return set(d, "refreshIntervalSeconds", 59); }, Case::invalidPayload},
    {"refresh 60 s", [](JSONValue d) { return set(d, "refreshIntervalSeconds", 60); }, std::nullopt},
    {"refresh 86400 s", [](JSONValue d) { return set(d, "refreshIntervalSeconds", 86400); }, std::nullopt},
    {"refresh 86401 s", [](JSONValue d) { return set(d, "refreshIntervalSeconds", 86401); }, Case::invalidPayload},
    {"no providers", [](JSONValue d) { return set(d, "providers", JSONValue::Array{}); }, Case::invalidPayload},
    {"32 providers", [](JSONValue d) { return set(d, "providers", providers(32)); }, std::nullopt},
    {"33 providers", [](JSONValue d) { return set(d, "providers", providers(33)); }, Case::invalidPayload},
    {"two providers with one id, one disabled",
        [](JSONValue d) { return set(d, "providers", JSONValue::array({provider(1), provider(1, false)})); },
        Case::invalidPayload},
    {"every provider disabled",
        [](JSONValue d) { return set(d, "providers", JSONValue::array({provider(1, false), provider(2, false)})); },
        Case::invalidPayload},
    {"nothing to create", [](JSONValue d) { return set(d, "ui.enabledCreationKinds", JSONValue::Array{}); }, Case::invalidPayload},
    {"http endpoint on the own domain",
        [](JSONValue d) { return set(d, "providers.0.endpoint", "http://vemaris.com/api/mcp"); }, Case::insecureProviderEndpoint},
    {"https endpoint on another host",
        [](JSONValue d) { return set(d, "providers.0.endpoint", "https://example.org/mcp"); }, Case::insecureProviderEndpoint},
    {"look-alike host without a dot",
        [](JSONValue d) { return set(d, "providers.0.endpoint", "https://evilvemaris.com/mcp"); }, Case::insecureProviderEndpoint},
    {"subdomain of the regional domain",
        [](JSONValue d) { return set(d, "providers.0.endpoint", "https://api.vemaris.eu/mcp"); }, Case::insecureProviderEndpoint},
    {"the regional domain itself", [](JSONValue d) { return set(d, "providers.0.endpoint", "https://vemaris.eu/mcp"); }, std::nullopt},
    {"subdomain of the international domain",
        [](JSONValue d) { return set(d, "providers.0.endpoint", "https://api.vemaris.com/mcp"); }, std::nullopt},
    {"scheme and host in capitals", [](JSONValue d) { return set(d, "providers.0.endpoint", "HTTPS://VEMARIS.COM/mcp"); }, std::nullopt},
    {"endpoint without a host", [](JSONValue d) { return set(d, "providers.0.endpoint", "https:/mcp"); }, Case::insecureProviderEndpoint},
    {"http client metadata address",
        [](JSONValue d) {
            // The endpoint stays valid here; the https rule also covers the client metadata
            // address inside the authentication.
            return set(d, "providers.0.authentication",
                json(R"({"type": "oauth", "oauth": {"clientMetadataURL": "http://vemaris.com/client.json"}})"));
        },
        Case::insecureProviderEndpoint},
    {"eight headers", [](JSONValue d) { return set(d, "providers.0.authentication", headers(8)); }, std::nullopt},
    {"nine headers", [](JSONValue d) { return set(d, "providers.0.authentication", headers(9)); }, Case::insecureProviderEndpoint},
    {"reserved header Host",
        [](JSONValue d) { return set(d, "providers.0.authentication", headers(1, QStringLiteral("Host"))); },
        Case::insecureProviderEndpoint},
    {"framing header Transfer-Encoding",
        [](JSONValue d) { return set(d, "providers.0.authentication", headers(1, QStringLiteral("Transfer-Encoding"))); },
        Case::insecureProviderEndpoint},
    {"header value with a line break",
        [](JSONValue d) {
            // In HTTP/1.1 a line break ends a header field, so the "b" after it would no longer
            // belong to the value. The same value without the break would be ordinary text.
            return set(d, "providers.0.authentication", headers(1, QStringLiteral("X-Key"), QStringLiteral("a\r\nb")));
        },
        Case::insecureProviderEndpoint},
    {"provisioning under Authorization with a cookie",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Authorization"), QStringLiteral("session_token"))); },
        std::nullopt},
    // The provisioning header follows the rule of custom headers; the cookie name must be an HTTP token.
    {"provisioning header Host",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Host"))); }, Case::insecureProviderEndpoint},
    {"provisioning header Content-Length",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("content-length"))); },
        Case::insecureProviderEndpoint},
    {"provisioning header Transfer-Encoding",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Transfer-Encoding"))); },
        Case::insecureProviderEndpoint},
    {"provisioning header Proxy-Authorization",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Proxy-Authorization"))); },
        Case::insecureProviderEndpoint},
    {"provisioning header Cookie",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Cookie"))); }, Case::insecureProviderEndpoint},
    {"provisioning header with a colon",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("X-Key: y"))); }, Case::insecureProviderEndpoint},
    {"provisioning prefix with a line break",
        [](JSONValue d) {
            // The prefix is written into the header value in front of the token, so it has to meet
            // the same rule as a custom header's value.
            return set(d, "providers.0.account", provisioning(QStringLiteral("Authorization"), std::nullopt, QStringLiteral("Bearer\r\nX: ")));
        },
        Case::insecureProviderEndpoint},
    {"provisioning cookie name with =",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Authorization"), QStringLiteral("a=b"))); },
        Case::insecureProviderEndpoint},
    {"provisioning cookie name with ; and a blank",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Authorization"), QStringLiteral("a; b"))); },
        Case::insecureProviderEndpoint},
    {"provisioning cookie name empty",
        [](JSONValue d) { return set(d, "providers.0.account", provisioning(QStringLiteral("Authorization"), QString())); },
        Case::insecureProviderEndpoint},
    {"account with a custom callback scheme", [](JSONValue d) { return set(d, "providers.0.account", account()); }, std::nullopt},
    {"callback scheme HTTPS",
        [](JSONValue d) {
            // The address is https on the service's own domain and would be fine as a page. As a
            // callback scheme https is refused even so, and writing it in capitals does not change
            // that.
            return set(d, "providers.0.account", account(QStringLiteral("https://vemaris.com/callback"), QStringLiteral("HTTPS")));
        },
        Case::foreignCallbackScheme},
    {"callback scheme unlike the callback address",
        [](JSONValue d) {
            // The scheme is one of the program's own, but the address uses "other". That mismatch
            // is reported as insecureProviderEndpoint, whereas foreignCallbackScheme is for a
            // scheme that is not the program's.
            return set(d, "providers.0.account", account(QStringLiteral("other://callback"), QStringLiteral("vemaris-tessary")));
        },
        Case::insecureProviderEndpoint},
    // The program registers itself as the handler of the callback scheme: only schemes of its own pass.
    {"callback scheme in reverse-domain form", [](JSONValue d) { return callbackScheme(d, "com.vemaris.tessary"); }, std::nullopt},
    {"callback scheme of the regional domain", [](JSONValue d) { return callbackScheme(d, "eu.vemaris.signin"); }, std::nullopt},
    {"callback scheme with the program's name", [](JSONValue d) { return callbackScheme(d, "tessary-signin"); }, std::nullopt},
    {"callback scheme in capitals", [](JSONValue d) { return callbackScheme(d, "VEMARIS-TESSARY"); }, std::nullopt},
    {"callback scheme ssh", [](JSONValue d) { return callbackScheme(d, "ssh"); }, Case::foreignCallbackScheme},
    {"callback scheme mailto", [](JSONValue d) { return callbackScheme(d, "mailto"); }, Case::foreignCallbackScheme},
    {"callback scheme ftp", [](JSONValue d) { return callbackScheme(d, "ftp"); }, Case::foreignCallbackScheme},
    {"callback scheme file", [](JSONValue d) { return callbackScheme(d, "file"); }, Case::foreignCallbackScheme},
    {"callback scheme data", [](JSONValue d) { return callbackScheme(d, "data"); }, Case::foreignCallbackScheme},
    {"callback scheme javascript", [](JSONValue d) { return callbackScheme(d, "javascript"); }, Case::foreignCallbackScheme},
    {"callback scheme http", [](JSONValue d) { return callbackScheme(d, "http"); }, Case::foreignCallbackScheme},
    {"callback scheme of another program", [](JSONValue d) { return callbackScheme(d, "com.example.app"); }, Case::foreignCallbackScheme},
    {"callback scheme of a look-alike domain", [](JSONValue d) { return callbackScheme(d, "com.vemarisx.app"); }, Case::foreignCallbackScheme},
    {"callback scheme that only contains the name", [](JSONValue d) { return callbackScheme(d, "x-tessary"); }, Case::foreignCallbackScheme},
    {"foreign callback scheme after an insecure address",
        [](JSONValue d) { return callbackScheme(set(d, "providers.0.endpoint", "http://vemaris.com/mcp"), "ssh"); },
        Case::insecureProviderEndpoint},
    {"sign-in page on another host",
        [](JSONValue d) {
            // The inner call puts the whole account in first. In the other order the account would
            // overwrite the changed sign-in address and the row would test nothing.
            return set(set(d, "providers.0.account", account()), "providers.0.account.signInURL", "https://example.org/login");
        },
        Case::insecureProviderEndpoint},
    {"provider name of 100 characters", [](JSONValue d) { return set(d, "providers.0.name", QString(100, u'n')); }, std::nullopt},
    {"provider name of 101 characters", [](JSONValue d) { return set(d, "providers.0.name", QString(101, u'n')); }, Case::invalidPayload},
    {"the endpoint rule comes before the name rule",
        [](JSONValue d) {
            // Two faults, where the reported error tells which rule ran first: the long name alone
            // would give invalidPayload. The order of the two set calls has no influence on this.
            d = set(d, "providers.0.name", QString(101, u'n'));
            return set(d, "providers.0.endpoint", "http://vemaris.com/mcp");
        },
        Case::insecureProviderEndpoint},
    {"the revision rule comes before the endpoint rule",
        [](JSONValue d) {
            // Same method one step earlier. Together with the row above it fixes the order:
            // revision, then endpoint, then provider name.
            d = set(d, "revision", "");
            return set(d, "providers.0.endpoint", "http://vemaris.com/mcp");
        },
        Case::invalidPayload},
    {"two policies of one name",
        [](JSONValue d) {
            // The second policy is disabled, yet it still counts as a duplicate. Names must be
            // unique over the whole list, not just among enabled policies.
            return set(d, "providers.0.toolPolicies", policies(R"([
              {"name": "a", "enabled": true, "argumentAliases": {}}, {"name": "a", "enabled": false, "argumentAliases": {}}])"));
        },
        Case::invalidPayload},
    {"duration 0",
        [](JSONValue d) {
            // Durations run from 1 to 300, so 0 is the first value below the range.
            return set(d, "providers.0.toolPolicies",
                policies(R"([{"name": "a", "enabled": true, "argumentAliases": {}, "videoCapabilities": {"durations": [0]}}])"));
        },
        Case::invalidPayload},
    {"duration 301 in a model entry",
        [](JSONValue d) {
            // 300 is still allowed, so only 301 can fail, and one bad value in the list is enough.
            // The limits for a single model are checked just like those of the whole tool.
            return set(d, "providers.0.toolPolicies", policies(R"([{"name": "a", "enabled": true, "argumentAliases": {},
              "modelVideoCapabilities": {"m": {"durations": [300, 301]}}}])"));
        },
        Case::invalidPayload},
    {"durations 1 and 300",
        [](JSONValue d) {
            // Both ends of the range belong to it.
            return set(d, "providers.0.toolPolicies",
                policies(R"([{"name": "a", "enabled": true, "argumentAliases": {}, "videoCapabilities": {"durations": [1, 300]}}])"));
        },
        std::nullopt},
    {"negative maximum",
        [](JSONValue d) {
            return set(d, "providers.0.toolPolicies", policies(R"([{"name": "a", "enabled": true, "argumentAliases": {},
              "videoCapabilities": {"maximumReferences": -1}}])"));
        },
        Case::invalidPayload},
    {"exclusive group with an unknown name",
        [](JSONValue d) {
            // A group may only hold reference names that validation knows. An unknown one refuses
            // the document and is not silently skipped.
            return set(d, "providers.0.toolPolicies", policies(R"([{"name": "a", "enabled": true, "argumentAliases": {},
              "videoCapabilities": {"exclusiveReferenceGroups": [["firstFrame", "storyboard"]]}}])"));
        },
        Case::invalidPayload},
    {"library page size 0",
        [](JSONValue d) {
            // The library is switched off here, but its page size is checked all the same.
            // Disabling a library is no way to carry an invalid one along.
            return set(d, "providers.0.library", json(R"({"enabled": false, "listTool": "list", "pageSize": 0,
              "arguments": {}, "result": {"items": ["items"], "nextCursor": [], "hasMore": [], "totalCount": [],
              "account": [], "id": ["id"], "kind": ["kind"], "title": [], "mediaURL": ["url"], "thumbnailURL": [],
              "downloadURL": [], "prompt": [], "provider": [], "model": [], "status": [], "duration": [],
              "aspectRatio": [], "createdAt": [], "email": [], "accountName": [], "avatarURL": [], "accountID": []}})"));
        },
        Case::invalidPayload},
    {"localizations absent", [](JSONValue d) { return without(d, QStringLiteral("localizations")); }, std::nullopt},
    {"a language table with an empty text",
        [](JSONValue d) { return set(d, "localizations", json(R"({"de": {"Hello": ""}})")); }, Case::invalidPayload},
    {"33 languages",
        [](JSONValue d) {
            // The keys l0 to l32 are 33 different languages, each with a non-empty text, so the
            // number of languages decides and not the rule against empty texts.
            JSONValue::Object languages;
            for (int i = 0; i < 33; ++i)
                languages.emplace(QStringLiteral("l%1").arg(i), JSONValue::object({{QStringLiteral("Hello"), "Hallo"}}));
            return set(d, "localizations", JSONValue(std::move(languages)));
        },
        Case::invalidPayload},
    {"16 enabled workspaces", [](JSONValue d) { return set(d, "workspaces", workspaces(16)); }, std::nullopt},
    {"17 enabled workspaces", [](JSONValue d) { return set(d, "workspaces", workspaces(17)); }, Case::invalidPayload},
    {"17 workspaces of which one is disabled", [](JSONValue d) { return set(d, "workspaces", workspaces(17, 1)); }, std::nullopt},
    {"two enabled workspaces of one id",
        [](JSONValue d) { return set(d, "workspaces", JSONValue::array({minimalWorkspace(), minimalWorkspace()})); },
        Case::invalidPayload},
    {"an enabled and a disabled workspace of one id",
        [](JSONValue d) {
            // The disabled workspace does not take part in the check for repeated ids. Providers
            // are stricter: two with one id are refused even if one of them is disabled.
            return set(d, "workspaces", JSONValue::array({minimalWorkspace(), minimalWorkspace(QStringLiteral("storyboard"), false)}));
        },
        std::nullopt},
    {"a disabled workspace that fails its own check",
        [](JSONValue d) {
            // Being disabled spares a workspace the limit of 16 and the check for repeated ids,
            // but not the check of its own fields; an empty id still refuses the document.
            auto workspace = withValue(minimalWorkspace(QStringLiteral("w"), false), QStringLiteral("id"), "");
            return set(d, "workspaces", JSONValue::array({workspace}));
        },
        Case::invalidPayload},
    {"a workspace hosted by a disabled provider",
        [](JSONValue d) {
            // Provider 1 stays enabled because a document without an enabled provider is refused
            // for that reason alone. The workspace names provider 2 by its id ending in 02: its
            // host must be listed, but need not be enabled.
            d = set(d, "providers", JSONValue::array({provider(1), provider(2, false)}));
            auto workspace = withValue(minimalWorkspace(), QStringLiteral("providerId"), "00000000-0000-4000-8000-000000000002");
            return set(d, "workspaces", JSONValue::array({workspace}));
        },
        std::nullopt},
    {"a workspace hosted by an unknown provider",
        [](JSONValue d) {
            // No provider in the document has this id, unlike the row above, where the host is
            // listed but disabled.
            auto workspace = withValue(minimalWorkspace(), QStringLiteral("providerId"), "00000000-0000-4000-8000-000000000099");
            return set(d, "workspaces", JSONValue::array({workspace}));
        },
        Case::invalidPayload},
};

class DocumentValidation : public testing::TestWithParam<ValidationCase> {};

// Runs once for each row. Only the first broken rule is reported, so a row with several faults
// tests the order of the rules.
TEST_P(DocumentValidation, FirstFailingRuleDecides)
{
    const auto &c = GetParam();
    // Parsing stands outside the try block. If fromJSON threw, the test would fail instead of
    // counting it as the expected refusal, so every row must survive parsing and be judged by
    // validate.
    const auto configuration = TessaryRemoteConfiguration::fromJSON(c.change(minimalDocument()));
    // A row without an error must pass. The return matters, since the code below dereferences
    // c.error.
    if (!c.error) {
        // The argument 1 is the schema version accepted here, which is why the row with schema 2
        // is refused.
        EXPECT_NO_THROW(configuration.validate(1)) << c.name;
        return;
    }
    try {
        // If validate returns, the next line records a failure. Without it a document accepted by
        // mistake would pass the test unnoticed, because the checks in the catch block would never
        // run.
        configuration.validate(1);
        ADD_FAILURE() << c.name << ": accepted";
    } catch (const RemoteConfigurationError &error) {
        // Only RemoteConfigurationError is caught; any other exception leaves the test body and is
        // reported as a failure.
        EXPECT_EQ(error.errorCase(), *c.error) << c.name << ": " << error.what();
        EXPECT_EQ(error.payload(), c.payload) << c.name;
    }
}

// The row labels contain blanks and signs that GoogleTest does not allow in test names, so tests
// are named by index from case0. Inserting a row renumbers those after it; the label in the
// failure message tells which row it was.
INSTANTIATE_TEST_SUITE_P(Table, DocumentValidation, testing::ValuesIn(kCases),
    [](const auto &info) { return "case" + std::to_string(info.index); });

// Compares whole texts, so a change of wording in the errors has to be made here as well.
TEST(RemoteConfigurationError, MessagesAreTheFixedTexts)
{
    EXPECT_EQ(RemoteConfigurationError::unsupportedSchema(2).message(),
        QStringLiteral("Configuration schema v2 is not supported by this app."));
    EXPECT_EQ(RemoteConfigurationError::transport(404).message(), QStringLiteral("Configuration server returned HTTP 404."));
    // A number above 999 shows that no digit grouping is applied: 12345, not 12,345.
    EXPECT_EQ(RemoteConfigurationError::transport(12345).message(), QStringLiteral("Configuration server returned HTTP 12345."));
    EXPECT_EQ(RemoteConfigurationError::missingBundledConfiguration().message(), QStringLiteral("The bundled configuration is missing."));
    EXPECT_EQ(RemoteConfigurationError::invalidPayload().message(), QStringLiteral("The configuration payload is incomplete."));
    EXPECT_EQ(RemoteConfigurationError::insecureProviderEndpoint().message(),
        QStringLiteral("The configuration contains a non-HTTPS provider endpoint."));
    EXPECT_EQ(RemoteConfigurationError::foreignCallbackScheme().message(),
        QStringLiteral("The configuration names a sign-in callback scheme that is not this app's own."));
}

// The two domains follow different rules. The international one covers its subdomains at any
// depth, the regional one only itself. Capitals make no difference, and an empty host is not the
// service's own.
TEST(ServiceHost, OwnDomainsAndLookAlikes)
{
    // The look-alikes show how the comparison has to work: "evilvemaris.com" ends in the domain
    // but has no dot before it, and "vemaris.com.evil.org" has it at the start instead of the end.
    const struct {
        const char *host;
        bool own;
    } cases[] = {
        {"vemaris.com", true}, {"VEMARIS.COM", true}, {"www.vemaris.com", true}, {"api.eu.vemaris.com", true},
        {"vemaris.eu", true}, {"Vemaris.EU", true}, {"www.vemaris.eu", false}, {"evilvemaris.com", false},
        {"vemaris.com.evil.org", false}, {"vemaris.co", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isServiceHost(QString::fromLatin1(c.host)), c.own) << c.host;
}

#ifdef TESSARY_TEST_HOOKS
// The host check has to ask the shared site domain on each call; fixed names, or an answer kept
// from an earlier test, would fail here.
TEST(ServiceHost, FollowsTheSiteDomainsInUse)
{
    // Declared before testSite, so it is destroyed after it.
    MemoryDefaults defaults;
    // A subdomain is tested below for the first name, while the second is tested only as the exact
    // host.
    SiteDomain testSite(defaults, {QStringLiteral("vemaris.test"), QStringLiteral("vemaris-eu.test")});
    // The shared pointer now leads to a local object, so it must be reset before this function
    // returns.
    SiteDomain::setSharedForTesting(&testSite);
    EXPECT_TRUE(isServiceHost(u"api.vemaris.test"));
    EXPECT_TRUE(isServiceHost(u"vemaris-eu.test"));
    // The replacement is complete: the usual domain no longer counts while the test domains are in
    // use.
    EXPECT_FALSE(isServiceHost(u"vemaris.com"));
    // Returns to the default site domain. Left out, the pointer would outlive testSite and later
    // tests would use a destroyed object. The checks above are EXPECT and not ASSERT, so a failed
    // one does not leave the function before this line.
    SiteDomain::setSharedForTesting(nullptr);
    // Confirms that the reset took effect and the usual domain counts again.
    EXPECT_TRUE(isServiceHost(u"vemaris.com"));
}
#endif

} // namespace
