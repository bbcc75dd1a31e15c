/*
 * Converts provider records between JSON and the program's value types, and decides which URLs may
 * serve as endpoints. Reading runs top down: the provider's reader passes its "authentication"
 * value to the strategy's reader, which passes header templates and OAuth settings on to theirs,
 * and writing follows the same nesting. A failure at one of these levels leaves as an exception,
 * so the caller gets no half-read provider. Both directions share one table of raw values indexed
 * by the strategy enum, while the bare-string names serve reading only.
 */
#include "Tessary/mcp/MCPProvider.h"

#include "Tessary/mcp/JSONMembers.h"
#include "Tessary/mcp/LoopbackHost.h"
#include "Tessary/platform/TextForms.h"

#include <array>

namespace tessary {

namespace {

using Kind = MCPProvider::Authentication::Kind;

// Indexed by the numeric value of Kind, so the order must match the enum: Kind::bearer is 2 and
// gives "bearerToken". Reordering one without the other would make stored providers read back with
// a different strategy.
constexpr std::array<const char *, 6> kRawValues = {"oauth", "providerBootstrap", "bearerToken",
                                                     "apiKeyHeader", "basic", "none"};

// The names a strategy may be given as a bare string (older stored lists and hand-written configurations).
struct StrategyName {
    const char *text;
    Kind kind;
};
// Names are matched exactly, case included, which is why "Basic" and "basic" each have an entry.
// The six raw values are listed as well, so a bare raw value is also accepted.
constexpr StrategyName kStrategyNames[] = {
    {"Bearer key", Kind::bearer},
    {"bearer", Kind::bearer},
    {"bearerToken", Kind::bearer},
    {"X-Api-Key", Kind::apiKey},
    {"apiKey", Kind::apiKey},
    {"apiKeyHeader", Kind::apiKey},
    {"No authentication", Kind::none},
    {"none", Kind::none},
    {"OAuth", Kind::oauth},
    {"oauth", Kind::oauth},
    {"Provider sign-in", Kind::providerBootstrap},
    {"providerBootstrap", Kind::providerBootstrap},
    {"Basic authentication", Kind::basic},
    {"Basic", Kind::basic},
    {"basic", Kind::basic},
};

} // namespace

MCPAuthenticationHeader MCPAuthenticationHeader::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "MCPAuthenticationHeader");
    return {reader.string("name"), reader.string("value")};
}

