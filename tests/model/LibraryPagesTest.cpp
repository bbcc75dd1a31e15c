// Loading further library pages with the list tool scripted in process: which providers are asked, what is
// appended, the problems of failing providers, and the guard that keeps two loads apart.
#include "ModelTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ProviderLibraryParser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kPagesAlpha[] = "{a1a1a1a1-0000-4000-8000-000000000001}";
constexpr char kPagesBeta[] = "{b2b2b2b2-0000-4000-8000-000000000002}";
constexpr char kPagesPlain[] = "{c3c3c3c3-0000-4000-8000-000000000003}";

QUuid pagesID(const char *text)
{
    return QUuid::fromString(QString::fromLatin1(text));
}

ProviderLibraryConfiguration pagesLibrary(const char *tool)
{
    ProviderLibraryConfiguration library;
    library.enabled = true;
    library.listTool = QString::fromLatin1(tool);
    library.pageSize = 3;
    library.arguments.cursor = QStringLiteral("cursor");
    library.arguments.limit = QStringLiteral("limit");
    library.result.items = {QStringLiteral("items")};
    library.result.id = {QStringLiteral("id")};
    library.result.kind = {QStringLiteral("kind")};
    library.result.mediaURL = {QStringLiteral("url")};
    library.result.nextCursor = {QStringLiteral("next")};
    library.result.hasMore = {QStringLiteral("more")};
    library.result.totalCount = {QStringLiteral("total")};
    return library;
}

TessaryRemoteConfiguration pagesConfiguration()
{
    auto alpha = managedProvider(kPagesAlpha, "Alpha");
    alpha.library = pagesLibrary("list_alpha");
    auto beta = managedProvider(kPagesBeta, "Beta");
    beta.library = pagesLibrary("list_beta");
    auto plain = managedProvider(kPagesPlain, "Plain"); // no library settings
    auto document = configuration("1", {alpha, beta, plain});
    document.routing.media.allowedSchemes = {QStringLiteral("HTTPS")};
    return document;
}

MCPCallResult pagesAnswer(const char *json, bool isError = false)
{
    return MCPCallResult{JSONValue::object({{"content",
        JSONValue::array({JSONValue::object({{"type", "text"}, {"text", QString::fromUtf8(json)}})})}}),
        isError};
}

// A model whose list tools answer from a script, by tool name; every call is recorded.
struct PagesFixture : ModelFixture {
    struct Call {
        QString tool;
        JSONValue arguments;
    };

    PagesFixture()
        : ModelFixture(pagesConfiguration())
        , model(makeModel())
    {
        library().callListTool = [this](std::shared_ptr<MCPClient>, QString tool, JSONValue::Object arguments) {
            return scriptedAnswer(this, std::move(tool), std::move(arguments));
        };
    }

    // A plain function, so its frame keeps the fixture pointer whatever becomes of the model.
    static QCoro::Task<MCPCallResult> scriptedAnswer(PagesFixture *fixture, QString tool, JSONValue::Object arguments)
    {
        fixture->calls.push_back({tool, JSONValue(arguments)});
        if (fixture->gate)
            co_await fixture->gate->wait();
        const auto answer = fixture->answers.find(tool);
        if (answer == fixture->answers.end())
            throw MCPClientError::transport(0, QStringLiteral("no answer scripted"));
        co_return answer->second;
    }

    LibraryState &library() { return model->library(); }

    // The state a refresh leaves: the provider has a next page at `cursor`.
    void hasMore(const char *provider, const char *cursor, bool connected = true)
    {
        library().applyLibraryPage(ProviderLibraryPage{{}, QString::fromLatin1(cursor), true, std::nullopt, {}},
            pagesID(provider));
        if (connected)
            model->setClient(pagesID(provider), fakeClient());
    }

    std::unique_ptr<AppModel> model;
    std::map<QString, MCPCallResult> answers;
    std::vector<Call> calls;
    std::optional<Completion<>> gate;
};

std::vector<QString> pagesRemoteIDs(const LibraryState &library)
{
    std::vector<QString> ids;
    for (const auto &asset : library.remoteLibraryAssets())
        ids.push_back(asset.remoteID.value_or(QString()));
    return ids;
}

} // namespace

TEST(LibraryPages, NothingWithMorePagesSendsNothingAndChangesNothing)
{
    PagesFixture fixture;
    fixture.library().finishLibrarySync(false, {QStringLiteral("Alpha: earlier")});
    int changes = 0;
    QObject::connect(&fixture.library(), &LibraryState::changed, [&] { ++changes; });

    run(fixture.library().loadMoreLibrary());

    EXPECT_TRUE(fixture.calls.empty());
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(fixture.library().libraryIsLoading());
    EXPECT_EQ(fixture.library().librarySyncError(), QStringLiteral("Alpha: earlier"));
}

