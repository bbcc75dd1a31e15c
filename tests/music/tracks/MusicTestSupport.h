#pragma once

// A model with the provider connections, the storyboard projects, the generation runs and the music operations
// attached, the person's own provider selected, and the music calls answered in process: every call is kept and
// answered by `answer` (an empty object unless a test says otherwise; a throwing answer fails the call).
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/ProviderConnections.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "tests/model/ModelTestSupport.h"

#include <functional>
#include <vector>

namespace tessary::test {

// A music start's arguments as the paid road confirms them at `confirmation` (its op_id only when the quote named
// one).
inline JSONValue::Object confirmedMusicCall(JSONValue::Object arguments, const MusicConfirmation &confirmation)
{
    PaidCallRequest request;
    request.arguments = std::move(arguments);
    request.takesOperationID = false;
    return confirmedCallReceipt(std::move(request), {confirmation.cost, confirmation.opID},
        *PaidWork::of(QStringLiteral("acct-1"), QStringLiteral("music")), QDateTime::currentDateTimeUtc())
        .arguments;
}

inline MCPTool musicTool(const char *name, const char *schema = R"({"type":"object","properties":{"prompt":{"type":"string"}}})")
{
    return MCPTool{QString::fromLatin1(name), std::nullopt, JSONValue::parse(QByteArray(schema))};
}

// music_action as the service lists it: three actions, two of them priced.
inline MCPTool musicActionTool()
{
    return musicTool("music_action",
        R"({"type":"object","properties":{"action":{"type":"string","enum":["cover","extend","wav"],)"
        R"("x-price-credits":{"cover":10,"extend":"12 cr"}},"track_id":{"type":"string"}}})");
}

inline TessaryRemoteConfiguration musicConfiguration(std::vector<ManagedProviderConfiguration> managed = {})
{
    TessaryRemoteConfiguration document = configuration("1", std::move(managed));
    document.routing.aliases.prompt = {QStringLiteral("prompt")};
    document.routing.matchRules[QStringLiteral("Music")] = {{50, {}, {QStringLiteral("music")}, {}}};
    return document;
}

struct MusicFixture : ModelFixture {
    struct Call {
        QUuid providerID;
        QString name;
        JSONValue::Object arguments;
    };

    explicit MusicFixture(TessaryRemoteConfiguration local = musicConfiguration())
        : ModelFixture(std::move(local))
        , model(makeModel())
        , connections(ProviderConnections::attach(*model))
        , projects(StoryboardProjects::attach(*model))
        , runs(GenerationRuns::attach(*model))
        , music(MusicOperations::attach(*model))
    {
        own = MCPProvider{QUuid::createUuid(), QStringLiteral("Own"), QUrl(QStringLiteral("https://own.example/mcp")),
            MCPProvider::Authentication(MCPProvider::Authentication::Kind::bearer), false};
        auto providers = model->providers();
        providers.push_back(own);
        model->setProviders(providers);
        model->setSelectedProviderID(own.id);
        music->callTool = [this](QUuid providerID, QString name, JSONValue::Object arguments) -> QCoro::Task<JSONValue> {
            calls.push_back({providerID, std::move(name), std::move(arguments)});
            co_return answer(calls.back());
        };
    }

    // Lists tools for a provider as connected.
    void connectTools(const QUuid &providerID, std::vector<MCPTool> tools)
    {
        connections->setServerInfo(providerID, MCPServerInfo{QStringLiteral("service"), std::nullopt, std::nullopt, std::move(tools)});
        model->setConnectionStatus(providerID, ConnectionStatus::connected(1));
    }

    void editDraft(const std::function<void(GenerationDraft &)> &change)
    {
        GenerationDraft draft = model->draft();
        change(draft);
        model->setDraft(draft);
    }

    // The JSON text of the arguments of call `index` (members in name order).
    [[nodiscard]] QByteArray sent(size_t index) const { return JSONValue(calls.at(index).arguments).serialized(); }

    std::unique_ptr<AppModel> model;
    ProviderConnections *connections;
    StoryboardProjects *projects;
    GenerationRuns *runs;
    MusicOperations *music;
    MCPProvider own;
    std::vector<Call> calls;
    // A reply as the service sends it: the object as the payload itself.
    std::function<JSONValue(const Call &)> answer = [](const Call &) { return JSONValue(JSONValue::Object()); };
};

} // namespace tessary::test
