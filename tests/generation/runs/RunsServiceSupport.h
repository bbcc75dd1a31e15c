#pragma once

// The runs against the local stand-in: a model connected to it as the person's provider, with the stand-in's
// generation routing and its raw generation tools.
#include "tests/model/connections/ConnectionsServiceSupport.h"

#include "Tessary/generation/runs/GenerationRuns.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessary::test {

// The stand-in's configuration with its generation routing section.
inline TessaryRemoteConfiguration standInRouting(QAService &service)
{
    TessaryRemoteConfiguration document = configuration("1");
    const JSONValue served = JSONValue::parse(
        service.controlRequest("GET", QStringLiteral("/config/tessary-config-v1.json?routing=generation")));
    document.routing = RoutingConfiguration::fromJSON(served[QStringLiteral("routing")]);
    return document;
}

struct RunsServiceFixture {
    explicit RunsServiceFixture(QJsonObject scenario = {})
        : fixture(standInRouting(probe))
    {
        scenario.insert(QStringLiteral("rawGenerationTools"), true);
        fixture.service.setScenario(scenario);
        connections = &fixture.start();
        runs = GenerationRuns::attach(*fixture.model);
        provider = fixture.addOwn();
        fixture.model->setSelectedProviderID(provider.id);
        run(connections->connect(provider.id, fixture.key(), true));
    }

    AppModel &model() const { return *fixture.model; }

    // A video draft on the stand-in's video tool.
    void videoDraft(const char *prompt = "a lighthouse at dusk")
    {
        GenerationDraft draft = model().draft();
        draft.kind = CreationKind::video;
        draft.prompt = QString::fromLatin1(prompt);
        model().setDraft(draft);
        runs->selectSource(provider.id, QStringLiteral("generate_video"), QStringLiteral("veo-3"));
    }

    // The arguments of every call of a tool, in order.
    [[nodiscard]] std::vector<QJsonObject> toolCalls(const char *name) const
    {
        std::vector<QJsonObject> calls;
        for (const auto &entry : fixture.service.log(0, QStringLiteral("/mcp"))) {
            const auto body = QJsonDocument::fromJson(entry.body).object();
            const auto params = body.value(QStringLiteral("params")).toObject();
            if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
                && params.value(QStringLiteral("name")).toString() == QLatin1String(name))
                calls.push_back(params.value(QStringLiteral("arguments")).toObject());
        }
        return calls;
    }

    // The stand-in's charges of paid start calls: {"charges": {op_id: {charges, calls, cost}}, "totalCharges": n}.
    [[nodiscard]] QJsonObject generationState() const
    {
        return QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__generation"))).object();
    }

    bool waitForState(GenerationState::Case which) const
    {
        return waitUntil([&] { return model().generationState().which == which; }, std::chrono::seconds(20));
    }

    QAService probe;
    ServiceFixture fixture;
    ProviderConnections *connections = nullptr;
    GenerationRuns *runs = nullptr;
    MCPProvider provider;
};

} // namespace tessary::test