JSONValue MCPAuthenticationHeader::toJSON() const
{
    return JSONValue::object({{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
}

MCPOAuthClientConfiguration MCPOAuthClientConfiguration::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "MCPOAuthClientConfiguration");
    MCPOAuthClientConfiguration configuration;
    configuration.clientID = reader.optionalString("clientID");
    configuration.clientMetadataURL = reader.optionalURL("clientMetadataURL");
    configuration.scopes = reader.optionalStringList("scopes");
    configuration.tokenEndpointAuthMethod = reader.optionalString("tokenEndpointAuthMethod");
    return configuration;
}

JSONValue MCPOAuthClientConfiguration::toJSON() const
{
    JSONValue::Object object;
    if (clientID)
        object.emplace(QStringLiteral("clientID"), *clientID);
    if (clientMetadataURL)
        object.emplace(QStringLiteral("clientMetadataURL"), json::urlText(*clientMetadataURL));
    // An empty list is still written, as [], so it stays distinct from absent scopes. Header
    // templates differ: there an empty list is left out.
    if (scopes) {
        JSONValue::Array array;
        for (const QString &scope : *scopes)
            array.emplace_back(scope);
        object.emplace(QStringLiteral("scopes"), std::move(array));
    }
    if (tokenEndpointAuthMethod)
        object.emplace(QStringLiteral("tokenEndpointAuthMethod"), *tokenEndpointAuthMethod);
    return object;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<Kind> &MCPProvider::Authentication::allKinds()
{
    static const std::vector<Kind> kinds = {Kind::oauth, Kind::providerBootstrap, Kind::bearer,
                                            Kind::apiKey, Kind::basic, Kind::none};
    return kinds;
}

QString MCPProvider::Authentication::rawValue(Kind kind)
{
    // The kind must be one of the six enumerators, since it indexes the table directly.
    return QString::fromLatin1(kRawValues[size_t(kind)]);
}

std::optional<Kind> MCPProvider::Authentication::kindFromRawValue(QStringView text)
{
    // The position found is itself the kind: "basic" sits at index 4, which is Kind::basic. The
    // match is case-sensitive.
    for (size_t index = 0; index < kRawValues.size(); ++index) {
        if (text == QLatin1String(kRawValues[index]))
            return Kind(index);
    }
    return std::nullopt;
}

MCPProvider::Authentication MCPProvider::Authentication::fromJSON(const JSONValue &json)
{
    // A JSON string is settled entirely in this block, by a return or a throw, so the object
    // reading below never sees one.
    if (const auto text = json.asString()) {
        for (const StrategyName &name : kStrategyNames) {
            if (*text == QLatin1String(name.text))
                return Authentication(name.kind);
        }
        throw JSONDecodeError("Unsupported MCP authentication strategy " + text->toStdString());
    }
    const json::MemberReader reader(json, "MCPProvider.Authentication");
    // Inside the object only the raw values count ("bearer" is a bare-string name, not a raw value).
    const auto kind = kindFromRawValue(reader.string("type"));
    // The failure has to leave by exception, because the kind is dereferenced right after.
    if (!kind)
        reader.fail("type", "is not a known authentication strategy");
    Authentication authentication(*kind);
    // Without this member the vector stays empty. One header that cannot be read fails the whole
    // strategy instead of being skipped.
    if (const JSONValue *headers = reader.optional("headers")) {
        const auto *array = headers->asArray();
        if (!array)
            reader.fail("headers", "is not an array");
        for (const JSONValue &header : *array)
            authentication.headers.push_back(MCPAuthenticationHeader::fromJSON(header));
    }
    // Read whatever the type is, so settings stored beside a strategy other than OAuth survive a
    // read and a write.
    if (const JSONValue *oauth = reader.optional("oauth"))
        authentication.oauth = MCPOAuthClientConfiguration::fromJSON(*oauth);
    return authentication;
}

JSONValue MCPProvider::Authentication::toJSON() const
{
    JSONValue::Object object;
    // The raw value is written even if the strategy was read from a bare string: "Basic key" style
    // names are not kept, so "Basic" comes back as {"type": "basic"}.
    object.emplace(QStringLiteral("type"), rawValue(type));
    if (!headers.empty()) {
        JSONValue::Array array;
        for (const MCPAuthenticationHeader &header : headers)
            array.push_back(header.toJSON());
        object.emplace(QStringLiteral("headers"), std::move(array));
    }
    if (oauth)
        object.emplace(QStringLiteral("oauth"), oauth->toJSON());
    return object;
}

MCPProvider MCPProvider::fromJSON(const JSONValue &json)
{
    const json::MemberReader reader(json, "MCPProvider");
    MCPProvider provider;
    provider.id = reader.uuid("id");
    provider.name = reader.string("name");
    provider.endpoint = reader.url("endpoint");
    // Handed over as a raw JSON value, since it may be either a string or an object and only the
    // strategy's reader tells them apart.
    provider.authentication = Authentication::fromJSON(reader.required("authentication"));
    provider.isBuiltIn = reader.boolean("isBuiltIn");
    return provider;
}

JSONValue MCPProvider::toJSON() const
{
    return JSONValue::object({
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("endpoint"), json::urlText(endpoint)},
        {QStringLiteral("authentication"), authentication.toJSON()},
        {QStringLiteral("isBuiltIn"), isBuiltIn},
    });
}

bool isAllowedEndpointURL(const QUrl &url)
{
    // A relative URL such as "mcp/v1" can be valid to QUrl and yet has no scheme, so validity
    // alone is not enough.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // The scheme is compared without regard to case. Whatever is not https is left to the loopback
    // check, whose answer is final.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 || isLoopbackHTTPURL(url);
}

} // namespace tessary
