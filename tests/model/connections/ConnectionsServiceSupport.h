#pragma once

// The fixture of the provider-connection tests against the local stand-in.
#include "ConnectionsTestSupport.h"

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

inline std::vector<QString> toolNames(const MCPServerInfo &info)
{
    std::vector<QString> names;
    for (const auto &tool : info.tools)
        names.push_back(tool.name);
    return names;
}

} // namespace tessary::test
