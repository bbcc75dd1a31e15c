#pragma once

// Shared pieces of the provider-connection tests: tools and providers made in code, and a model with the
// connection features attached as the program attaches them.
#include "../ModelTestSupport.h"

#include "Tessary/model/CustomServices.h"
#include "Tessary/model/ManagedAccountSignIn.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/model/QAOverride.h"

namespace tessary::test {

// Ids of managed providers the connection tests put in their configurations.
inline constexpr char kManagedA[] = "{11111111-1111-1111-1111-111111111111}";
inline constexpr char kManagedB[] = "{22222222-2222-2222-2222-222222222222}";
inline constexpr char kManaged[] = "{33333333-3333-3333-3333-333333333333}";

inline MCPTool tool(const char *name, JSONValue schema = JSONValue::object({{"type", "object"}}))
{
    return MCPTool{QString::fromLatin1(name), QStringLiteral("about ") + QString::fromLatin1(name), std::move(schema)};
}

inline MCPServerInfo serverWithTools(std::vector<MCPTool> tools)
{
    return MCPServerInfo{QStringLiteral("server"), QStringLiteral("1"), std::nullopt, std::move(tools)};
}

inline MCPProvider ownProvider(const char *name, const char *address)
{
    return MCPProvider{QUuid::createUuid(), QString::fromLatin1(name), QUrl(QString::fromLatin1(address)),
        MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
}

// The connection features of a model, attached in the program's order.
struct ConnectionFeatures {
    explicit ConnectionFeatures(AppModel &model)
        : connections(ProviderConnections::attach(model))
        , services(CustomServices::attach(model))
        , signIn(ManagedAccountSignIn::attach(model))
        , qaOverride(QAOverride::attach(model))
    {
    }
    ProviderConnections *connections;
    CustomServices *services;
    ManagedAccountSignIn *signIn;
    QAOverride *qaOverride;
};

// A model in a temporary folder with the connection features attached.
struct ConnectionsFixture : ModelFixture {
    explicit ConnectionsFixture(TessaryRemoteConfiguration local = configuration("1"))
        : ModelFixture(std::move(local))
        , model(makeModel())
        , features(*model)
        , connections(features.connections)
    {
    }
    QUuid managedID(const char *text) const { return QUuid::fromString(QString::fromLatin1(text)); }

    std::unique_ptr<AppModel> model;
    ConnectionFeatures features;
    ProviderConnections *connections;
};

} // namespace tessary::test
