/*
 * Reads, writes and judges the record of a managed provider together with its media library
 * settings. Decoding checks the shape of the JSON and throws at the faulty path, while ranges,
 * names and addresses are judged afterwards by isValid and refusal, so a record that decodes may
 * still be unacceptable. The library records go through shared member tables that serve both
 * directions. The provider itself is read member by member, because its authentication and its
 * roles need their own conversion. serves and hasRole then answer questions about the decoded
 * roles.
 */
#include "Tessary/config/ManagedProviderConfiguration.h"

#include "Tessary/config/CustomHeaderRule.h"
#include "Tessary/config/RecordFields.h"
#include "Tessary/config/ServiceDomains.h"
#include "Tessary/config/TextRules.h"

#include <array>

namespace tessary {

using recordfields::field;

namespace {

// The order must follow MCPProviderRole: rawValue indexes this array with the enumerator, and
// providerRoleFromRawValue casts the index back. videoGeneration, for instance, is 2 in both
// places. A role inserted in only one of them would shift the names after it.
constexpr std::array<const char *, 5> kRoleNames{
    "storyboardWorkspace", "imageGeneration", "videoGeneration", "musicGeneration", "speechGeneration"};

// The 22 result lists in member order, for validation and encoding alike.
constexpr std::array<std::pair<const char *, QStringList ProviderLibraryResultConfiguration::*>, 22> kResultLists{{
    {"items", &ProviderLibraryResultConfiguration::items},
    {"nextCursor", &ProviderLibraryResultConfiguration::nextCursor},
    {"hasMore", &ProviderLibraryResultConfiguration::hasMore},
    {"totalCount", &ProviderLibraryResultConfiguration::totalCount},
    {"account", &ProviderLibraryResultConfiguration::account},
    {"id", &ProviderLibraryResultConfiguration::id},
    {"kind", &ProviderLibraryResultConfiguration::kind},
    {"title", &ProviderLibraryResultConfiguration::title},
    {"mediaURL", &ProviderLibraryResultConfiguration::mediaURL},
    {"thumbnailURL", &ProviderLibraryResultConfiguration::thumbnailURL},
    {"downloadURL", &ProviderLibraryResultConfiguration::downloadURL},
    {"prompt", &ProviderLibraryResultConfiguration::prompt},
    {"provider", &ProviderLibraryResultConfiguration::provider},
    {"model", &ProviderLibraryResultConfiguration::model},
    {"status", &ProviderLibraryResultConfiguration::status},
    {"duration", &ProviderLibraryResultConfiguration::duration},
    {"aspectRatio", &ProviderLibraryResultConfiguration::aspectRatio},
    {"createdAt", &ProviderLibraryResultConfiguration::createdAt},
    {"email", &ProviderLibraryResultConfiguration::email},
    {"accountName", &ProviderLibraryResultConfiguration::accountName},
    {"avatarURL", &ProviderLibraryResultConfiguration::avatarURL},
    {"accountID", &ProviderLibraryResultConfiguration::accountID},
}};

// An unknown name fails the whole record instead of being dropped. The dereference at the end
// relies on decoding::fail throwing.
MCPProviderRole readRole(const JSONValue &json, const QString &path)
{
    const QString text = decoding::readString(json, path);
    auto role = providerRoleFromRawValue(text);
    if (!role)
        decoding::fail(path, QStringLiteral("unknown provider role \"%1\"").arg(text));
    return *role;
}

bool isOwnHTTPS(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 && !url.host().isEmpty() && isServiceHost(url.host());
}

} // namespace

QString rawValue(MCPProviderRole role)
{
    return QString::fromLatin1(kRoleNames[size_t(role)]);
}

std::optional<MCPProviderRole> providerRoleFromRawValue(QStringView text)
{
    // The comparison is exact and case-sensitive: "ImageGeneration" gives none.
    for (size_t index = 0; index < kRoleNames.size(); ++index) {
        if (text == QLatin1String(kRoleNames[index]))
            return MCPProviderRole(index);
    }
    return std::nullopt;
}

// fromJSON and toJSON below share this table, so a member added to the struct is neither read nor
// written until it is listed here. All four are optional, and an empty object therefore decodes.
constexpr std::tuple kProviderLibraryArgumentFields{
    field(u"cursor", &ProviderLibraryArgumentConfiguration::cursor),
    field(u"limit", &ProviderLibraryArgumentConfiguration::limit),
    field(u"kind", &ProviderLibraryArgumentConfiguration::kind),
    field(u"query", &ProviderLibraryArgumentConfiguration::query)};

ProviderLibraryArgumentConfiguration ProviderLibraryArgumentConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<ProviderLibraryArgumentConfiguration>(json, path, kProviderLibraryArgumentFields);
}

JSONValue ProviderLibraryArgumentConfiguration::toJSON() const
{
    return recordfields::write(*this, kProviderLibraryArgumentFields);
}

ProviderLibraryResultConfiguration ProviderLibraryResultConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    ProviderLibraryResultConfiguration c;
    // Each key is paired with a pointer to its member, so this loop, toJSON and isValid cover the
    // same 22 lists without naming them again.
    for (const auto &[key, member] : kResultLists)
        c.*member = r.stringArray(QString::fromLatin1(key));
    return c;
}