TEST(LibraryPages, ProvidersWithoutSettingsOrClientAreSkippedSilently)
{
    PagesFixture fixture;
    fixture.hasMore(kPagesAlpha, "a-2", false); // no client
    fixture.hasMore(kPagesPlain, "p-2");        // no library settings
    fixture.hasMore("{d4d4d4d4-0000-4000-8000-000000000004}", "x-2"); // not in the configuration
    fixture.library().finishLibrarySync(false, {QStringLiteral("Alpha: earlier")});

    run(fixture.library().loadMoreLibrary());

    EXPECT_TRUE(fixture.calls.empty());
    EXPECT_FALSE(fixture.library().libraryIsLoading());
    // Finished as a sync that did not succeed and had no problems of its own (the refresh's stands); the providers
    // keep their next pages.
    EXPECT_EQ(fixture.library().librarySyncError(), QStringLiteral("Alpha: earlier"));
    EXPECT_EQ(fixture.library().libraryLastSyncedAt(), std::nullopt);
    EXPECT_TRUE(fixture.library().libraryHasMore());
    EXPECT_EQ(fixture.library().libraryProvidersWithMore().size(), 3);
}

TEST(LibraryPages, AppendsOnlyNewAssetsAndKeepsTheNextCursor)
{
    PagesFixture fixture;
    const QUuid alpha = pagesID(kPagesAlpha);
    auto existing = ProviderLibraryParser{alpha, QStringLiteral("Alpha"), pagesLibrary("list_alpha"),
        {QStringLiteral("https")}}.asset(JSONValue::object({{"id", "a1"}}));
    ASSERT_TRUE(existing);
    fixture.library().setRemoteLibraryAssets({*existing});
    fixture.hasMore(kPagesAlpha, "a-2");
    fixture.answers[QStringLiteral("list_alpha")] = pagesAnswer(
        R"({"items": [{"id": "a1"}, {"id": "a2", "url": "https://cdn.example/a2.png"}, {"id": "a2"}, {"id": "a3"}],
            "next": "a-3", "more": true, "total": 9})");

    run(fixture.library().loadMoreLibrary());

    ASSERT_EQ(fixture.calls.size(), 1u);
    EXPECT_EQ(fixture.calls[0].tool, QStringLiteral("list_alpha"));
    EXPECT_EQ(fixture.calls[0].arguments, JSONValue::object({{"cursor", "a-2"}, {"limit", 3}}));
    EXPECT_EQ(pagesRemoteIDs(fixture.library()),
        (std::vector<QString>{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}));
    // The configuration's schemes are compared in small letters.
    EXPECT_TRUE(fixture.library().remoteLibraryAssets()[1].sourceURL);
    EXPECT_EQ(fixture.library().remoteLibraryAssets()[0], *existing);
    EXPECT_EQ(fixture.library().libraryCursors().at(alpha), QStringLiteral("a-3"));
    EXPECT_EQ(fixture.library().libraryRemoteTotal(), 9);
    EXPECT_TRUE(fixture.library().libraryHasMore());
    EXPECT_TRUE(fixture.library().libraryLastSyncedAt());
    EXPECT_FALSE(fixture.library().libraryIsLoading());
}

TEST(LibraryPages, OneProviderFailsAndAnotherSucceeds)
{
    struct Case {
        const char *what;
        MCPCallResult alphaAnswer;
        QString problem;
    };
    const Case cases[] = {
        {"error result", pagesAnswer("Quota exceeded", true), QStringLiteral("Alpha: Quota exceeded")},
        {"unreadable answer", pagesAnswer(R"({"rows": []})"),
            QStringLiteral("Alpha: ") + MCPClientError::invalidResponse().message()},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        PagesFixture fixture;
        fixture.hasMore(kPagesAlpha, "a-2");
        fixture.hasMore(kPagesBeta, "b-2");
        fixture.answers[QStringLiteral("list_alpha")] = testCase.alphaAnswer;
        fixture.answers[QStringLiteral("list_beta")] = pagesAnswer(R"({"items": [{"id": "b7"}], "more": false})");

        run(fixture.library().loadMoreLibrary());

        EXPECT_EQ(fixture.calls.size(), 2u);
        EXPECT_EQ(fixture.library().librarySyncError(), testCase.problem);
        EXPECT_EQ(pagesRemoteIDs(fixture.library()), (std::vector<QString>{QStringLiteral("b7")}));
        // Beta's last page was merged; Alpha keeps its cursor for another try.
        EXPECT_EQ(fixture.library().libraryProvidersWithMore(), QSet<QUuid>{pagesID(kPagesAlpha)});
        EXPECT_EQ(fixture.library().libraryCursors().at(pagesID(kPagesAlpha)), QStringLiteral("a-2"));
        EXPECT_TRUE(fixture.library().libraryLastSyncedAt());
        EXPECT_FALSE(fixture.library().libraryIsLoading());
    }
}

