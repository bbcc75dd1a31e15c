#pragma once

#include "Tessary/config/ProviderAccountConfiguration.h"
#include "Tessary/config/RemoteConfigurationError.h"
#include "Tessary/config/StrictDecoding.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPProvider.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

// The jobs a managed provider fills in the studio.
enum class MCPProviderRole { storyboardWorkspace, imageGeneration, videoGeneration, musicGeneration, speechGeneration };

[[nodiscard]] QString rawValue(MCPProviderRole role);
[[nodiscard]] std::optional<MCPProviderRole> providerRoleFromRawValue(QStringView text);

// The list tool's argument names; an absent name means that argument is never sent.
struct ProviderLibraryArgumentConfiguration {
    std::optional<QString> cursor;
    std::optional<QString> limit;
    std::optional<QString> kind;
    std::optional<QString> query;

    bool operator==(const ProviderLibraryArgumentConfiguration &) const = default;
    [[nodiscard]] static ProviderLibraryArgumentConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

// Alternative member names under which each value lies in the library tools' results.
struct ProviderLibraryResultConfiguration {
    QStringList items;
    QStringList nextCursor;
    QStringList hasMore;
    QStringList totalCount;
    QStringList account;
    QStringList id;
    QStringList kind;
    QStringList title;
    QStringList mediaURL;
    QStringList thumbnailURL;
    QStringList downloadURL;
    QStringList prompt;
    QStringList provider;
    QStringList model;
    QStringList status;
    QStringList duration;
    QStringList aspectRatio;
    QStringList createdAt;
    QStringList email;
    QStringList accountName;
    QStringList avatarURL;
    QStringList accountID;

    bool operator==(const ProviderLibraryResultConfiguration &) const = default;
    [[nodiscard]] static ProviderLibraryResultConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    // `items`, `id`, `kind` and `mediaURL` not empty; no list above 24 names; every name a tool-name token.
    [[nodiscard]] bool isValid() const;
};

struct ProviderLibraryConfiguration {
    bool enabled = false;
    std::optional<QString> profileTool;
    QString listTool;
    qint64 pageSize = 0;
    ProviderLibraryArgumentConfiguration arguments;
    ProviderLibraryResultConfiguration result;

    bool operator==(const ProviderLibraryConfiguration &) const = default;
    [[nodiscard]] static ProviderLibraryConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] bool isValid() const;

    // The list tool's arguments: the page size under `limit`, "all" under `kind`, the cursor under `cursor`
    // when one is given; nothing else.
    [[nodiscard]] JSONValue listArguments(const std::optional<QString> &cursor) const;
};

// A managed MCP server that the configuration supplies.
struct ManagedProviderConfiguration {
    QUuid id;
    QString name;
    ConfigurationURL endpoint;
    MCPProvider::Authentication authentication;
    bool enabled = false;
    std::optional<std::vector<MCPProviderRole>> roles;
    std::optional<ProviderAccountConfiguration> account;
    std::optional<ProviderLibraryConfiguration> library;
    std::vector<MCPToolPolicy> toolPolicies;

    bool operator==(const ManagedProviderConfiguration &) const = default;
    [[nodiscard]] static ManagedProviderConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;

    // Every address is https on the service's own domains, at most 8 sendable extra headers, and a native
    // sign-in callback scheme that matches the callback address and is one of this program's own
    // (isOwnCallbackScheme). The first rule broken decides the error: a foreign callback scheme gives
    // `foreignCallbackScheme`, everything else `insecureProviderEndpoint`.
    [[nodiscard]] std::optional<RemoteConfigurationError> refusal() const;
    [[nodiscard]] bool isValid() const { return !refusal(); }

    // Whether the provider serves a creation kind: unless `roles` is non-empty and lacks the matching role.
    [[nodiscard]] bool serves(CreationKind kind) const;
    [[nodiscard]] bool hasRole(MCPProviderRole role) const;
};

} // namespace tessary
