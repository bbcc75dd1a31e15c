// The galleries of one kind with the library tool calls scripted in process: when paging stops (six pages, twelve
// work-feed items, no further page), which source answers (the next one only after a failed first page), what each
// page request carries, how pieces of later pages are merged, and a second load of a kind that is loading.
#include "tests/library/core/LibrarySyncTestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A list tool answering page after page: `pieces(page)` gives the items of page n (0 first), each
// {"id", "kind", "url"[, "title"]}; every page but `lastPage` says more follow with the cursor "after-<n+1>".
struct PagedLibrary {
    std::function<JSONValue::Array(int page)> pieces;
    // Counted from 0, so 1 means two pages; unset means the tool never stops announcing more.
    std::optional<int> lastPage;
    // Says that more follows but gives no cursor, so the loader has nothing to ask the next page
    // with.
    bool cursorless = false;

    // With `lastPage` 1, page 0 answers more = true and next = "after-1", and page 1 answers more
    // = false without a cursor. A page beyond the last one also ends the paging.
    MCPCallResult answer(int page) const
    {
        const bool more = !lastPage || page < *lastPage;
        JSONValue::Object body{{QStringLiteral("items"), JSONValue(pieces(page))}, {QStringLiteral("more"), JSONValue(more)}};
        if (more && !cursorless)
            body.insert_or_assign(QStringLiteral("next"), JSONValue(QStringLiteral("after-%1").arg(page + 1)));
        return textResult(QString::fromUtf8(JSONValue(body).serialized()));
    }
};

// The kind is "video" whatever was asked for, and the address is built from the id, so pieces
// differ in both or in neither.
JSONValue piece(const QString &id, const char *title = nullptr)
{
    JSONValue::Object item{{QStringLiteral("id"), JSONValue(id)}, {QStringLiteral("kind"), JSONValue(QStringLiteral("video"))},
        {QStringLiteral("url"), JSONValue(QStringLiteral("https://cdn.example/") + id + QStringLiteral(".mp4"))}};
    if (title)
        item.insert_or_assign(QStringLiteral("title"), JSONValue(QString::fromUtf8(title)));
    return JSONValue(item);
}

// `count` distinct pieces for a page.
JSONValue::Array distinctPieces(int page, int count, const char *title = nullptr)
{
    // The page is part of the id: page 2 gives p2-0, p2-1 and so on. No id returns on a later
    // page, so merging drops nothing and the totals are simply pages times `count`.
    JSONValue::Array items;
    for (int index = 0; index < count; ++index)
        items.push_back(piece(QStringLiteral("p%1-%2").arg(page).arg(index), title));
    return items;
}

// Two sources can answer: `list_generations`, which is asked first, and `list_alpha` of the second
// provider.
struct KindFixture : LibrarySyncFixture {
    KindFixture()
    {
        connectBoards();
        connectLibrary(libraryID(kAlphaProvider), {"list_alpha", "alpha_profile"});
    }

    // Serves `tool` from `library`, the page number counted from the calls of that tool.
    void serve(const char *tool, PagedLibrary library)
    {
        const QString name = QString::fromLatin1(tool);
        // The current call is already recorded when this runs, hence the minus one: the first call
        // counts 1 and gets page 0. Calls of other tools do not shift the number. The lambda holds
        // `this`, so it belongs to this fixture alone.
        answers[name] = [this, name, library] {
            const auto sent = std::count_if(calls.begin(), calls.end(), [&](const LibraryToolCall &call) { return call.tool == name; });
            return library.answer(int(sent) - 1);
        };
    }

    void load(const char *kind) { run(sync->loadLibrary(QString::fromLatin1(kind))); }

    // Gives the ids in the order held. A kind never loaded and one loaded empty both give an empty
    // list, and a piece without a service id still counts, as an empty string.
    [[nodiscard]] QStringList held(const char *kind) const
    {
        QStringList ids;
        const auto found = sync->libraryByKind().find(QString::fromLatin1(kind));
        if (found != sync->libraryByKind().end()) {
            for (const GeneratedAsset &asset : found->second)
                ids.append(asset.remoteID.value_or(QString()));
        }
        return ids;
    }
};

} // namespace

