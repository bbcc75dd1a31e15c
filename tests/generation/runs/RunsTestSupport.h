/*
 * Builds the setup for tests of the runs that describe a provider by hand instead of talking to a
 * service. The fixture attaches the connections and the runs to one model, then adds a provider
 * and selects it. It makes no connect call: connectTools writes the tool list and the connected
 * status straight into the model's state. Draft and configuration edits go through a copy that is
 * handed back to the model.
 */
#pragma once

// A model with the provider connections and the generation runs attached, one connected provider and a routing
// section that sends tools named "*video*" to videos and "*image*" to pictures.
#include "tests/model/ModelTestSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/ProviderConnections.h"

namespace tessary::test {

// The default schema has just a prompt property, the name the routing aliases below know. A test
// passes its own schema when a tool should take more.
inline MCPTool runsTool(const char *name, const char *schema = R"({"type":"object","properties":{"prompt":{"type":"string"}}})")
{
    return MCPTool{QString::fromLatin1(name), std::nullopt, JSONValue::parse(QByteArray(schema))};
}

inline TessaryRemoteConfiguration runsConfiguration(std::vector<ManagedProviderConfiguration> managed = {})
{
    TessaryRemoteConfiguration document = configuration("1", std::move(managed));
    document.routing.aliases.prompt = {QStringLiteral("prompt")};
    document.routing.aliases.model = {QStringLiteral("model")};
    // A tool is sorted by a word in its name alone, so one called make_video falls under Video and
    // one with neither word matches no rule here.
    document.routing.matchRules[QStringLiteral("Video")] = {{50, {}, {QStringLiteral("video")}, {}}};
    document.routing.matchRules[QStringLiteral("Image")] = {{50, {}, {QStringLiteral("image")}, {}}};
    return document;
}

struct RunsFixture : ModelFixture {
    explicit RunsFixture(TessaryRemoteConfiguration local = runsConfiguration())
        : ModelFixture(std::move(local))
        , model(makeModel())
        , connections(ProviderConnections::attach(*model))
        , runs(GenerationRuns::attach(*model))
    {
        provider = MCPProvider{QUuid::createUuid(), QStringLiteral("Own"), QUrl(QStringLiteral("https://own.example/mcp")),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        auto providers = model->providers();
        // The list is copied and extended, so providers the model already has stay in place.
        providers.push_back(provider);
        model->setProviders(providers);
        model->setSelectedProviderID(provider.id);
    }
    void connectTools(std::vector<MCPTool> tools)
    {
        // The tools go in before the status, so whatever looks for them on seeing the provider
        // connected finds them.
        connections->setServerInfo(provider.id, MCPServerInfo{QStringLiteral("own"), std::nullopt, std::nullopt, std::move(tools)});
        model->setConnectionStatus(provider.id, ConnectionStatus::connected(1));
    }
    void editDraft(const std::function<void(GenerationDraft &)> &change)
    {
        GenerationDraft draft = model->draft();
        change(draft);
        model->setDraft(draft);
    }
    void setConfiguration(const std::function<void(TessaryRemoteConfiguration &)> &change)
    {
        TessaryRemoteConfiguration document = model->configuration();
        change(document);
        model->setConfiguration(document);
    }

    // Must stay declared ahead of the two pointers: members are initialised in this order, and
    // both attach calls dereference the model.
    std::unique_ptr<AppModel> model;
    ProviderConnections *connections;
    GenerationRuns *runs;
    MCPProvider provider;
};

// A piece of work started on the service and saved for following, outside any storyboard.
inline PendingGeneration runsPendingJob(const QUuid &providerID, CreationKind kind, const char *jobID)
{
    PendingGeneration job;
    job.id = QUuid::createUuid();
    job.createdAt = QDateTime::currentDateTimeUtc();
    job.providerID = providerID;
    job.providerName = QStringLiteral("Own");
    job.kind = kind;
    job.prompt = QStringLiteral("A lighthouse at dusk");
    job.jobID = QString::fromLatin1(jobID);
    job.statusToolName = QStringLiteral("get_generation_status");
    return job;
}

// Each call makes a new id, so two references with the same role and address still count as
// different.
inline ReferenceAsset runsReference(ReferenceRole role, const char *url = "https://media.example/a.png")
{
    return ReferenceAsset{QUuid::createUuid(), QUrl(QString::fromLatin1(url)), role, {}};
}

} // namespace tessary::test
