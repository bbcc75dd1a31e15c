// The story-chat lists against scripted replies: the read gateway's refusals and dropped answers, paging of chat
// threads and films, the thread operations, the message estimate and the chat model menu.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

// A page of `count` chat threads numbered from `first`; `training` of them marked as training threads.
QString threadPage(int first, int count, int training = 0, const char *key = "threads", const char *extra = "")
{
    // The text in extra is inserted right after the array, so it has to begin with a comma. The
    // key names the array, which lets a test send the threads under another name.
    QStringList entries;
    for (int i = 0; i < count; ++i) {
        // threadPage(30, 40) gives t30 to t69. The first entries, as many as training says, carry
        // the training kind.
        entries << QStringLiteral(R"({"thread_id": "t%1", "storyboard_id": "p%1"%2})")
                       .arg(first + i)
                       .arg(i < training ? QStringLiteral(R"(, "kind": "agent_training")") : QString());
    }
    return QStringLiteral(R"({"%1": [%2]%3})").arg(QString::fromLatin1(key), entries.join(u','), QString::fromLatin1(extra));
}

// The hub is attached before the lists because members are initialised in the order of their
// declaration at the end of the struct. The three tools named in the constructor are offered by
// the hub from the start.
struct ListsFixture : StoryboardFixture {
    ListsFixture()
        : hub(WorkspaceToolHub::attach(*model))
        , lists(StoryChatLists::attach(*model))
    {
        signInWithWorkspaceHub({"storychat_read_thread", "storychat_read_message", "list_chat_models"});
    }

    // Without an account it signs out by clearing the connected one. It hides the method of the
    // base, hence the qualified call below. Handlers use it in the middle of a call to switch the
    // account before the answer is back.
    void signIn(std::optional<const char *> accountID)
    {
        if (!accountID) {
            model->library().setConnectedAccount(workspaceProvider(), std::nullopt);
            return;
        }
        StoryboardFixture::signIn(*accountID);
    }

    void reply(const char *tool, QString json)
    {
        // The text is captured by copy because the handler runs long after this method has
        // returned. A new reply for a tool replaces the earlier one.
        server.handlers[QString::fromLatin1(tool)] = [json](const auto &) { return textResult(json); };
    }

    const StoryboardToolCall &last(const char *tool) const
    {
        // Searches from the newest call backwards, for a tool that has already been called. The
        // reference points into the list of calls, so read it before further calls are made or the
        // list is cleared.
        return *std::find_if(server.calls.rbegin(), server.calls.rend(),
            [&](const StoryboardToolCall &call) { return call.name == QLatin1String(tool); });
    }

    QStringList threadIDs() const
    {
        QStringList ids;
        for (const ChatThread &thread : lists->chatThreads())
            ids << thread.id;
        return ids;
    }

    WorkspaceToolHub *hub;
    StoryChatLists *lists;
};