JSONValue ProviderLibraryResultConfiguration::toJSON() const
{
    ObjectWriter w;
    for (const auto &[key, member] : kResultLists)
        w.set(QLatin1String(key), this->*member);
    return w;
}

bool ProviderLibraryResultConfiguration::isValid() const
{
    // These four need at least one alternative name; the other 18 lists may be empty and then
    // simply have no name to look under.
    if (items.isEmpty() || id.isEmpty() || kind.isEmpty() || mediaURL.isEmpty())
        return false;
    for (const auto &[key, member] : kResultLists) {
        const QStringList &names = this->*member;
        // A list of 24 names passes and one of 25 does not. An empty list passes too, since all_of
        // holds for no elements.
        if (names.size() > 24 || !std::all_of(names.begin(), names.end(), [](const QString &n) { return isToolNameToken(n); }))
            return false;
    }
    return true;
}

constexpr std::tuple kProviderLibraryFields{
    field(u"enabled", &ProviderLibraryConfiguration::enabled),
    field(u"profileTool", &ProviderLibraryConfiguration::profileTool),
    field(u"listTool", &ProviderLibraryConfiguration::listTool),
    field(u"pageSize", &ProviderLibraryConfiguration::pageSize),
    field(u"arguments", &ProviderLibraryConfiguration::arguments),
    field(u"result", &ProviderLibraryConfiguration::result)};

ProviderLibraryConfiguration ProviderLibraryConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    return recordfields::read<ProviderLibraryConfiguration>(json, path, kProviderLibraryFields);
}

JSONValue ProviderLibraryConfiguration::toJSON() const
{
    return recordfields::write(*this, kProviderLibraryFields);
}

// `enabled` plays no part, so a library that is switched off must still be well formed. Page sizes
// 1 and 100 pass, 0 and 101 do not.
bool ProviderLibraryConfiguration::isValid() const
{
    // Gathers the list tool and whichever optional names are present, so that one token check
    // covers them; absent names are not faults.
    QStringList names;
    if (profileTool)
        names << *profileTool;
    names << listTool;
    // The loop goes over pointers to the optionals, hence the double dereference: the first
    // reaches the optional, the second its text.
    for (const auto *argument : {&arguments.cursor, &arguments.limit, &arguments.kind, &arguments.query}) {
        if (*argument)
            names << **argument;
    }
    if (!hasLength(listTool, 1, 128) || pageSize < 1 || pageSize > 100)
        return false;
    if (!std::all_of(names.begin(), names.end(), [](const QString &n) { return isToolNameToken(n); }))
        return false;
    return result.isValid();
}

// With pageSize 50, `limit` named "first", `cursor` named "after" and `kind` absent, a first call
// without a cursor gives {"first": 50}, and a later one with cursor "abc" gives {"first": 50,
// "after": "abc"}. The name held in `query` is not used here.
JSONValue ProviderLibraryConfiguration::listArguments(const std::optional<QString> &cursor) const
{
    ObjectWriter w;
    if (arguments.limit)
        w.set(*arguments.limit, JSONValue(double(pageSize)));
    if (arguments.kind)
        w.set(*arguments.kind, QStringLiteral("all"));
    if (arguments.cursor && cursor)
        w.set(*arguments.cursor, *cursor);
    return w;
}

ManagedProviderConfiguration ManagedProviderConfiguration::fromJSON(const JSONValue &json, const QString &path)
{
    const StrictReader r(json, path);
    ManagedProviderConfiguration c;
    c.id = r.uuid(u"id");
    c.name = r.string(u"name");
    c.endpoint = r.url(u"endpoint");
    c.authentication = r.record(u"authentication", [](const JSONValue &value, const QString &authenticationPath) {
        // Checked here because Authentication::fromJSON takes no path and so could not say where
        // the null stood.
        if (value.isNull())
            decoding::fail(authenticationPath, QStringLiteral("required member is null"));
        try {
            return MCPProvider::Authentication::fromJSON(value);
        } catch (const ConfigurationDecodingError &) {
            // Passes unchanged, keeping the path and message it already carries. This clause must
            // stay ahead of the general one to be reached first.
            throw;
        } catch (const std::exception &error) {
            // Other exceptions are turned into a decoding failure at the authentication member, so
            // the caller learns which part of the configuration was at fault.
            decoding::fail(authenticationPath, QString::fromUtf8(error.what()));
        }
    });
    c.enabled = r.boolean(u"enabled");
    // An absent list stays an empty optional, apart from a list with no entries, although serves
    // treats the two alike.
    c.roles = r.optionalArray(u"roles", readRole);
    c.account = r.optionalRecord(u"account", &ProviderAccountConfiguration::fromJSON);
    c.library = r.optionalRecord(u"library", &ProviderLibraryConfiguration::fromJSON);
    c.toolPolicies = r.array(u"toolPolicies", &MCPToolPolicy::fromJSON);
    return c;
}

