#pragma once

// The storyboard fixture on manual time with the tool hub, the editing feature and the catalogue attached, the
// workspace connected with the catalogue's tools, a signed-in account with a stored key, and the trends kept in
// the fixture's folder.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/storyboard/editing/StoryboardEditing.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/tools/catalogue/CatalogueService.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QScopeGuard>

#include <memory>

namespace tessary::test {

// A run tool's schema naming these properties.
inline JSONValue schemaWith(std::initializer_list<const char *> names)
{
    JSONValue::Object properties;
    for (const char *name : names)
        properties.emplace(QString::fromLatin1(name), JSONValue::object({{"type", "string"}}));
    return JSONValue::object({{"type", "object"}, {"properties", JSONValue(properties)}});
}

// What a background operation gave its caller, and how often.
template <typename T>
struct Delivery {
    std::optional<T> value;
    std::exception_ptr error;
    int count = 0;
};

template <typename T>
QCoro::Task<> deliver(QCoro::Task<T> task, std::shared_ptr<Delivery<T>> into)
{
    try {
        into->value = co_await std::move(task);
    } catch (...) {
        into->error = std::current_exception();
    }
    ++into->count;
}

struct CatalogueFixture : StoryboardFixture {
    explicit CatalogueFixture(TessaryRemoteConfiguration local = storyboardConfiguration())
        : StoryboardFixture(std::move(local), true)
        , hub(WorkspaceToolHub::attach(*model))
        , editing(StoryboardEditing::attach(*model))
        , catalogue(CatalogueService::attach(*model))
    {
        catalogue->trendsCacheFolder = QDir(folder.path()).filePath(QStringLiteral("trends"));
        offer({tool("list_tools"), tool("list_effects"), tool("run_effect", schemaWith({"slug", "params", "op_id"})),
            tool("run_tool", schemaWith({"tool", "params", "op_id", "rights_confirmed"})), tool("tool_result"),
            tool("list_trends"), tool("run_trend"), tool("video_result"), tool("list_agents"), tool("list_voices"),
            tool("delete_voice")});
        signIn("acct-1");
        storeWorkspaceKey();
    }

    // The workspace connected with the required tools and these.
    void offer(std::vector<MCPTool> tools)
    {
        for (const char *required : {"list_films", "read_scenes", "film_status"})
            tools.push_back(tool(required));
        const MCPProvider *provider = model->provider(workspaceProvider());
        model->setClient(workspaceProvider(), std::make_shared<MCPClient>(*provider, std::nullopt));
        features.connections->setServerInfo(workspaceProvider(), serverWithTools(std::move(tools)));
    }

    void answer(const char *name, const char *json)
    {
        server.handlers[QString::fromLatin1(name)] = [json = QString::fromUtf8(json)](const auto &) { return textResult(json); };
    }

    // Calls wait for the test's clock: each answer comes `after` the call, on the manual sleeper.
    void answerLater(std::chrono::milliseconds after)
    {
        projects->callTool = [this, after](std::shared_ptr<MCPClient>, StoryboardToolCall call,
                                 CancellationToken token) -> QCoro::Task<MCPCallResult> {
            ++waiting;
            const auto answered = qScopeGuard([this] { --waiting; });
            co_await sleeper->sleepFor(after, std::move(token));
            co_return server.answer(call);
        };
    }

    // Calls are answered at once again.
    void answerAtOnce()
    {
        projects->callTool = [this](std::shared_ptr<MCPClient>, StoryboardToolCall call,
                                 CancellationToken) -> QCoro::Task<MCPCallResult> { co_return server.answer(call); };
    }

    // Starts an operation in the background and gives what reaches its caller.
    template <typename T>
    std::shared_ptr<Delivery<T>> start(QCoro::Task<T> task)
    {
        auto delivery = std::make_shared<Delivery<T>>();
        deliver(std::move(task), delivery);
        return delivery;
    }

    [[nodiscard]] const JSONValue::Object &lastArguments(const char *tool) const
    {
        for (auto call = server.calls.rbegin(); call != server.calls.rend(); ++call) {
            if (call->name == QLatin1String(tool))
                return call->arguments;
        }
        static const JSONValue::Object none;
        return none;
    }

    WorkspaceToolHub *hub;
    StoryboardEditing *editing;
    CatalogueService *catalogue;
    int waiting = 0;
};

} // namespace tessary::test