TEST(LibraryPages, ASecondLoadWhileOneRunsReturnsAtOnce)
{
    PagesFixture fixture;
    fixture.hasMore(kPagesAlpha, "a-2");
    fixture.answers[QStringLiteral("list_alpha")] = pagesAnswer(R"({"items": [{"id": "a2"}]})");
    fixture.gate.emplace();

    auto first = fixture.library().loadMoreLibrary();
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 1; }));
    EXPECT_TRUE(fixture.library().libraryIsLoading());
    run(fixture.library().loadMoreLibrary());
    EXPECT_EQ(fixture.calls.size(), 1u);

    fixture.gate->complete();
    run(std::move(first));
    EXPECT_EQ(fixture.calls.size(), 1u);
    EXPECT_FALSE(fixture.library().libraryIsLoading());
    EXPECT_EQ(pagesRemoteIDs(fixture.library()), (std::vector<QString>{QStringLiteral("a2")}));
    EXPECT_FALSE(fixture.library().libraryHasMore());
}

TEST(LibraryPages, TheModelGoingAwayDuringACallEndsTheLoadQuietly)
{
    PagesFixture fixture;
    fixture.hasMore(kPagesAlpha, "a-2");
    fixture.answers[QStringLiteral("list_alpha")] = pagesAnswer(R"({"items": [{"id": "a2"}]})");
    fixture.gate.emplace();

    auto load = fixture.library().loadMoreLibrary();
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 1; }));
    fixture.model.reset();
    fixture.gate->complete();
    run(std::move(load));
    EXPECT_EQ(fixture.calls.size(), 1u);
}

TEST(LibraryPages, AnAccountSwitchDuringALoadDropsWhatItFetched)
{
    PagesFixture fixture;
    fixture.library().setLibraryAccountID(QStringLiteral("first"));
    fixture.hasMore(kPagesAlpha, "a-2");
    fixture.answers[QStringLiteral("list_alpha")] = pagesAnswer(R"({"items": [{"id": "a2"}], "total": 4})");
    fixture.gate.emplace();

    auto load = fixture.library().loadMoreLibrary();
    ASSERT_TRUE(waitUntil([&] { return fixture.calls.size() == 1; }));
    fixture.library().setLibraryAccountID(QStringLiteral("second"));
    fixture.gate->complete();
    run(std::move(load));
    EXPECT_TRUE(fixture.library().remoteLibraryAssets().empty());
    EXPECT_EQ(fixture.library().libraryRemoteTotal(), 0);
    EXPECT_FALSE(fixture.library().libraryIsLoading());
}

TEST(LibraryPages, ARefreshsProblemStandsUnderTheFurtherPagesUntilTheNextRefresh)
{
    // Beta answered the refresh's first page and has more; Alpha could not be read. The further pages never ask
    // Alpha, so what it said stands over them: the header must not go back to "Synced" while Alpha is unread.
    PagesFixture fixture;
    LibraryState &library = fixture.library();
    library.beginLibraryRefresh();
    fixture.hasMore(kPagesBeta, "b-2");
    library.finishLibrarySync(true, {QStringLiteral("Alpha: The library is not available right now.")});
    library.setLibraryIsLoading(false);
    ASSERT_EQ(library.librarySyncError(), QStringLiteral("Alpha: The library is not available right now."));

    struct Step {
        const char *what;
        MCPCallResult betaAnswer;
        std::optional<QString> error;
    };
    const Step steps[] = {
        {"Beta's next page fails too", pagesAnswer("Quota exceeded", true),
            QStringLiteral("Alpha: The library is not available right now.\nBeta: Quota exceeded")},
        {"Beta's page then comes, the last", pagesAnswer(R"({"items": [{"id": "b7"}], "more": false})"),
            QStringLiteral("Alpha: The library is not available right now.")},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        fixture.answers[QStringLiteral("list_beta")] = step.betaAnswer;
        run(library.loadMoreLibrary());
        EXPECT_EQ(library.librarySyncError(), step.error);
        EXPECT_FALSE(library.libraryIsLoading());
    }
    EXPECT_EQ(pagesRemoteIDs(library), (std::vector<QString>{QStringLiteral("b7")}));
    EXPECT_FALSE(library.libraryHasMore());

    // A refresh that reads every source clears it.
    library.beginLibraryRefresh();
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
    library.finishLibrarySync(true, {});
    EXPECT_EQ(library.librarySyncError(), std::nullopt);
}
