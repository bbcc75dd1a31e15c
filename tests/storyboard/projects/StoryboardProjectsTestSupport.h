#pragma once

// A model with the connection features and the storyboard projects attached as the program attaches them, a
// storyboard workspace on a managed provider, and a scripted server behind the tool-call seam that logs every call.
#include "tests/model/connections/ConnectionsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPCallResult.h"
#include "Tessary/mcp/MCPClient.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace tessary::test {

inline constexpr char kWorkspaceProvider[] = "{44444444-4444-4444-4444-444444444444}";

// A tool result whose one text item holds `text` (a JSON document as the storyboard server answers).
inline MCPCallResult textResult(const QString &text, bool isError = false)
{
    JSONValue::Array content{JSONValue::object({{"type", "text"}, {"text", text}})};
    return MCPCallResult::fromPayload(JSONValue::object({{"content", JSONValue(content)}, {"isError", isError}}));
}

inline MCPCallResult jsonResult(const char *json)
{
    return textResult(QString::fromUtf8(json));
}

// Answers storyboard tool calls by name and keeps every call in order. An unscripted tool gets an error result.
struct ScriptedStoryboardServer {
    using Handler = std::function<MCPCallResult(const StoryboardToolCall &call)>;

    MCPCallResult answer(const StoryboardToolCall &call)
    {
        calls.push_back(call);
        const auto found = handlers.find(call.name);
        if (found == handlers.end())
            return textResult(QStringLiteral("unscripted ") + call.name, true);
        return found->second(call);
    }

    [[nodiscard]] int sent(const char *tool) const
    {
        return int(std::count_if(calls.begin(), calls.end(),
            [&](const StoryboardToolCall &call) { return call.name == QLatin1String(tool); }));
    }

    [[nodiscard]] std::vector<QString> names() const
    {
        std::vector<QString> result;
        for (const auto &call : calls)
            result.push_back(call.name);
        return result;
    }

    std::map<QString, Handler> handlers;
    std::vector<StoryboardToolCall> calls;
};

// The built-in workspace: a managed provider with the storyboard role, signing in with a bearer key.
inline TessaryRemoteConfiguration storyboardConfiguration(MCPProvider::Authentication::Kind kind =
                                                              MCPProvider::Authentication::Kind::bearer)
{
    auto provider = managedProvider(kWorkspaceProvider, "Boards", kind);
    provider.roles = std::vector<MCPProviderRole>{MCPProviderRole::storyboardWorkspace};
    return configuration("1", {provider});
}

struct StoryboardFixture : ModelFixture {
    // With `manualTime` the model's sleeper waits until the test moves the clock.
    explicit StoryboardFixture(TessaryRemoteConfiguration local = storyboardConfiguration(), bool manualTime = false)
        : ModelFixture(std::move(local))
        , model((manualTime ? useManualTime() : void(), makeModel()))
        , features(*model)
        , projects(StoryboardProjects::attach(*model))
    {
        projects->callTool = [server = &server](std::shared_ptr<MCPClient>, StoryboardToolCall call,
                                 CancellationToken) -> QCoro::Task<MCPCallResult> { co_return server->answer(call); };
        projects->reconnectProvider = [this](QUuid id) -> QCoro::Task<> {
            reconnects.push_back(id);
            if (onReconnect)
                onReconnect(id);
            co_return;
        };
        projects->storyboardLoader = [this](QString id, std::optional<QString> scene, bool quietly) -> QCoro::Task<> {
            loads.push_back({id, scene, quietly});
            if (onLoad)
                onLoad(id);
            co_return;
        };
    }

    QUuid workspaceProvider() const { return QUuid::fromString(QString::fromLatin1(kWorkspaceProvider)); }

    // Gives a provider a client made with `credential` and a tool list with these names.
    void connect(const QUuid &id, std::vector<const char *> toolNames,
        std::optional<MCPStoredCredential> credential = std::nullopt)
    {
        const MCPProvider *provider = model->provider(id);
        MCPProvider made = provider ? *provider : MCPProvider{id, QStringLiteral("Other"), QUrl(QStringLiteral("https://other.example.com/mcp")),
                                                    MCPProvider::Authentication(), false};
        model->setClient(id, std::make_shared<MCPClient>(made, std::move(credential)));
        setTools(id, std::move(toolNames));
    }

    void setTools(const QUuid &id, std::vector<const char *> toolNames)
    {
        std::vector<MCPTool> tools;
        for (const char *name : toolNames)
            tools.push_back(tool(name));
        features.connections->setServerInfo(id, serverWithTools(std::move(tools)));
    }

    // The workspace provider connected with every required tool and the given extras.
    void connectWorkspace(std::vector<const char *> extras = {})
    {
        std::vector<const char *> names{"list_films", "read_scenes", "film_status"};
        names.insert(names.end(), extras.begin(), extras.end());
        connect(workspaceProvider(), names);
    }

    // The workspace's connected account, as a sign-in records it.
    void signIn(const char *accountID)
    {
        ConnectedAccountProfile profile;
        profile.providerID = workspaceProvider();
        profile.accountID = QString::fromLatin1(accountID);
        model->library().setConnectedAccount(workspaceProvider(), profile);
    }

    // The workspace's key in the keychain, as a finished sign-in leaves it.
    void storeWorkspaceKey(const char *secret = "key-1")
    {
        MCPStoredCredential credential;
        credential.secret = QString::fromLatin1(secret);
        model->keychain().save(credential.keychainValue(), KeychainStore::providerAccount(workspaceProvider()));
    }

    // The workspace provider connected with "list_films", `extras` and every tool of the workspace's hub.
    void connectWorkspaceHub(std::vector<const char *> extras = {})
    {
        QByteArrayList storage;
        std::vector<const char *> names{"list_films"};
        names.insert(names.end(), extras.begin(), extras.end());
        for (const QString &name : WorkspaceToolHub::toolNames())
            names.push_back(storage.emplace_back(name.toLatin1()).constData());
        connect(workspaceProvider(), names);
    }

    // The same, with the account "acct-1" signed in and its key stored.
    void signInWithWorkspaceHub(std::vector<const char *> extras = {})
    {
        connectWorkspaceHub(std::move(extras));
        signIn("acct-1");
        storeWorkspaceKey();
    }

    // Calls of the tools listed in `held` wait until released (`releases`, in the order they came; `inFlight` counts
    // those waiting); every call is then answered by the scripted server.
    void holdListedCalls()
    {
        projects->callTool = [this](std::shared_ptr<MCPClient>, StoryboardToolCall call,
                                 CancellationToken) -> QCoro::Task<MCPCallResult> {
            co_await waitWhileHeld(call.name);
            co_return server.answer(call);
        };
    }

    // Waits until released when `name` is listed in `held`.
    QCoro::Task<> waitWhileHeld(QString name)
    {
        if (!held.contains(name))
            co_return;
        ++inFlight;
        Completion<> release;
        releases.push_back(release);
        co_await release.wait();
        --inFlight;
    }

    [[nodiscard]] int sent(const char *tool) const { return server.sent(tool); }

    struct Load {
        QString id;
        std::optional<QString> scene;
        bool quietly = false;
        bool operator==(const Load &) const = default;
    };

    std::unique_ptr<AppModel> model;
    ConnectionFeatures features;
    StoryboardProjects *projects;
    ScriptedStoryboardServer server;
    std::vector<QUuid> reconnects;
    std::function<void(const QUuid &)> onReconnect;
    std::vector<Load> loads;
    std::function<void(const QString &)> onLoad;
    QStringList held;
    std::vector<Completion<>> releases;
    int inFlight = 0;
};

} // namespace tessary::test
