#pragma once

#include "Tessary/config/ManagedProviderConfiguration.h"
#include "Tessary/config/RemoteConfigurationError.h"
#include "Tessary/config/RoutingConfiguration.h"
#include "Tessary/config/StudioUIConfiguration.h"
#include "Tessary/config/WorkspaceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"

#include <QByteArrayView>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// The document that steers the program: managed providers, workspaces, routing, interface choices, feature
// switches and texts. A copy is used only after it decodes strictly and passes `validate`.
struct TessaryRemoteConfiguration {
    // Language code -> (text key -> text).
    using Localizations = std::map<QString, std::map<QString, QString>>;

    qint64 schemaVersion = 0;
    QString revision;
    qint64 refreshIntervalSeconds = 0;
    std::vector<ManagedProviderConfiguration> providers;
    std::optional<std::vector<WorkspaceConfiguration>> workspaces;
    RoutingConfiguration routing;
    StudioUIConfiguration ui;
    FeatureConfiguration features;
    std::optional<Localizations> localizations;

    // Out of line, so that the many files that hold a configuration (every one that includes the model) do not
    // each compile the copying, destruction and comparison of all its sections.
    TessaryRemoteConfiguration();
    ~TessaryRemoteConfiguration();
    TessaryRemoteConfiguration(const TessaryRemoteConfiguration &);
    TessaryRemoteConfiguration(TessaryRemoteConfiguration &&) noexcept;
    TessaryRemoteConfiguration &operator=(const TessaryRemoteConfiguration &);
    TessaryRemoteConfiguration &operator=(TessaryRemoteConfiguration &&) noexcept;
    bool operator==(const TessaryRemoteConfiguration &) const;

    // Throws ConfigurationDecodingError for a document that does not decode strictly.
    [[nodiscard]] static TessaryRemoteConfiguration fromJSON(const JSONValue &json);
    // Parses and decodes; a JSON syntax error is reported as a ConfigurationDecodingError too.
    [[nodiscard]] static TessaryRemoteConfiguration decode(QByteArrayView utf8);
    [[nodiscard]] JSONValue toJSON() const;

    // Applies the document's rules in order and throws the RemoteConfigurationError of the first that fails:
    // `unsupportedSchema` for another schema version, `insecureProviderEndpoint` for a provider that fails
    // its own check, `invalidPayload` for every other rule.
    void validate(qint64 supportedSchemaVersion) const;

    // The managed provider with this id, if any.
    [[nodiscard]] const ManagedProviderConfiguration *provider(const QUuid &id) const;
};

} // namespace tessary