TEST(LibraryByKind, PagingStopsAtSixPagesTwelveFeedItemsOrTheLastPage)
{
    struct Case {
        const char *name;
        PagedLibrary library;
        int requests;
        int pieces;
    };
    // Paging goes on while there are fewer than twelve feed items: six a page reach 12 after two
    // requests, while one a page runs into the limit of six. Clips sharing a film title fold into
    // one item, so six pages of twelve bring 72 pieces without reaching twelve items.
    const Case cases[] = {
        {"one piece a page, endlessly", {[](int page) { return distinctPieces(page, 1); }}, 6, 6},
        {"twelve pieces on the first page", {[](int page) { return distinctPieces(page, 12); }}, 1, 12},
        {"six pieces a page", {[](int page) { return distinctPieces(page, 6); }}, 2, 12},
        // Twelve clips of one film are one feed item: paging goes on.
        {"twelve clips of one film a page", {[](int page) { return distinctPieces(page, 12, "Storyboard: Harbour"); }},
            6, 72},
        {"a last page", {[](int page) { return distinctPieces(page, 2); }, 1}, 2, 4},
        {"more without a cursor", {[](int page) { return distinctPieces(page, 2); }, std::nullopt, true}, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KindFixture fixture;
        fixture.serve("list_generations", c.library);
        fixture.load("video");
        // Counts the calls of every tool, so it also shows that the second source was left alone.
        EXPECT_EQ(int(fixture.calls.size()), c.requests);
        EXPECT_EQ(fixture.held("video").size(), qsizetype(c.pieces));
        EXPECT_TRUE(fixture.sync->libraryKindLoading().isEmpty());
        // The main library is not touched.
        EXPECT_TRUE(fixture.model->library().remoteLibraryAssets().empty());
        EXPECT_FALSE(fixture.model->library().libraryIsLoading());
    }
}

TEST(LibraryByKind, EachRequestCarriesTheKindTheCursorAndItsTimeout)
{
    KindFixture fixture;
    fixture.serve("list_generations", {[](int page) { return distinctPieces(page, 1); }, 1});
    fixture.load("video");
    ASSERT_EQ(fixture.calls.size(), 2u);
    EXPECT_EQ(JSONValue(fixture.calls[0].arguments), JSONValue::parse(R"({"kind":"video","limit":2})"));
    // The cursor is the one page 0 handed out, passed back unchanged; the first request has none.
    EXPECT_EQ(JSONValue(fixture.calls[1].arguments), JSONValue::parse(R"({"cursor":"after-1","kind":"video","limit":2})"));
    for (const LibraryToolCall &call : fixture.calls) {
        EXPECT_EQ(call.tool, QStringLiteral("list_generations"));
        EXPECT_EQ(call.timeout, std::optional<double>(20));
        EXPECT_TRUE(call.retryOnLostConnection);
    }

    // A configuration without a kind argument sends no kind; the entry holds whatever came.
    TessaryRemoteConfiguration document = libraryTestConfiguration();
    // Taken from the first provider only, the one whose `list_generations` is served below.
    document.providers[0].library->arguments.kind.reset();
    KindFixture unkinded;
    unkinded.model->setConfiguration(document);
    unkinded.serve("list_generations", {[](int page) { return distinctPieces(page, 1); }, 0});
    unkinded.load("audio");
    ASSERT_EQ(unkinded.calls.size(), 1u);
    EXPECT_EQ(JSONValue(unkinded.calls[0].arguments), JSONValue::parse(R"({"limit":2})"));
    // The piece says "video" and is still held under "audio": the entry is not filtered by what
    // the pieces claim to be.
    EXPECT_EQ(unkinded.held("audio"), QStringList{QStringLiteral("p0-0")});
}

TEST(LibraryByKind, TheNextSourceIsAskedOnlyAfterAFailedFirstPage)
{
    const PagedLibrary alpha{[](int) { return JSONValue::Array{piece(QStringLiteral("alpha-1"))}; }, 0};
    {
        SCOPED_TRACE("the first page fails");
        KindFixture fixture;
        fixture.answerFailure("list_generations", MCPClientError::connectionLost(QStringLiteral("gone")));
        fixture.serve("list_alpha", alpha);
        fixture.load("video");
        EXPECT_EQ(fixture.calledTools(), (std::vector<QString>{"list_generations", "list_alpha"}));
        EXPECT_EQ(fixture.held("video"), QStringList{QStringLiteral("alpha-1")});
    }
    {
        SCOPED_TRACE("an unreadable first page counts as failed");
        KindFixture fixture;
        // Well-formed JSON without a list of items must not pass for an empty library, or the
        // second source would never be asked.
        fixture.answerJSON("list_generations", R"({"nothing": "here"})");
        fixture.serve("list_alpha", alpha);
        fixture.load("video");
        EXPECT_EQ(fixture.calledTools(), (std::vector<QString>{"list_generations", "list_alpha"}));
    }
    {
        SCOPED_TRACE("a later page fails");
        KindFixture fixture;
        // The first call answers a page that announces more, which makes the loader come back; the
        // second call then fails.
        fixture.answers[QStringLiteral("list_generations")] = [&fixture]() -> MCPCallResult {
            if (fixture.calls.size() > 1)
                throw MCPClientError::transport(500, QStringLiteral("busy"));
            return PagedLibrary{[](int page) { return distinctPieces(page, 2); }}.answer(0);
        };
        fixture.serve("list_alpha", alpha);
        fixture.load("video");
        // Once a source has given a page, the load stays with it: the failure ends the paging and
        // keeps that page, and pieces of two sources are not mixed.
        EXPECT_EQ(fixture.calledTools(), (std::vector<QString>{"list_generations", "list_generations"}));
        EXPECT_EQ(fixture.held("video"), (QStringList{QStringLiteral("p0-0"), QStringLiteral("p0-1")}));
    }
    {
        SCOPED_TRACE("no source answers: what the kind held stays");
        KindFixture fixture;
        fixture.serve("list_generations", {[](int page) { return distinctPieces(page, 1); }, 0});
        fixture.load("video");
        fixture.answerFailure("list_generations", MCPClientError::connectionLost(QStringLiteral("gone")));
        fixture.answerError("list_alpha", "down");
        fixture.load("video");
        // The list spans both loads: one call from the first, then one to each source from the
        // second. Since neither answered, the entry of the first load remains.
        EXPECT_EQ(fixture.calledTools(), (std::vector<QString>{"list_generations", "list_generations", "list_alpha"}));
        EXPECT_EQ(fixture.held("video"), QStringList{QStringLiteral("p0-0")});
    }
    {
        SCOPED_TRACE("a source whose server does not list its tool is passed over");
        KindFixture fixture;
        // The new list leaves out `list_generations`, so that source is skipped without a call.
        fixture.setTools(fixture.workspaceProvider(), {"list_films", "read_scenes", "film_status"});
        fixture.serve("list_alpha", alpha);
        fixture.load("video");
        EXPECT_EQ(fixture.calledTools(), std::vector<QString>{"list_alpha"});
    }
}

TEST(LibraryByKind, TwinsOfOnePageStayAndAPieceAnEarlierPageBroughtIsDropped)
{
    KindFixture fixture;
    // Page 0 brings a, a, b and page 1 brings b, c. Only the second b is dropped, because a page
    // is compared with the earlier pages and not with itself.
    fixture.serve("list_generations", {[](int page) {
        if (page == 0)
            return JSONValue::Array{piece(QStringLiteral("a")), piece(QStringLiteral("a")), piece(QStringLiteral("b"))};
        return JSONValue::Array{piece(QStringLiteral("b")), piece(QStringLiteral("c"))};
    }, 1});
    fixture.load("video");
    EXPECT_EQ(fixture.held("video"), (QStringList{"a", "a", "b", "c"}));

    // A new load replaces the entry from its first page on.
    fixture.calls.clear();
    fixture.serve("list_generations", {[](int) { return JSONValue::Array{piece(QStringLiteral("z"))}; }, 0});
    fixture.load("video");
    EXPECT_EQ(fixture.held("video"), QStringList{QStringLiteral("z")});
}

TEST(LibraryByKind, ALoadOfAKindAlreadyLoadingReturnsAtOnce)
{
    KindFixture fixture;
    fixture.serve("list_generations", {[](int page) { return distinctPieces(page, 1); }, 0});
    // Holds back the answers until it is completed, which keeps the first load under way for the
    // checks that follow.
    fixture.gate.emplace();
    auto first = fixture.sync->loadLibrary(QStringLiteral("video"));
    EXPECT_TRUE(fixture.sync->libraryKindLoading().contains(QStringLiteral("video")));
    // Runs to its end although the gate is still closed. A load that waited for the first one
    // would never return here.
    fixture.load("video");
    EXPECT_EQ(fixture.calls.size(), 1u);
    // Another kind loads beside it.
    auto other = fixture.sync->loadLibrary(QStringLiteral("image"));
    EXPECT_EQ(fixture.calls.size(), 2u);
    fixture.gate->complete();
    run(std::move(first));
    run(std::move(other));
    EXPECT_TRUE(fixture.sync->libraryKindLoading().isEmpty());
    // Only the number is checked, not the id: the page number counts the calls of the tool across
    // both kinds, so the id depends on when the answer is made.
    EXPECT_EQ(fixture.held("video").size(), 1);
    EXPECT_EQ(fixture.calls.size(), 2u);
}
