/*
 * Turns a configuration document into an object, writes it back as JSON and checks its limits.
 * `decode` parses the bytes and passes the value to `fromJSON`, which reads the sections without
 * testing ranges, counts or duplicates. Those tests belong to `validate`, so call it after
 * decoding and before relying on the values. It stops at the first broken rule, and the helpers in
 * the unnamed namespace report through one shared throwing function.
 */
#include "Tessary/config/TessaryRemoteConfiguration.h"

#include "Tessary/config/TextRules.h"

#include <QSet>

namespace tessary {

TessaryRemoteConfiguration::TessaryRemoteConfiguration() = default;
TessaryRemoteConfiguration::~TessaryRemoteConfiguration() = default;
TessaryRemoteConfiguration::TessaryRemoteConfiguration(const TessaryRemoteConfiguration &) = default;
TessaryRemoteConfiguration::TessaryRemoteConfiguration(TessaryRemoteConfiguration &&) noexcept = default;
TessaryRemoteConfiguration &TessaryRemoteConfiguration::operator=(const TessaryRemoteConfiguration &) = default;
TessaryRemoteConfiguration &TessaryRemoteConfiguration::operator=(TessaryRemoteConfiguration &&) noexcept = default;
// Compares member by member, so an absent `workspaces` and a present but empty list are not equal.
bool TessaryRemoteConfiguration::operator==(const TessaryRemoteConfiguration &) const = default;

namespace {

// Every broken limit ends in this one error, which does not say which limit it was. Since it does
// not return, callers need no `return` after it.
[[noreturn]] void invalid()
{
    throw RemoteConfigurationError::invalidPayload();
}

// An empty map and an empty language table both pass, but an empty key or text does not.
void validateLocalizations(const TessaryRemoteConfiguration::Localizations &localizations)
{
    if (localizations.size() > 32)
        invalid();
    for (const auto &[code, table] : localizations) {
        if (!hasLength(code, 1, 35) || table.size() > 1500)
            invalid();
        for (const auto &[key, text] : table) {
            if (!hasLength(key, 1, 1000) || !hasLength(text, 1, 4000))
                invalid();
        }
    }
}

// Names within one provider must be distinct because `policyForTool` takes the first match, so a
// second policy of the same name would have no effect.
void validateProviderDetails(const ManagedProviderConfiguration &provider)
{
    if (!hasLength(provider.name, 1, 100) || provider.toolPolicies.size() > 128)
        invalid();
    QSet<QString> policyNames;
    for (const auto &policy : provider.toolPolicies)
        policyNames.insert(policy.name);
    // Policies named a, b, a leave 2 names in the set against 3 in the list and are refused. The
    // cast avoids comparing signed with unsigned sizes.
    if (policyNames.size() != qsizetype(provider.toolPolicies.size()))
        invalid();
    for (const auto &policy : provider.toolPolicies) {
        if (!hasLength(policy.name, 1, 128))
            invalid();
        if (policy.modelVideoCapabilities && policy.modelVideoCapabilities->size() > 128)
            invalid();
        if (policy.videoCapabilities && !policy.videoCapabilities->isValid())
            invalid();
        // The entries for single models must meet the same limits as the tool-wide capabilities;
        // one bad entry refuses the whole document.
        if (policy.modelVideoCapabilities) {
            for (const auto &[model, capabilities] : *policy.modelVideoCapabilities) {
                if (!capabilities.isValid())
                    invalid();
            }
        }
    }
}

} // namespace

TessaryRemoteConfiguration TessaryRemoteConfiguration::fromJSON(const JSONValue &json)
{
    const StrictReader r(json, QString());
    TessaryRemoteConfiguration c;
    c.schemaVersion = r.integer(u"schemaVersion");
    c.revision = r.string(u"revision");
    c.refreshIntervalSeconds = r.integer(u"refreshIntervalSeconds");
    c.providers = r.array(u"providers", &ManagedProviderConfiguration::fromJSON);
    c.workspaces = r.optionalArray(u"workspaces", &WorkspaceConfiguration::fromJSON);
    c.routing = r.record(u"routing", &RoutingConfiguration::fromJSON);
    c.ui = r.record(u"ui", &StudioUIConfiguration::fromJSON);
    c.features = r.record(u"features", &FeatureConfiguration::fromJSON);
    // Two levels deep: the outer call walks the language codes and the lambda reads each table's
    // members as strings, with the path handed down to it.
    c.localizations = r.optionalObjectMap(u"localizations", [](const JSONValue &table, const QString &path) {
        return StrictReader::readMembers(table, path, decoding::readString);
    });
    return c;
}

TessaryRemoteConfiguration TessaryRemoteConfiguration::decode(QByteArrayView utf8)
{
    // Declared outside the `try` so that the catch covers parsing alone; errors from `fromJSON`
    // below pass through unchanged.
    std::optional<JSONValue> json;
    try {
        json = JSONValue::parse(utf8);
    } catch (const std::exception &error) {
        throw ConfigurationDecodingError(QString(), QString::fromUtf8(error.what()));
    }
    return fromJSON(*json);
}

JSONValue TessaryRemoteConfiguration::toJSON() const
{
    ObjectWriter w;
    w.set(QStringLiteral("schemaVersion"), schemaVersion)
        .set(QStringLiteral("revision"), revision)
        .set(QStringLiteral("refreshIntervalSeconds"), refreshIntervalSeconds)
        .setArray(QStringLiteral("providers"), providers, [](const auto &provider) { return provider.toJSON(); })
        .setOptionalArray(QStringLiteral("workspaces"), workspaces, [](const auto &workspace) { return workspace.toJSON(); })
        .set(QStringLiteral("routing"), routing.toJSON())
        .set(QStringLiteral("ui"), ui.toJSON())
        .set(QStringLiteral("features"), features.toJSON());
    // An absent map is left out, while a present but empty one is still written, which keeps the
    // two cases apart.
    if (localizations) {
        w.set(QStringLiteral("localizations"),
            ObjectWriter::writeMap(*localizations, [](const std::map<QString, QString> &table) {
                return ObjectWriter::writeMap(table, [](const QString &text) { return JSONValue(text); });
            }));
    }
    return w;
}

void TessaryRemoteConfiguration::validate(qint64 supportedSchemaVersion) const
{
    // 1. The schema this build reads.
    if (schemaVersion != supportedSchemaVersion)
        throw RemoteConfigurationError::unsupportedSchema(schemaVersion);
    // 2-3. Revision and refresh interval.
    if (!hasLength(revision, 1, 128))
        invalid();
    // One minute to one day, both ends included: 60 and 86400 pass, 59 and 86401 do not.
    if (refreshIntervalSeconds < 60 || refreshIntervalSeconds > 86400)
        invalid();
    // 4-6. Providers: 1 to 32, distinct ids, at least one enabled.
    if (providers.empty() || providers.size() > 32)
        invalid();
    // Holds disabled providers too, and is used again in step 13 to check the workspaces.
    QSet<QUuid> providerIds;
    for (const auto &provider : providers)
        providerIds.insert(provider.id);
    if (providerIds.size() != qsizetype(providers.size()))
        invalid();
    if (std::none_of(providers.begin(), providers.end(), [](const auto &provider) { return provider.enabled; }))
        invalid();
    // 7. Something to create.
    if (ui.enabledCreationKinds.empty())
        invalid();
    // 8. Addresses, headers and sign-in callbacks of every provider.
    for (const auto &provider : providers) {
        // The provider supplies the error itself, so this step can throw another kind than
        // `invalidPayload`. Having a loop of its own, it reports a refusal by the last provider
        // ahead of a bad name in the first.
        if (auto refusal = provider.refusal())
            throw *refusal;
    }
    // 9. Names and tool policies.
    for (const auto &provider : providers)
        validateProviderDetails(provider);
    // 10. Library settings.
    for (const auto &provider : providers) {
        if (provider.library && !provider.library->isValid())
            invalid();
    }
    // 11. Texts.
    if (localizations)
        validateLocalizations(*localizations);
    // 12. Enabled workspaces: at most 16, distinct ids (disabled ones are not counted).
    const auto allWorkspaces = workspaces.value_or(std::vector<WorkspaceConfiguration>{});
    // Count and set are compared afterwards: enabled ids a and a give 2 against 1 and are refused,
    // while an enabled a beside a disabled a gives 1 and 1 and passes.
    QSet<QString> enabledIds;
    qsizetype enabledCount = 0;
    for (const auto &workspace : allWorkspaces) {
        if (workspace.enabled) {
            ++enabledCount;
            enabledIds.insert(workspace.id);
        }
    }
    if (enabledCount > 16 || enabledIds.size() != enabledCount)
        invalid();
    // 13. Every workspace, against the ids of all providers (enabled or not).
    for (const auto &workspace : allWorkspaces) {
        // Disabled workspaces are checked here as well, so a malformed one refuses the document
        // even though step 12 ignored it.
        if (!workspace.isValid(providerIds))
            invalid();
    }
}

// The pointer refers into `providers` and dangles once that vector changes or this object is
// destroyed. A disabled provider is returned too, so callers that care must look at `enabled`.
const ManagedProviderConfiguration *TessaryRemoteConfiguration::provider(const QUuid &id) const
{
    for (const auto &candidate : providers) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

} // namespace tessary
