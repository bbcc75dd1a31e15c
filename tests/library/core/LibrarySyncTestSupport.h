#pragma once

// A model with the features the library refresh reaches (connections, storyboard projects, tool hub, generation
// runs, credits) and the refresh itself, its library tool calls answered from a script by tool name. The
// configuration: the storyboard workspace's provider "Boards" with a library, a second provider "Alpha" with a
// library of its own shape, and two providers whose libraries are not read (disabled provider, disabled library).
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/library/core/LibrarySync.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tessary::test {

inline constexpr char kAlphaProvider[] = "{a1a1a1a1-0000-4000-8000-000000000001}";
inline constexpr char kClosedProvider[] = "{b2b2b2b2-0000-4000-8000-000000000002}";
inline constexpr char kOffProvider[] = "{c3c3c3c3-0000-4000-8000-000000000003}";

inline QUuid libraryID(const char *text)
{
    return QUuid::fromString(QString::fromLatin1(text));
}

// A library read through "items", "next", "more", "total" and an account under "account".
inline ProviderLibraryConfiguration libraryConfiguration(const char *listTool, std::optional<const char *> profileTool,
    qint64 pageSize = 2)
{
    ProviderLibraryConfiguration library;
    library.enabled = true;
    if (profileTool)
        library.profileTool = QString::fromLatin1(*profileTool);
    library.listTool = QString::fromLatin1(listTool);
    library.pageSize = pageSize;
    library.arguments.cursor = QStringLiteral("cursor");
    library.arguments.limit = QStringLiteral("limit");
    library.arguments.kind = QStringLiteral("kind");
    auto &names = library.result;
    names.items = {QStringLiteral("items")};
    names.nextCursor = {QStringLiteral("next")};
    names.hasMore = {QStringLiteral("more")};
    names.totalCount = {QStringLiteral("total")};
    names.account = {QStringLiteral("account")};
    names.id = {QStringLiteral("id")};
    names.kind = {QStringLiteral("kind")};
    names.title = {QStringLiteral("title")};
    names.mediaURL = {QStringLiteral("url")};
    names.accountID = {QStringLiteral("id")};
    names.email = {QStringLiteral("email")};
    names.accountName = {QStringLiteral("name")};
    return library;
}

inline TessaryRemoteConfiguration libraryTestConfiguration()
{
    TessaryRemoteConfiguration document = storyboardConfiguration();
    document.providers[0].library = libraryConfiguration("list_generations", "account_profile");
    auto alpha = managedProvider(kAlphaProvider, "Alpha");
    alpha.library = libraryConfiguration("list_alpha", "alpha_profile", 3);
    auto closed = managedProvider(kClosedProvider, "Closed", MCPProvider::Authentication::Kind::bearer, false);
    closed.library = libraryConfiguration("list_closed", std::nullopt);
    auto off = managedProvider(kOffProvider, "Off");
    off.library = libraryConfiguration("list_off", std::nullopt);
    off.library->enabled = false;
    document.providers.push_back(alpha);
    document.providers.push_back(closed);
    document.providers.push_back(off);
    document.routing.media.allowedSchemes = {QStringLiteral("https")};
    return document;
}

struct LibrarySyncFixture : StoryboardFixture {
    // With `manualTime` the model's sleeper waits until the test moves the clock.
    explicit LibrarySyncFixture(TessaryRemoteConfiguration local = libraryTestConfiguration(), bool manualTime = false)
        : StoryboardFixture(std::move(local), manualTime)
        , hub(WorkspaceToolHub::attach(*model))
        , runs(GenerationRuns::attach(*model))
        , credits(Credits::attach(*model))
        , sync(LibrarySync::attach(*model))
    {
        sync->callTool = [this](std::shared_ptr<MCPClient>, LibraryToolCall call) {
            return scriptedAnswer(this, std::move(call));
        };
    }

    // A plain function, so its frame keeps the fixture pointer whatever becomes of the model.
    static QCoro::Task<MCPCallResult> scriptedAnswer(LibrarySyncFixture *fixture, LibraryToolCall call)
    {
        fixture->calls.push_back(call);
        if (fixture->gate)
            co_await fixture->gate->wait();
        const auto answer = fixture->answers.find(call.tool);
        if (answer == fixture->answers.end())
            throw MCPClientError::transport(0, QStringLiteral("no answer scripted"));
        co_return answer->second();
    }

    // A provider connected with these tools (the clients are never called: the seam answers).
    void connectLibrary(const QUuid &id, std::vector<const char *> tools) { connect(id, std::move(tools)); }

    // The workspace provider connected with its storyboard tools and its library tools.
    void connectBoards(std::vector<const char *> extras = {"list_generations", "account_profile"})
    {
        connectWorkspace(std::move(extras));
    }

    void answerJSON(const char *tool, const char *json) { answers[QString::fromLatin1(tool)] = [json] { return jsonResult(json); }; }
    void answerError(const char *tool, const char *text)
    {
        answers[QString::fromLatin1(tool)] = [text] { return textResult(QString::fromUtf8(text), true); };
    }
    void answerFailure(const char *tool, MCPClientError error)
    {
        answers[QString::fromLatin1(tool)] = [error]() -> MCPCallResult { throw error; };
    }

    void refresh() { run(sync->refreshRemoteLibrary()); }

    [[nodiscard]] std::vector<QString> calledTools() const
    {
        std::vector<QString> names;
        for (const auto &call : calls)
            names.push_back(call.tool);
        return names;
    }

    [[nodiscard]] QStringList remoteIDs() const
    {
        QStringList ids;
        for (const auto &asset : model->library().remoteLibraryAssets())
            ids.append(asset.remoteID.value_or(asset.title));
        return ids;
    }

    WorkspaceToolHub *hub;
    GenerationRuns *runs;
    Credits *credits;
    LibrarySync *sync;
    std::map<QString, std::function<MCPCallResult()>> answers;
    std::vector<LibraryToolCall> calls;
    std::optional<Completion<>> gate;
};

// An asset already in the library, from `provider` (none: not from a provider).
inline GeneratedAsset keptAsset(std::optional<QUuid> provider, const char *title)
{
    GeneratedAsset asset;
    asset.id = QUuid::createUuid();
    asset.sourceProviderID = std::move(provider);
    asset.title = QString::fromLatin1(title);
    return asset;
}

} // namespace tessary::test