// Writes the same nine keys that fromJSON asks for, so the two must be changed together. Absent
// account and library records are left out rather than written as null.
JSONValue ManagedProviderConfiguration::toJSON() const
{
    ObjectWriter w;
    w.set(QStringLiteral("id"), id)
        .set(QStringLiteral("name"), name)
        .set(QStringLiteral("endpoint"), endpoint)
        .set(QStringLiteral("authentication"), authentication.toJSON())
        .set(QStringLiteral("enabled"), enabled)
        .setOptionalArray(QStringLiteral("roles"), roles, [](MCPProviderRole role) { return JSONValue(rawValue(role)); })
        .setArray(QStringLiteral("toolPolicies"), toolPolicies, [](const MCPToolPolicy &policy) { return policy.toJSON(); });
    if (account)
        w.set(QStringLiteral("account"), account->toJSON());
    if (library)
        w.set(QStringLiteral("library"), library->toJSON());
    return w;
}

// Addresses are judged first, then custom headers, then key provisioning, and the callback scheme
// last, so a provider with both a foreign host and a foreign scheme reports the insecure endpoint.
// `enabled` is not consulted, and neither is `library`, which has its own isValid.
std::optional<RemoteConfigurationError> ManagedProviderConfiguration::refusal() const
{
    // Collects the addresses so that a single test covers them; a new address member in the
    // account or authentication records has to be added here to be judged. The callback address is
    // left out on purpose of the https rule, since its scheme is compared further down.
    std::vector<QUrl> addresses{endpoint.url};
    if (authentication.oauth && authentication.oauth->clientMetadataURL)
        addresses.push_back(*authentication.oauth->clientMetadataURL);
    if (account) {
        addresses.push_back(account->signInURL.url);
        addresses.push_back(account->keyManagementURL.url);
        if (account->nativeOAuth) {
            addresses.push_back(account->nativeOAuth->authorizationURL.url);
            if (account->nativeOAuth->exchange)
                addresses.push_back(account->nativeOAuth->exchange->endpoint.url);
        }
        if (account->passwordLogin)
            addresses.push_back(account->passwordLogin->endpoint.url);
        if (account->apiKeyProvisioning)
            addresses.push_back(account->apiKeyProvisioning->endpoint.url);
    }
    if (!std::all_of(addresses.begin(), addresses.end(), isOwnHTTPS))
        return RemoteConfigurationError::insecureProviderEndpoint();

    if (authentication.headers.size() > 8)
        return RemoteConfigurationError::insecureProviderEndpoint();
    for (const auto &header : authentication.headers) {
        if (customHeaderRefusal(header.name, header.value))
            return RemoteConfigurationError::insecureProviderEndpoint();
    }

    // The account token goes out under the provisioning header and cookie: the same rule as custom headers.
    if (account && account->apiKeyProvisioning) {
        const auto &provisioning = *account->apiKeyProvisioning;
        // The prefix is passed as the header's value, being the part of it that the configuration
        // supplies.
        if (customHeaderRefusal(provisioning.authorizationHeader, provisioning.authorizationPrefix))
            return RemoteConfigurationError::insecureProviderEndpoint();
        // An absent cookie name is accepted; a present one, even if empty, has to pass the token
        // test.
        if (provisioning.cookieName && !isHTTPToken(*provisioning.cookieName))
            return RemoteConfigurationError::insecureProviderEndpoint();
    }

    if (account && account->nativeOAuth) {
        const auto &oauth = *account->nativeOAuth;
        const QString callbackScheme = oauth.callbackURL.url.scheme();
        if (callbackScheme.isEmpty() || callbackScheme.compare(oauth.callbackScheme, Qt::CaseInsensitive) != 0)
            return RemoteConfigurationError::insecureProviderEndpoint();
        // The program registers itself as the desktop's handler of this scheme; a well-known one (ssh, mailto,
        // file, https, ...) would take those addresses over from the programs that own them.
        if (!isOwnCallbackScheme(oauth.callbackScheme))
            return RemoteConfigurationError::foreignCallbackScheme();
    }
    return std::nullopt;
}

// False when `roles` is absent, where serves answers true. It is also the way to ask about
// storyboardWorkspace, which no creation kind maps to.
bool ManagedProviderConfiguration::hasRole(MCPProviderRole role) const
{
    return roles && std::find(roles->begin(), roles->end(), role) != roles->end();
}

bool ManagedProviderConfiguration::serves(CreationKind kind) const
{
    // No roles means no restriction. With {imageGeneration} images are served and videos are not;
    // with {storyboardWorkspace} alone, none of the four kinds below is.
    if (!roles || roles->empty())
        return true;
    switch (kind) {
    case CreationKind::image: return hasRole(MCPProviderRole::imageGeneration);
    case CreationKind::video: return hasRole(MCPProviderRole::videoGeneration);
    case CreationKind::music: return hasRole(MCPProviderRole::musicGeneration);
    case CreationKind::speech: return hasRole(MCPProviderRole::speechGeneration);
    }
    // Reached only by a value outside the cases above. Without a default label, compilers that
    // check enum switches can point out a newly added kind.
    return true;
}

} // namespace tessary