// Turns a client error into its message, for comparison. Exceptions of another kind pass through,
// and the placeholder at the end makes a missing failure visible in the comparison.
QString failureText(const std::function<void()> &action)
{
    try {
        action();
    } catch (const MCPClientError &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// The same text covers several refusals: a tool the read gateway does not accept, a reply without
// a thread id, and operations without an account.
const QString kUnreadableAnswer = QStringLiteral("The server's answer could not be read.");

} // namespace

TEST(StoryChatLists, ReadGatewayRefusesAndDropsAnswersOfAnotherAccount)
{
    ListsFixture fixture;
    // Sending a message is no read, so the gateway turns it down by name, before it looks at what
    // the hub offers.
    EXPECT_EQ(failureText([&] { (void)run(fixture.lists->callStoryChatReadTool(QStringLiteral("storychat_send_message"), {})); }),
        kUnreadableAnswer);
    fixture.setTools(fixture.workspaceProvider(), {"list_films", "read_scenes", "film_status"});
    EXPECT_EQ(failureText([&] { (void)run(fixture.lists->callStoryChatReadTool(QStringLiteral("storychat_read_thread"), {})); }),
        QStringLiteral("The service does not provide storychat_read_thread yet: it needs an update."));
    // Both refusals happened before anything went out.
    EXPECT_TRUE(fixture.server.calls.empty());

    fixture.setTools(fixture.workspaceProvider(), {"list_films", "read_scenes", "film_status", "storychat_list_threads"});
    // The account changes while the server is answering, so the reply belongs to an account that
    // is no longer connected. The gateway reports this as a cancellation, not as a client error.
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [&fixture](const auto &) {
        fixture.signIn("acct-2");
        return textResult(threadPage(0, 3));
    };
    EXPECT_THROW((void)run(fixture.lists->callStoryChatReadTool(QStringLiteral("storychat_list_threads"), {})),
        CancellationError);
    // The call was made and its answer thrown away, unlike the refusals above, which sent nothing.
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    EXPECT_TRUE(fixture.server.calls[0].shared);
    EXPECT_EQ(fixture.server.calls[0].timeout, 20.0);

    // Through the list: the answer is dropped and the list stays as it was.
    fixture.signIn("acct-1");
    fixture.reply("storychat_list_threads", threadPage(0, 2));
    run(fixture.lists->loadChatThreads(false));
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [&fixture](const auto &) {
        fixture.signIn("acct-3");
        return textResult(threadPage(10, 5));
    };
    // The list swallows the cancellation, so this returns normally. Had the answer been taken, the
    // ids would run from t10 to t14.
    run(fixture.lists->loadChatThreads(false));
    EXPECT_EQ(fixture.threadIDs(), (QStringList{"t0", "t1"}));
    EXPECT_FALSE(fixture.lists->chatThreadsLoading());
}

TEST(StoryChatLists, ChatThreadPaging)
{
    ListsFixture fixture;
    struct Case {
        const char *name;
        QString reply;
        bool more;
        std::optional<qint64> nextOffset;
        qsizetype count;
    };
    // The rows share one fixture and their order matters: the second continues from the offset the
    // first leaves behind. It adds t30 to t69 to t0 to t39, so ten repeat and 70 remain. Without a
    // usable next_offset, a page with 40 threads left after filtering moves the offset on by 40,
    // and a shorter one ends the paging. The training row keeps 39 and so ends. 50.7 is cut to 50,
    // 1e300 falls back to the page rule, and an empty page ends the paging even with next_offset
    // 120.
    const Case cases[] = {
        {"full page without next_offset", threadPage(0, 40), false, 40, 40},
        {"the next page continues at 40, dedupes", threadPage(30, 40), true, 80, 70},
        {"39 threads end the paging", threadPage(0, 39), false, std::nullopt, 39},
        {"a training thread in a page of 40", threadPage(0, 40, 1), false, std::nullopt, 39},
        {"items instead of threads", threadPage(0, 3, 0, "items", R"(, "next_offset": "80")"), false, 80, 3},
        {"next_offset as a bool", threadPage(0, 3, 0, "threads", R"(, "next_offset": true)"), false, std::nullopt, 3},
        {"next_offset as a fraction", threadPage(0, 3, 0, "threads", R"(, "next_offset": 50.7)"), false, 50, 3},
        {"next_offset out of range", threadPage(0, 40, 0, "threads", R"(, "next_offset": 1e300)"), false, 40, 40},
        {"an empty page", QStringLiteral(R"({"threads": [], "next_offset": 120})"), false, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture.reply("storychat_list_threads", c.reply);
        // Taken before the load, which replaces the offset. A load that does not continue starts
        // again at 0.
        const qint64 expectedOffset = c.more ? fixture.lists->chatThreadsNextOffset().value_or(0) : 0;
        run(fixture.lists->loadChatThreads(c.more));
        EXPECT_EQ(fixture.last("storychat_list_threads").arguments,
            (JSONValue::Object{{"limit", 40}, {"offset", expectedOffset}}));
        EXPECT_EQ(fixture.lists->chatThreadsNextOffset(), c.nextOffset);
        // For a load that does not continue, this also proves that the earlier threads were
        // replaced and not added to.
        EXPECT_EQ(qsizetype(fixture.lists->chatThreads().size()), c.count);
        EXPECT_FALSE(fixture.lists->chatThreadsLoading());
    }
    // Films read the same reply shape but only from "threads", with no page-size rule.
    fixture.reply("storychat_list_threads", threadPage(0, 40, 0, "items"));
    // The chat threads accept the array under items, the films do not, so the 40 entries count for
    // nothing here.
    run(fixture.lists->loadStoryChatFilms(false));
    EXPECT_TRUE(fixture.lists->storyChatFilms().empty());
    fixture.reply("storychat_list_threads", threadPage(0, 40));
    run(fixture.lists->loadStoryChatFilms(false));
    EXPECT_EQ(fixture.lists->storyChatFilms().size(), 40u);
    // A full page of 40 gives the films no next offset, where the chat threads would continue at
    // 40.
    EXPECT_FALSE(fixture.lists->storyChatFilmsNextOffset());
    fixture.reply("storychat_list_threads", threadPage(35, 10, 0, "threads", R"(, "next_offset": 45)"));
    run(fixture.lists->loadStoryChatFilms(true));
    // t35 to t44 joins t0 to t39. Five repeat, so 45 remain.
    EXPECT_EQ(fixture.lists->storyChatFilms().size(), 45u);
    EXPECT_EQ(fixture.lists->storyChatFilmsNextOffset(), 45);

    // Signed out: emptied without a call.
    const int before = int(fixture.server.calls.size());
    fixture.signIn(std::nullopt);
    // Asking for more would normally keep what is there. Without an account the list and its
    // offset are cleared all the same.
    run(fixture.lists->loadChatThreads(true));
    EXPECT_TRUE(fixture.lists->chatThreads().empty());
    EXPECT_FALSE(fixture.lists->chatThreadsNextOffset());
    EXPECT_EQ(int(fixture.server.calls.size()), before);
}

TEST(StoryChatLists, OneChatThreadReadAtATimeAndFailuresKeepTheList)
{
    ListsFixture fixture;
    fixture.reply("storychat_list_threads", threadPage(0, 2));
    run(fixture.lists->loadChatThreads(false));
    int nested = 0;
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [&](const auto &) {
        // The handler runs in the middle of the outer read, the one moment at which the flag can
        // be seen set.
        EXPECT_TRUE(fixture.lists->chatThreadsLoading());
        // A second read while this one runs does nothing.
        auto second = fixture.lists->loadChatThreads(false);
        ++nested;
        // The second argument marks the result as an error.
        return textResult(QStringLiteral("boom"), true);
    };
    run(fixture.lists->loadChatThreads(false));
    // If the second read had gone out, it would have entered this handler again and raised the
    // count above 1.
    EXPECT_EQ(nested, 1);
    // One successful read and one failed one. The failure does not leave loadChatThreads, while
    // the film read below lets its error through.
    EXPECT_EQ(fixture.sent("storychat_list_threads"), 2);
    EXPECT_EQ(fixture.threadIDs(), (QStringList{"t0", "t1"}));
    EXPECT_FALSE(fixture.lists->chatThreadsLoading());

    // A failed film read passes its error on and keeps the films.
    fixture.reply("storychat_list_threads", threadPage(0, 2));
    run(fixture.lists->loadStoryChatFilms(false));
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [](const auto &) {
        return textResult(QStringLiteral("busy"), true);
    };
    // The caller gets the server's own text as the error message.
    EXPECT_EQ(failureText([&] { run(fixture.lists->loadStoryChatFilms(true)); }), QStringLiteral("busy"));
    EXPECT_EQ(fixture.lists->storyChatFilms().size(), 2u);
    // The flag must be cleared on the way out of the exception too, or no further film read could
    // be told from a running one.
    EXPECT_FALSE(fixture.lists->storyChatFilmsLoading());
}

TEST(StoryChatLists, ThreadOperations)
{
    ListsFixture fixture;
    fixture.reply("storychat_list_threads", threadPage(0, 2));
    fixture.reply("storychat_rename_thread", QStringLiteral("{}"));
    fixture.reply("storychat_archive_thread", QStringLiteral("{}"));

    // Trimming leaves nothing of this title, so no call is made.
    run(fixture.lists->renameThread(QStringLiteral("t1"), QStringLiteral(" \n ")));
    EXPECT_TRUE(fixture.server.calls.empty());
    // The title is trimmed first and then cut to 120 characters. In the other order the two
    // leading blanks would use up part of the limit and leave 118.
    run(fixture.lists->renameThread(QStringLiteral("t1"), QStringLiteral("  ") + QString(150, u'x')));
    EXPECT_EQ(fixture.last("storychat_rename_thread").arguments,
        (JSONValue::Object{{"thread_id", "t1"}, {"title", QString(120, u'x')}}));
    // After the rename, the thread tool is called twice, because the chat threads and the films
    // are separate lists over the same tool.
    EXPECT_EQ(fixture.server.names(), (std::vector<QString>{"storychat_rename_thread", "storychat_list_threads",
                                          "storychat_list_threads"}));

    // Cleared so that the positions below count from the archive call.
    fixture.server.calls.clear();
    run(fixture.lists->setThreadArchived(QStringLiteral("t1"), true));
    EXPECT_EQ(fixture.last("storychat_archive_thread").arguments,
        (JSONValue::Object{{"thread_id", "t1"}, {"archived", true}}));
    ASSERT_EQ(fixture.server.calls.size(), 3u);
    // The third call reads the archived threads. It carries no offset, so the archived list is
    // read as a single page of up to 40.
    EXPECT_EQ(fixture.server.calls[2].arguments, (JSONValue::Object{{"archived", true}, {"limit", 40}}));
    // The scripted reply is the same for open and archived threads, so both t0 and t1 turn up
    // here.
    EXPECT_EQ(fixture.lists->archivedChatThreads().size(), 2u);

    fixture.server.calls.clear();
    fixture.reply("storychat_create_thread", QStringLiteral(R"({"ok": true})"));
    // An answer without a thread id counts as unreadable even though it says ok, and no list is
    // refreshed after it.
    EXPECT_EQ(failureText([&] { (void)run(fixture.lists->createFilmThread()); }), kUnreadableAnswer);
    EXPECT_EQ(fixture.server.names(), (std::vector<QString>{"storychat_create_thread"}));
    const auto &create = fixture.last("storychat_create_thread").arguments;
    EXPECT_EQ(create.at(QStringLiteral("title")), JSONValue("New video"));
    // Text that is no UUID parses to a null one, as does a missing op_id, so this single check
    // covers both.
    EXPECT_FALSE(QUuid::fromString(create.at(QStringLiteral("op_id")).asString().value_or(QString())).isNull());
    fixture.reply("storychat_create_thread", QStringLiteral(R"({"thread_id": 12345})"));
    // A numeric thread id is accepted and returned as text.
    EXPECT_EQ(run(fixture.lists->createFilmThread()), QStringLiteral("12345"));
    // Counted since the last clear: the failed creation read no list, the successful one read it
    // once.
    EXPECT_EQ(fixture.sent("storychat_list_threads"), 1);

    // A failed archived read empties the archived list.
    fixture.server.handlers[QStringLiteral("storychat_list_threads")] = [](const auto &) {
        return textResult(QStringLiteral("down"), true);
    };
    // The list held two threads before. The error stays inside the call and shows only as an empty
    // list.
    run(fixture.lists->loadArchivedChatThreads());
    EXPECT_TRUE(fixture.lists->archivedChatThreads().empty());

    fixture.server.calls.clear();
    fixture.signIn(std::nullopt);
    // Without an account the operations fail loudly instead of doing nothing, and they do so
    // before any call.
    EXPECT_EQ(failureText([&] { run(fixture.lists->renameThread(QStringLiteral("t1"), QStringLiteral("A"))); }), kUnreadableAnswer);
    EXPECT_EQ(failureText([&] { run(fixture.lists->setThreadArchived(QStringLiteral("t1"), false)); }), kUnreadableAnswer);
    EXPECT_EQ(failureText([&] { (void)run(fixture.lists->createFilmThread()); }), kUnreadableAnswer);
    EXPECT_TRUE(fixture.server.calls.empty());
}

TEST(StoryChatLists, MessageEstimateOnTheWire)
{
    ListsFixture fixture;
    // Two price fields are present, and estimated_credits wins over cost_credits. Its value is
    // text and is read as 12.5.
    fixture.reply("storychat_send_message", QStringLiteral(R"({"estimated_credits": "12.5", "cost_credits": 3})"));
    const auto estimate = run(fixture.lists->estimateMessageAdmission(QStringLiteral("t1"), QStringLiteral("Hi"),
        QString(), std::nullopt, {}, QStringLiteral("op-1")));
    EXPECT_EQ(estimate, MessageEstimate{12.5});
    ASSERT_EQ(fixture.server.calls.size(), 1u);
    // The empty model, the absent option and the empty image list are left out of the arguments,
    // not sent as empty values. The confirm flag goes out as false.
    EXPECT_EQ(fixture.server.calls[0].arguments,
        (JSONValue::Object{{"thread_id", "t1"}, {"content", "Hi"}, {"op_id", "op-1"}, {"confirm", false}}));
    // A pricing call leaves the balance as it was read.
    fixture.projects->setStoryChatBalanceFetchedAt(QDateTime::currentDateTimeUtc());
    // A bool is not taken for a number, so the estimate comes back empty and not as 1. An
    // unreadable price is no error.
    fixture.reply("storychat_send_message", QStringLiteral(R"({"estimate_credits": true})"));
    EXPECT_EQ(run(fixture.lists->estimateMessageAdmission(QStringLiteral("t1"), QStringLiteral("Hi"),
                  QStringLiteral("m"), QStringLiteral("c"), {QStringLiteral("i1")}, QStringLiteral("op-2"))),
        MessageEstimate{});
    EXPECT_TRUE(fixture.projects->storyChatBalanceFetchedAt());

    fixture.signIn(std::nullopt);
    EXPECT_EQ(failureText([&] {
        (void)run(fixture.lists->estimateMessageAdmission(QStringLiteral("t1"), QStringLiteral("Hi"), std::nullopt,
            std::nullopt, {}, QStringLiteral("op-3")));
    }),
        kUnreadableAnswer);
    // Still the two calls from above: the refusal without an account sent nothing.
    EXPECT_EQ(fixture.server.calls.size(), 2u);
}

TEST(StoryChatLists, ChatModelMenuAndPreference)
{
    ListsFixture fixture;
    // The entry without an id is dropped, which leaves two. The entry marked selected takes
    // precedence over the default one, hence b.
    fixture.reply("list_chat_models",
        QStringLiteral(R"({"models": [{"id": "a", "default": true}, {"id": "b", "selected": true}, {"label": "x"}]})"));
    run(fixture.lists->loadChatModels());
    EXPECT_EQ(fixture.lists->chatModels().size(), 2u);
    EXPECT_EQ(fixture.lists->selectedChatModel(), QStringLiteral("b"));
    EXPECT_EQ(fixture.last("list_chat_models").timeout, 20.0);
    // The menu has the same 20 second limit as the read gateway, but unlike the gateway's calls it
    // is not shared.
    EXPECT_FALSE(fixture.last("list_chat_models").shared);

    // An error answer, or an answer for another account, leaves both as they were.
    fixture.server.handlers[QStringLiteral("list_chat_models")] = [](const auto &) {
        return textResult(QStringLiteral("nope"), true);
    };
    run(fixture.lists->loadChatModels());
    EXPECT_EQ(fixture.lists->chatModels().size(), 2u);
    // The empty menu and the selection z would be visible at once if this answer for the wrong
    // account were taken.
    fixture.server.handlers[QStringLiteral("list_chat_models")] = [&fixture](const auto &) {
        fixture.signIn("acct-2");
        return textResult(QStringLiteral(R"({"models": [], "selected": "z"})"));
    };
    run(fixture.lists->loadChatModels());
    EXPECT_EQ(fixture.lists->chatModels().size(), 2u);
    EXPECT_EQ(fixture.lists->selectedChatModel(), QStringLiteral("b"));

    fixture.reply("storychat_production_action", QStringLiteral("{}"));
    // The selection follows without reading the menu again. An empty thread id is sent as an empty
    // text here, where the estimate leaves an empty model out.
    run(fixture.lists->setChatModelPreference(QStringLiteral("a"), QString()));
    EXPECT_EQ(fixture.lists->selectedChatModel(), QStringLiteral("a"));
    EXPECT_EQ(fixture.last("storychat_production_action").arguments,
        (JSONValue::Object{{"action", "set_model_preference"}, {"parameters", JSONValue::object({{"model", "a"}})},
            {"thread_id", ""}}));

    const size_t before = fixture.server.calls.size();
    fixture.signIn(std::nullopt);
    // Without an account the choice still changes locally, to b, with no call and no error. The
    // menu likewise stays as it was when loaded again.
    run(fixture.lists->setChatModelPreference(QStringLiteral("b"), std::nullopt));
    EXPECT_EQ(fixture.lists->selectedChatModel(), QStringLiteral("b"));
    run(fixture.lists->loadChatModels());
    EXPECT_EQ(fixture.lists->chatModels().size(), 2u);
    EXPECT_EQ(fixture.server.calls.size(), before);
}
