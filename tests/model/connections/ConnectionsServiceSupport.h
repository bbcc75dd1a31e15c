#pragma once

// The fixture of the provider-connection tests against the local stand-in.
#include "ConnectionsTestSupport.h"

#include "Tessary/config/ManagedProviderConfiguration.h"
#include "tests/qaservice/QAService.h"

#include <optional>
#include <vector>

namespace tessary::test {

struct ServiceFixture : ModelFixture {
    using Kind = MCPProvider::Authentication::Kind;

    explicit ServiceFixture(TessaryRemoteConfiguration local = configuration("1"))
        : ModelFixture(std::move(local))
    {
        service.reset();
    }

    // Builds the model with the connection features attached; returns the first of them.
    ProviderConnections &start()
    {
        model = makeModel();
        features.emplace(*model);
        connections = features->connections;
        return *connections;
    }

    // A provider of the person's for the stand-in's MCP endpoint.
    MCPProvider addOwn(const char *name = "Stand-in", Kind kind = Kind::bearer)
    {
        MCPProvider provider{QUuid::createUuid(), QString::fromLatin1(name), service.httpEndpoint(),
            MCPProvider::Authentication(kind), false};
        auto list = model->providers();
        list.push_back(provider);
        model->setProviders(list);
        return provider;
    }

    MCPStoredCredential key() const
    {
        MCPStoredCredential credential;
        credential.secret = service.key();
        return credential;
    }

    std::optional<QByteArray> keychainItem(const QUuid &id) const
    {
        return keychain->item(environment.credentialsService(), KeychainStore::providerAccount(id));
    }

    int initializeCount() const
    {
        int count = 0;
        for (const auto &entry : service.log()) {
            if (entry.method == QLatin1String("POST") && entry.body.contains("\"initialize\""))
                ++count;
        }
        return count;
    }

    QAService service;
    std::unique_ptr<AppModel> model;
    std::optional<ConnectionFeatures> features;
    ProviderConnections *connections = nullptr;
};

// The stand-in's library as its "list_library" tool serves it: pages of two through "cursor", "limit" and "kind",
// read under the stand-in's own names. Neither a profile tool nor the account's id is set.
inline ProviderLibraryConfiguration standInLibrary()
{
    ProviderLibraryConfiguration library;
    library.enabled = true;
    library.listTool = QStringLiteral("list_library");
    library.pageSize = 2;
    library.arguments.cursor = QStringLiteral("cursor");
    library.arguments.limit = QStringLiteral("limit");
    library.arguments.kind = QStringLiteral("kind");
    auto &names = library.result;
    names.items = {QStringLiteral("items")};
    names.nextCursor = {QStringLiteral("next_cursor")};
    names.hasMore = {QStringLiteral("has_more")};
    names.totalCount = {QStringLiteral("total_count")};
    names.account = {QStringLiteral("account")};
    names.id = {QStringLiteral("id")};
    names.kind = {QStringLiteral("kind")};
    names.title = {QStringLiteral("title")};
    names.mediaURL = {QStringLiteral("url")};
    names.createdAt = {QStringLiteral("created_at")};
    names.email = {QStringLiteral("email")};
    return library;
}

inline std::vector<QString> toolNames(const MCPServerInfo &info)
{
    std::vector<QString> names;
    for (const auto &tool : info.tools)
        names.push_back(tool.name);
    return names;
}

} // namespace tessary::test
