// The general chat screen's state against an in-process fake of the chat tools: the start sequence with its
// caches, paging and search, stale replies, following the stream and the generation, the hand-off and the model
// memory.
#include "Tessary/chat/screen/GeneralChatController.h"

#include "Tessary/chat/core/ChatStreamProtocol.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/platform/async/Completion.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/ScriptedFileChooser.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QBuffer>
#include <QImage>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// Lets queued work run in place of waiting for a named event. A reply completes, the coroutine
// awaiting it goes on, and that may make the next call and queue more work, so one pass of the
// event loop is not enough for a chain of steps. The count is a fixed budget: a chain longer than
// 20 passes needs a larger `turns`, as the generation tests pass.
void settle(int turns = 20)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

// Builds call arguments and replies from literal pairs. It uses emplace, so when a key is listed
// twice the first value stays and the later one is dropped without a word.
JSONValue::Object object(std::initializer_list<std::pair<const char *, JSONValue>> members)
{
    JSONValue::Object result;
    for (const auto &[key, value] : members)
        result.emplace(QString::fromLatin1(key), value);
    return result;
}

// Reads an argument as text whichever JSON type the controller sent, so a limit sent as the number
// 12 compares equal to "12". A number loses its fraction: 12.5 reads as "12". An absent key and a
// null both read as the empty string, so a test that must tell them apart has to look at the
// arguments themselves.
QString textOf(const JSONValue::Object &arguments, const char *key)
{
    const auto it = arguments.find(QString::fromLatin1(key));
    if (it == arguments.end())
        return {};
    if (it->second.isNumber())
        return QString::number(qint64(*it->second.asNumber()));
    return it->second.asString().value_or(QString());
}

// Number 7 gives the id "c7" and the title "Chat 7". The search in answer() builds the same title
// again to match it against the query, so the two patterns have to change together.
JSONValue chatJSON(int number)
{
    return JSONValue(object({{"chat_id", QStringLiteral("c%1").arg(number)},
        {"title", QStringLiteral("Chat %1").arg(number)}}));
}

// With `generatingKind` set, the message also carries a generation object in the state
// "generating", which is what makes the controller poll the thread. `kind` has no effect without
// that flag.
JSONValue messageJSON(const QString &id, const QString &content, bool generatingKind = false,
    const char *kind = "image")
{
    JSONValue::Object message = object({{"id", id}, {"role", "assistant"}, {"content", content}});
    if (generatingKind)
        message.emplace(QStringLiteral("generation"), JSONValue(object({{"kind", kind}, {"state", "generating"}})));
    return JSONValue(std::move(message));
}

// The chat tools of a small service: 90 chats ("c1" newest), two models, and each chat's thread as the test sets
// it. A call is answered at once unless the test holds that tool; a held call waits for release().
struct FakeChatTools {
    // Shared between the `calls` list and the coroutine that awaits it, so a test can keep a call,
    // complete or fail its reply later and in an order of its choosing, and still read the
    // arguments afterwards.
    struct Call {
        QString name;
        JSONValue::Object arguments;
        Completion<JSONValue::Object> reply;
    };

    // At 40 chats a page, 90 gives two full pages and a last one of 10, so paging tests meet both
    // a full page and the end of the list.
    int chatCount = 90;
    // Whole threads by chat id, oldest message first, because answer() serves the tail as the
    // newest messages. A chat without an entry reads as an empty thread, not as an error.
    std::map<QString, std::vector<JSONValue>> threads;
    // The turn to report with a chat's thread. Without an entry the reply has no "turn" key at
    // all.
    std::map<QString, JSONValue> turns;
    // Looked at once, when a call arrives. Taking a name out later does not answer the calls
    // already waiting under it; that needs release(). In turn, release() leaves the name here, so
    // the next call of that tool is held again.
    std::set<QString> held;
    // Checked before `held`: a tool named in both fails at once.
    std::set<QString> failing;
    // In order of arrival, answered ones included, and nothing is taken out. That lets tests
    // compare counts before and after a step and take back() as the newest call.
    std::vector<std::shared_ptr<Call>> calls;
    // Runs before each call is answered, so that a test can change the service between two calls.
    std::function<void(const Call &)> beforeAnswer;

    // Computes the reply from the fake's present state, not from its state when the call came in.
    // A held read that is released after the test has changed `threads` therefore returns the
    // changed thread.
    [[nodiscard]] JSONValue::Object answer(const QString &name, const JSONValue::Object &arguments) const
    {
        if (name == QLatin1String("chat_models")) {
            JSONValue::Array models{JSONValue(object({{"id", "m1"}, {"label", "One"}, {"free", true}})),
                JSONValue(object({{"id", "m2"}, {"label", "Two"}}))};
            return object({{"models", JSONValue(models)}, {"default", "m1"}});
        }
        // The page size of 40 is fixed here and the "limit" argument is not looked at, so a test
        // that cares about the limit has to check the recorded call. An absent offset reads as an
        // empty text and so as 0.
        if (name == QLatin1String("chat_list")) {
            const qint64 offset = textOf(arguments, "offset").toLongLong();
            const QString query = textOf(arguments, "query");
            JSONValue::Array chats;
            int matched = 0;
            for (int i = 1; i <= chatCount; ++i) {
                if (!query.isEmpty() && !QStringLiteral("Chat %1").arg(i).contains(query))
                    continue;
                // `matched` goes up for each match, also before the offset and after the page is
                // full, so it ends as the total. The size test comes second so that a full page
                // does not stop the count, on which "next_offset" depends.
                if (matched++ >= offset && qint64(chats.size()) < 40)
                    chats.push_back(chatJSON(i));
            }
            // Offset 40 with 40 chats gives 80, which is below 90, so a further page is announced.
            // Offset 80 with 10 chats gives 90, which is not below 90, so "next_offset" is null
            // and the list ends.
            const qint64 next = offset + qint64(chats.size());
            return object({{"chats", JSONValue(chats)}, {"next_offset", next < matched ? JSONValue(next) : JSONValue()}});
        }
        if (name == QLatin1String("chat_read")) {
            const QString chat = textOf(arguments, "chat_id");
            const auto thread = threads.find(chat);
            JSONValue::Array messages;
            if (thread != threads.end()) {
                const qint64 limit = textOf(arguments, "limit").toLongLong();
                const auto &all = thread->second;
                // Start of the newest `limit` messages: 100 messages with a limit of 12 start at
                // index 88 and give 12, while 5 messages start at 0 and give 5. The comparison
                // comes before the subtraction because an unsigned difference would wrap round for
                // a short thread. An absent limit reads as 0 and gives an empty page.
                const std::size_t from = all.size() > std::size_t(limit) ? all.size() - std::size_t(limit) : 0;
                messages.assign(all.begin() + std::ptrdiff_t(from), all.end());
            }
            JSONValue::Object page = object({{"messages", JSONValue(messages)}});
            if (const auto turn = turns.find(chat); turn != turns.end())
                page.emplace(QStringLiteral("turn"), turn->second);
            return page;
        }
        // Tools that change something, such as pinning, renaming and deleting, succeed with an
        // empty object. The chats themselves do not change, so a reload after a deletion still
        // lists the deleted chat.
        return {};
    }

    // The function handed to the controller as its way to the service. It works on this object
    // through the captured pointer up to the point where the reply is decided; after the wait it
    // needs just its own `call`. Keep it so: tests complete replies after the controller, and the
    // function it owned, have gone. The third argument is not recorded.
    GeneralChatController::CallTool tool()
    {
        return [this](QString name, JSONValue::Object arguments, double) -> QCoro::Task<JSONValue::Object> {
            auto call = std::make_shared<Call>(Call{name, arguments, {}});
            // Recorded before the outcome is decided, so failed and held calls are counted too and
            // a test can find the call it is to answer.
            calls.push_back(call);
            // Runs before `failing` and `held` are looked at and before answer() reads the
            // threads, so the hook can still alter the outcome of this very call.
            if (beforeAnswer)
                beforeAnswer(*call);
            if (failing.contains(name))
                call->reply.fail(std::make_exception_ptr(std::runtime_error("service unavailable")));
            else if (!held.contains(name))
                call->reply.complete(answer(name, arguments));
            co_return co_await call->reply.wait();
        };
    }

    // Answers every held call of that tool as the service would, or with `reply`.
    void release(const QString &name, std::optional<JSONValue::Object> reply = std::nullopt)
    {
        // Calls already answered or failed are passed over, so `reply` goes just to those still
        // waiting. A call made after this loop is not covered, which is why tests settle before
        // releasing the next tool in a sequence.
        for (const auto &call : calls) {
            if (call->name == name && !call->reply.isDone())
                call->reply.complete(reply ? *reply : answer(call->name, call->arguments));
        }
    }

    // A snapshot of the list with shared entries: calls made later do not appear in it, but a
    // reply completed later shows as done in the entries it holds.
    [[nodiscard]] std::vector<std::shared_ptr<Call>> callsOf(const QString &name) const
    {
        std::vector<std::shared_ptr<Call>> found;
        for (const auto &call : calls) {
            if (call->name == name)
                found.push_back(call);
        }
        return found;
    }

    // The refreshing reads of the open thread (not the first page of an opened chat).
    [[nodiscard]] std::size_t threadReads() const
    {
        // The two kinds of read use the same tool and differ in their limit alone. If the
        // controller's refresh limit changes from 12, this count falls to 0 without an error, and
        // the polling tests and their hook need the new number.
        return std::size_t(std::count_if(calls.begin(), calls.end(), [](const auto &call) {
            return call->name == QLatin1String("chat_read") && textOf(call->arguments, "limit") == QLatin1String("12");
        }));
    }
};

// Wires a controller to fakes and keeps them reachable for the test. The services capture `this`,
// so the fixture must stay where it was built and outlive its controller, which the destructor
// ends first.
struct Fixture {
    // The picture uploads asked for, each waiting for the test's answer.
    struct Upload {
        QString path;
        Completion<QUrl> reply;
    };
    // Filled in the order the uploads start. An entry that has not appeared yet is how a test sees
    // that pictures go up one after another.
    std::vector<std::shared_ptr<Upload>> uploads;
    // Declared before `sleeper`, whose initialiser refers to it.
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(*clock);
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    FakeChatTools tools;
    // The controller reads this through a function, so a new value is in force at once but is not
    // announced; accountScopeMayHaveChanged() is what announces it. An empty value stands for
    // signed out.
    std::optional<QString> scope = QStringLiteral("account-a");
    // One socket for each connection the stream opens, so the count shows reconnections and back()
    // is the current one.
    std::vector<std::shared_ptr<FakeChatSocket>> sockets;
    std::unique_ptr<GeneralChatController> controller;

    // In automatic mode a pause ends without the test's help and moves the test clock on by its
    // length, so ten minutes of polling take no real time. In manual mode time stands still until
    // the test calls advance(), which the tests of exact delays need.
    explicit Fixture(TestSleeper::Mode mode = TestSleeper::Mode::Automatic)
    {
        sleeper = std::make_shared<TestSleeper>(*clock, mode);
        GeneralChatController::Services services;
        services.callTool = tools.tool();
        services.accountScope = [this] { return scope; };
        services.defaults = defaults;
        services.sleeper = sleeper;
        services.clock = clock;
        services.uploadPicture = [this](QString path) -> QCoro::Task<QUrl> {
            auto upload = std::make_shared<Upload>(Upload{path, {}});
            uploads.push_back(upload);
            co_return co_await upload->reply.wait();
        };
        // The stream waits on its own manual sleeper so that its reconnection pauses never run by themselves.
        auto streamClock = std::make_shared<TestClock>();
        // A separate clock as well as a separate sleeper, so that `clock` measures just the
        // controller's own pauses and a test can expect exactly 600 seconds on it.
        streamSleeper = std::make_shared<TestSleeper>(*streamClock, TestSleeper::Mode::Manual);
        services.stream = std::make_unique<ChatStreamClient>(streamSleeper, streamClock);
        // A connection succeeds at once but stays silent: the handshake is left to the test,
        // through goLive() or push().
        services.stream->setConnect([this]() -> QCoro::Task<std::shared_ptr<ChatStreamSocket>> {
            auto socket = std::make_shared<FakeChatSocket>();
            sockets.push_back(socket);
            co_return socket;
        });
        controller = std::make_unique<GeneralChatController>(std::move(services));
    }

    // The order matters. The controller goes first, so the failures below find no screen that
    // could show them or make new calls. The last settle() runs the woken coroutines to their end
    // while the fakes still exist. Calls already answered are failed as well, so this relies on a
    // second outcome being harmless.
    ~Fixture()
    {
        controller.reset();
        // Calls a test left unanswered end, so that nothing waits for them any more.
        for (const auto &call : tools.calls)
            call->reply.fail(std::make_exception_ptr(std::runtime_error("test over")));
        for (const auto &upload : uploads)
            upload->reply.fail(std::make_exception_ptr(std::runtime_error("test over")));
        settle();
    }

    std::shared_ptr<TestSleeper> streamSleeper;

    // Welcomes and confirms the newest socket's subscription.
    void goLive(const QString &chatID)
    {
        // Needs a socket, so the screen must have appeared with a chat to follow. The welcome goes
        // first because the client sends its subscription in answer to it, and the confirmation
        // refers to that subscription.
        sockets.back()->push(QStringLiteral(R"({"type":"welcome"})"));
        // The identifier is itself JSON text carried inside a JSON string, so its quotes are
        // escaped: {"a":"b"} travels as "{\"a\":\"b\"}". Just quotes are escaped here, which is
        // enough as long as the identifier contains no backslash.
        sockets.back()->push(QStringLiteral(R"({"type":"confirm_subscription","identifier":%1})")
                                 .arg(QStringLiteral("\"") + chatStreamIdentifier(chatID).replace("\"", "\\\"")
                                     + QStringLiteral("\"")));
        settle();
    }

    void push(const QString &chatID, const QString &message)
    {
        // `message` goes in as a JSON object, unlike the identifier, which is a quoted string.
        // Both are filled in by one arg() call, so a "%1" inside the message text would stay as it
        // is and not be taken for a placeholder.
        sockets.back()->push(QStringLiteral(R"({"identifier":%1,"message":%2})")
                                 .arg(QStringLiteral("\"") + chatStreamIdentifier(chatID).replace("\"", "\\\"")
                                         + QStringLiteral("\""),
                                     message));
        settle();
    }

    [[nodiscard]] std::vector<QString> chatIDs() const
    {
        std::vector<QString> ids;
        for (const Summary &chat : controller->chats())
            ids.push_back(chat.id);
        return ids;
    }
};

// The title is the plain "Chat", without the number the service would give. Tests that depend on
// the title take the chat from listedChat() instead.
Summary summary(const QString &id)
{
    return Summary{id, QStringLiteral("Chat"), false, std::nullopt, std::nullopt};
}

Message message(const QString &id, const QString &content)
{
    Message result;
    result.id = id;
    result.role = QStringLiteral("assistant");
    result.content = content;
    return result;
}

} // namespace

TEST(GeneralChatController, StartShowsTheCachesBeforeTheServiceAnswersThenRefreshesTheCachedChat)
{
    Fixture f;
    // The list begins with c5 while the open chat is c6, so a screen that simply opened the first
    // listed chat would fail here.
    f.controller->setListCache({summary(QStringLiteral("c5")), summary(QStringLiteral("c6"))});
    f.controller->setOpenCache(OpenChatCache{summary(QStringLiteral("c6")),
        {message(QStringLiteral("old"), QStringLiteral("kept")), message(QStringLiteral("x"), QStringLiteral("before"))}});
    // The service's page shares just "x" with the cached thread. The refresh has to keep "old",
    // which the page does not contain, replace the text of "x" in place and append "y": three
    // messages from two cached and two read.
    f.tools.threads[QStringLiteral("c6")] = {messageJSON(QStringLiteral("x"), QStringLiteral("after")),
        messageJSON(QStringLiteral("y"), QStringLiteral("new"))};
    f.tools.held = {QStringLiteral("chat_models"), QStringLiteral("chat_list"), QStringLiteral("chat_read")};

    f.controller->appear();
    settle();
    // Nothing has answered yet, and the screen already shows the last list and the last open chat.
    EXPECT_EQ(f.chatIDs(), (std::vector<QString>{QStringLiteral("c5"), QStringLiteral("c6")}));
    EXPECT_TRUE(f.controller->loadedChats());
    ASSERT_TRUE(f.controller->selected());
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("c6"));
    ASSERT_EQ(f.controller->messages().size(), 2u);
    EXPECT_EQ(f.controller->pane(), GeneralChatController::Pane::thread);

    // The tools are released one by one with a settle between them because release() reaches only
    // calls already made, and the later requests of the start may not exist before the earlier
    // ones are answered.
    f.tools.release(QStringLiteral("chat_models"));
    settle();
    f.tools.release(QStringLiteral("chat_list"));
    settle();
    // The cached chat is not opened again: it is only refreshed with its 12 newest messages.
    const auto reads = f.tools.callsOf(QStringLiteral("chat_read"));
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(textOf(reads[0]->arguments, "limit"), QStringLiteral("12"));
    f.tools.release(QStringLiteral("chat_read"));
    settle();
    ASSERT_EQ(f.controller->messages().size(), 3u);
    EXPECT_EQ(f.controller->messages()[0].content, QStringLiteral("kept"));
    EXPECT_EQ(f.controller->messages()[1].content, QStringLiteral("after"));
    EXPECT_EQ(f.controller->messages()[2].id, QStringLiteral("y"));
    // The first page has replaced the two cached chats; had it been added to them, c5 and c6 would
    // be listed twice or the count would differ.
    EXPECT_EQ(f.controller->chats().size(), 40u);
    EXPECT_FALSE(f.controller->openingFirst());
}

TEST(GeneralChatController, WithoutCachesTheFirstChatOpensWithItsNewestPage)
{
    Fixture f;
    f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("a"), QStringLiteral("hello"))};
    f.tools.held = {QStringLiteral("chat_models")};
    f.controller->appear();
    settle();
    // With the model list still out there is neither a cache nor a thread to show, and the screen
    // must not claim yet that there is no chat.
    EXPECT_EQ(f.controller->pane(), GeneralChatController::Pane::placeholder);
    f.tools.release(QStringLiteral("chat_models"));
    settle();
    ASSERT_TRUE(f.controller->selected());
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("c1"));
    ASSERT_EQ(f.controller->messages().size(), 1u);
    EXPECT_EQ(f.controller->modelID(), QStringLiteral("m1"));
    EXPECT_FALSE(f.controller->loadingThread());
    // The first page of the list is kept for the next time the screen appears.
    EXPECT_EQ(f.controller->listCache().size(), 40u);
    ASSERT_TRUE(f.controller->openCache());
    EXPECT_EQ(f.controller->openCache()->chat.id, QStringLiteral("c1"));
}

TEST(GeneralChatController, AnEmptyListShowsTheNewChatViewAfterLoading)
{
    Fixture f;
    f.tools.chatCount = 0;
    f.controller->appear();
    settle();
    EXPECT_FALSE(f.controller->selected());
    EXPECT_EQ(f.controller->pane(), GeneralChatController::Pane::noChat);
}

TEST(GeneralChatController, RepliesForThePreviousAccountAreDroppedWithoutAnError)
{
    Fixture f;
    f.tools.held = {QStringLiteral("chat_models"), QStringLiteral("chat_list")};
    f.controller->appear();
    settle();
    ASSERT_EQ(f.tools.callsOf(QStringLiteral("chat_models")).size(), 1u);

    // Changing the scope alone tells the controller nothing, so the next call announces it. The
    // second account then starts with its own model request, which is held too and is answered
    // further down.
    f.scope = QStringLiteral("account-b");
    f.controller->accountScopeMayHaveChanged();
    settle();
    // The first account's model list arrives late, and then fails its chat list: neither shows.
    f.tools.callsOf(QStringLiteral("chat_models"))[0]->reply.complete(
        object({{"models", JSONValue(JSONValue::Array{JSONValue(object({{"id", "stale"}}))})}}));
    settle();
    // The late list named a model "stale". An empty list here shows that the reply was dropped and
    // not merely overwritten by the second account's.
    EXPECT_TRUE(f.controller->models().empty());
    EXPECT_FALSE(f.controller->modelID());
    EXPECT_FALSE(f.controller->listFailed());
    EXPECT_FALSE(f.controller->error());

    // The second account's start goes on as usual.
    f.tools.held.clear();
    // `held` is cleared first, so what the start asks for after the models is answered at once.
    // This release finds just the second account's model call, since the first account's is
    // already done.
    f.tools.release(QStringLiteral("chat_models"));
    settle();
    f.tools.release(QStringLiteral("chat_list"));
    settle();
    EXPECT_EQ(f.controller->models().size(), 2u);
    EXPECT_EQ(f.controller->chats().size(), 40u);
    ASSERT_TRUE(f.controller->selected());
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("c1"));
}

TEST(GeneralChatController, ALateReadOfAChatNoLongerSelectedIsDropped)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.tools.threads[QStringLiteral("c2")] = {messageJSON(QStringLiteral("m2"), QStringLiteral("from c2"))};
    f.tools.threads[QStringLiteral("c3")] = {messageJSON(QStringLiteral("m3"), QStringLiteral("from c3"))};
    // Set after the start has settled, so that the two reads below are the ones held and not the
    // reading of c1.
    f.tools.held = {QStringLiteral("chat_read")};
    f.controller->requestOpen(summary(QStringLiteral("c2")));
    settle();
    auto firstRead = f.tools.callsOf(QStringLiteral("chat_read")).back();
    f.controller->requestOpen(summary(QStringLiteral("c3")));
    settle();
    auto secondRead = f.tools.callsOf(QStringLiteral("chat_read")).back();
    // The replies come in the reverse order of the requests, and both are true answers to their
    // own arguments. A controller that took the latest arrival would end with c2's text under c3's
    // title.
    secondRead->reply.complete(f.tools.answer(secondRead->name, secondRead->arguments));
    settle();
    firstRead->reply.complete(f.tools.answer(firstRead->name, firstRead->arguments));
    settle();
    ASSERT_EQ(f.controller->messages().size(), 1u);
    EXPECT_EQ(f.controller->messages()[0].content, QStringLiteral("from c3"));
    // The cache is checked as well because a late reply could spare the visible thread and still
    // overwrite what the next start restores.
    ASSERT_TRUE(f.controller->openCache());
    EXPECT_EQ(f.controller->openCache()->messages[0].content, QStringLiteral("from c3"));
}

TEST(GeneralChatController, PagesOfFortyUntilTheListEndsAndASearchStartsAgain)
{
    Fixture f;
    f.controller->appear();
    settle();
    struct Step {
        std::size_t chats;
        std::optional<qint64> next;
    };
    // Page 0 is the one loaded by appear(); the others come from requestMoreChats(). The chat
    // count grows 40, 80, 90, and the end of the list is an empty offset, not the number 90.
    const std::vector<Step> steps{{40, 40}, {80, 80}, {90, std::nullopt}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            f.controller->requestMoreChats();
            settle();
        }
        EXPECT_EQ(f.controller->chats().size(), steps[i].chats) << "page " << i;
        EXPECT_EQ(f.controller->nextOffset(), steps[i].next) << "page " << i;
    }
    const auto lists = f.tools.callsOf(QStringLiteral("chat_list"));
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(textOf(lists[2]->arguments, "offset"), QStringLiteral("80"));
    EXPECT_EQ(textOf(lists[2]->arguments, "limit"), QStringLiteral("40"));
    // No further page is asked for.
    f.controller->requestMoreChats();
    settle();
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_list")).size(), 3u);
    // Every chat once, in the service's order.
    const std::vector<QString> ids = f.chatIDs();
    const std::set<QString> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), 90u);

    f.controller->setQuery(QStringLiteral("Chat 7"));
    settle();
    const auto search = f.tools.callsOf(QStringLiteral("chat_list")).back();
    EXPECT_EQ(textOf(search->arguments, "offset"), QStringLiteral("0"));
    EXPECT_EQ(textOf(search->arguments, "query"), QStringLiteral("Chat 7"));
    // The fake matches a part of the title: "Chat 7" is in "Chat 7" and in "Chat 70" to "Chat 79",
    // which makes 11 chats, but not in "Chat 17". Eleven fit on one page, so there is no next
    // offset.
    EXPECT_EQ(f.chatIDs(), (std::vector<QString>{QStringLiteral("c7"), QStringLiteral("c70"), QStringLiteral("c71"),
        QStringLiteral("c72"), QStringLiteral("c73"), QStringLiteral("c74"), QStringLiteral("c75"),
        QStringLiteral("c76"), QStringLiteral("c77"), QStringLiteral("c78"), QStringLiteral("c79")}));
    EXPECT_EQ(f.controller->listedQuery(), QStringLiteral("Chat 7"));
    EXPECT_FALSE(f.controller->nextOffset());
    // A searched page is not the list the screen shows first next time.
    EXPECT_EQ(f.controller->listCache().size(), 40u);
    EXPECT_EQ(f.controller->listCache().front().id, QStringLiteral("c1"));
}

TEST(GeneralChatController, TheStreamFollowsOnlyTheSelectedChat)
{
    Fixture f;
    f.controller->appear();
    settle();
    ASSERT_EQ(f.sockets.size(), 1u);
    f.goLive(QStringLiteral("c1"));
    // The subscription is the one message sent, though both the welcome and the confirmation were
    // received.
    ASSERT_EQ(f.sockets[0]->sent().size(), 1u);
    EXPECT_TRUE(f.sockets[0]->sent()[0].contains(QStringLiteral("c1")));

    f.controller->requestOpen(summary(QStringLiteral("c2")));
    settle();
    // The old socket is closed and a new one opened, so deltas of c1 have no way left into the
    // draft shown for c2.
    EXPECT_TRUE(f.sockets[0]->isClosed());
    ASSERT_EQ(f.sockets.size(), 2u);
    f.sockets[1]->push(QStringLiteral(R"({"type":"welcome"})"));
    settle();
    ASSERT_EQ(f.sockets[1]->sent().size(), 1u);
    EXPECT_TRUE(f.sockets[1]->sent()[0].contains(QStringLiteral("c2")));
    EXPECT_FALSE(f.sockets[1]->sent()[0].contains(QStringLiteral("c1")));
    EXPECT_EQ(f.controller->stream().chatID(), QStringLiteral("c2"));

    // A new chat follows nothing.
    f.tools.threads[QStringLiteral("c2")] = {messageJSON(QStringLiteral("a"), QStringLiteral("x"))};
    // Opened again so that the message just set is read. Without it c2 would count as empty, and
    // startNewChat() would keep it selected, and followed, instead of starting a draft.
    f.controller->requestOpen(summary(QStringLiteral("c2")));
    settle();
    f.controller->startNewChat();
    settle();
    EXPECT_FALSE(f.controller->stream().chatID());
    EXPECT_FALSE(f.controller->openCache());
    f.controller->disappear();
    // Checked without a settle: leaving the screen ends the stream within the call itself.
    EXPECT_EQ(f.controller->stream().state(), ChatStreamClient::State::Idle);
}

TEST(GeneralChatController, AFinishedStreamReadsTheThreadOnceAndLetsTheTextGo)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.goLive(QStringLiteral("c1"));
    // Counted after the stream is live, so the reads made by the start do not enter the
    // comparison.
    const std::size_t readsBefore = f.tools.callsOf(QStringLiteral("chat_read")).size();
    f.push(QStringLiteral("c1"), QStringLiteral(R"({"type":"delta","turn_id":"t1","seq":1,"text":"Hello"})"));
    EXPECT_EQ(f.controller->stream().draft().text, QStringLiteral("Hello"));
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_read")).size(), readsBefore);

    // The stored answer must be in place before the finish is pushed, because the finish sets off
    // the read straight away and the fake answers from what it holds at that moment.
    f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("answer"), QStringLiteral("Hello"))};
    f.push(QStringLiteral("c1"), QStringLiteral(R"({"type":"finished","turn_id":"t1","seq":2,"status":"complete"})"));
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_read")).size(), readsBefore + 1);
    ASSERT_EQ(f.controller->messages().size(), 1u);
    EXPECT_EQ(f.controller->messages()[0].content, QStringLiteral("Hello"));
    // The stored message now carries the text. A draft kept beyond this point would stand beside
    // it as a second copy of the same answer.
    EXPECT_TRUE(f.controller->stream().draft().held.isEmpty());
    EXPECT_TRUE(f.controller->stream().draft().text.isEmpty());
}

TEST(GeneralChatController, AFailedReadAfterTheStreamKeepsTheStreamedText)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.goLive(QStringLiteral("c1"));
    f.push(QStringLiteral("c1"), QStringLiteral(R"({"type":"delta","turn_id":"t1","seq":1,"text":"Hello"})"));
    // Set after the delta and before the finish, so the read that the finish sets off is the one
    // that fails. The text then moves to `held` and no error is shown, since the reader still has
    // the answer in front of them.
    f.tools.failing = {QStringLiteral("chat_read")};
    f.push(QStringLiteral("c1"), QStringLiteral(R"({"type":"finished","turn_id":"t1","seq":2,"status":"complete"})"));
    EXPECT_EQ(f.controller->stream().draft().held, QStringLiteral("Hello"));
    EXPECT_FALSE(f.controller->error());

    // The next successful read lets it go.
    f.tools.failing.clear();
    // Any event that leads to a successful read will do; here the service itself asks for a
    // refresh, with the next sequence number of the turn.
    f.push(QStringLiteral("c1"), QStringLiteral(R"({"type":"refresh","turn_id":"t1","seq":3})"));
    EXPECT_TRUE(f.controller->stream().draft().held.isEmpty());
}

TEST(GeneralChatController, AWindowComingToTheFrontReadsTheOpenThreadOnce)
{
    Fixture f;
    f.controller->appear();
    settle();
    const std::size_t before = f.tools.callsOf(QStringLiteral("chat_read")).size();
    f.controller->windowActivated();
    settle();
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_read")).size(), before + 1);
    f.controller->disappear();
    // The count must stay at before + 1: a screen that is away does not read, even when its window
    // comes to the front.
    f.controller->windowActivated();
    settle();
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_read")).size(), before + 1);
}

// The limit shows as a number of reads: 600 s at 3 s a pause is 200 for an image, and at 5 s a
// pause 120 for a video. The fake's message stays in the state "generating", so the time limit is
// the one thing that can end the poll.
TEST(GeneralChatController, AGenerationIsPolledByItsKindForAtMostTenMinutes)
{
    struct Case {
        const char *kind;
        std::chrono::seconds pause;
        std::size_t reads;
    };
    for (const Case &each : {Case{"image", std::chrono::seconds(3), 200}, Case{"video", std::chrono::seconds(5), 120}}) {
        Fixture f;
        f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("g"), QStringLiteral("Making"), true, each.kind)};
        f.controller->appear();
        settle();
        // The poll's id joins the chat and the kind, as in "c1/image", so a change of either means
        // another poll.
        EXPECT_EQ(f.controller->generationPollID(), QStringLiteral("c1/") + QLatin1String(each.kind));
        // A correct poll stops at `reads` pauses and never reaches the bound of five more, so the
        // loop runs through its 400 rounds and gives a poll that went on too long the chance to
        // show. The bound cuts such a poll short, and the counts below then fail.
        for (int i = 0; i < 400 && f.sleeper->sleepCount() < int(each.reads) + 5; ++i)
            settle(10);
        settle(50);
        EXPECT_EQ(f.tools.threadReads(), each.reads) << each.kind;
        // Exactly 600 s on the clock rules out a pause too many as well as one that was cut short.
        EXPECT_EQ(f.clock->elapsed(), std::chrono::milliseconds(std::chrono::seconds(600))) << each.kind;
        ASSERT_EQ(f.sleeper->requested().size(), each.reads) << each.kind;
        for (const auto pause : f.sleeper->requested())
            EXPECT_EQ(pause, std::chrono::milliseconds(each.pause)) << each.kind;
    }
}

TEST(GeneralChatController, TheGenerationPollEndsWhenNothingIsGenerating)
{
    Fixture f;
    f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("g"), QStringLiteral("Making"), true)};
    // The generation is done at the first read after opening the chat.
    f.tools.beforeAnswer = [&](const FakeChatTools::Call &call) {
        // The limit tells the poll's read from the one that opened the chat. The opening page
        // still says "generating" and so starts the poll; the first polled read then finds the
        // message done.
        if (call.name == QLatin1String("chat_read") && textOf(call.arguments, "limit") == QLatin1String("12"))
            f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("g"), QStringLiteral("Done"))};
    };
    f.controller->appear();
    settle(50);
    EXPECT_EQ(f.tools.threadReads(), 1u);
    // One pause and one read: the poll waits before it reads, and after the finished message it
    // neither pauses nor reads again.
    EXPECT_EQ(f.sleeper->sleepCount(), 1);
    EXPECT_FALSE(f.controller->generationPollID());
}

TEST(GeneralChatController, TheOpenChatCacheKeepsTheLastFortyMessages)
{
    for (const int count : {100, 12}) {
        Fixture f;
        std::vector<JSONValue> thread;
        for (int i = 0; i < count; ++i)
            thread.push_back(messageJSON(QStringLiteral("m%1").arg(i), QStringLiteral("text")));
        f.tools.threads[QStringLiteral("c1")] = thread;
        f.controller->appear();
        settle();
        ASSERT_TRUE(f.controller->openCache());
        const auto &cached = f.controller->openCache()->messages;
        // Two limits apply in turn. Of 100 messages the opening page brings 60 and the cache keeps
        // 40; of 12 messages both keep 12. The check on the last id then shows that it is the
        // oldest messages that are left out.
        const std::size_t expected = std::min<std::size_t>(std::size_t(std::min(count, 60)), 40);
        ASSERT_EQ(cached.size(), expected) << count;
        EXPECT_EQ(cached.back().id, QStringLiteral("m%1").arg(count - 1));
    }
}

TEST(GeneralChatController, AHandoffIsTakenOnceEvenWhenTheScreenAppearsTwice)
{
    Fixture f;
    int sends = 0;
    QString sentText;
    // Stands in for the real send. It reads the draft at the moment it is called, so the
    // hand-off's text must already be in the composer's draft by then.
    f.controller->send = [&](GeneralChatController &controller) -> QCoro::Task<> {
        ++sends;
        sentText = controller.draftText();
        co_return;
    };
    f.controller->setOpenCache(OpenChatCache{summary(QStringLiteral("c6")), {message(QStringLiteral("x"), QStringLiteral("y"))}});
    // The empty string is the key of the new chat's draft. The old picture is put there to show
    // that a hand-off replaces the draft's attachments: two are expected below, not three.
    f.controller->drafts().setAttachments(QString(), {ChatAttachment{QUrl(QStringLiteral("file:///old.png")), std::nullopt}});
    // The model "unlisted" is not among the two the service offers, and it must be kept all the
    // same rather than fall back to the default "m1".
    f.controller->setHandoff(ChatHandoff{QUuid::createUuid(), QStringLiteral("Draw a fox"), QStringLiteral("unlisted"),
        {QStringLiteral("/home/me/a.png"), QStringLiteral("/home/me/b.png")}});

    f.controller->appear();
    settle();
    EXPECT_FALSE(f.controller->handoff());
    EXPECT_EQ(sends, 1);
    EXPECT_EQ(sentText, QStringLiteral("Draw a fox"));
    // The cached chat was not restored: the hand-off starts a new chat.
    EXPECT_TRUE(f.controller->isDraft());
    EXPECT_FALSE(f.controller->selected());
    EXPECT_EQ(f.controller->modelID(), QStringLiteral("unlisted"));
    const auto attachments = f.controller->draftAttachments();
    ASSERT_EQ(attachments.size(), 2u);
    // The judged files wait in the draft: the send uploads them.
    EXPECT_EQ(attachments[1].file, QUrl::fromLocalFile(QStringLiteral("/home/me/b.png")));
    EXPECT_FALSE(attachments[1].url);
    EXPECT_TRUE(f.controller->loadedChats());

    f.controller->disappear();
    // A hand-off is used up when it is taken, so the second appearance finds none. Were it merely
    // marked or copied, the same text would be sent again.
    f.controller->appear();
    settle();
    EXPECT_EQ(sends, 1);

    // One arriving while the screen is shown with its models is taken at once; without pictures it clears them.
    f.controller->setHandoff(ChatHandoff{QUuid::createUuid(), QStringLiteral("Again"), std::nullopt, {}});
    settle();
    EXPECT_EQ(sends, 2);
    EXPECT_TRUE(f.controller->draftAttachments().empty());
}

TEST(GeneralChatController, TheChosenModelIsRememberedPerChat)
{
    Fixture f;
    // c1 needs a message so that startNewChat() further down really starts a draft; on an empty
    // chat it would keep c1 selected and the choice would be filed under it.
    f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("a"), QStringLiteral("x"))};
    f.controller->appear();
    settle();
    ASSERT_TRUE(f.controller->selected());
    // One choice is written twice: under the chat's own key, and under the key for the last
    // choice, which serves chats that have none of their own.
    f.controller->setModelID(QStringLiteral("m2"));
    EXPECT_EQ(f.defaults->string(QStringLiteral("chat.model.last")), QStringLiteral("m2"));
    EXPECT_EQ(f.defaults->string(QStringLiteral("chat.model.c1")), QStringLiteral("m2"));

    // Another chat takes the last choice; coming back to the first one takes its own.
    f.controller->requestOpen(summary(QStringLiteral("c2")));
    settle();
    EXPECT_EQ(f.controller->modelID(), QStringLiteral("m2"));
    f.controller->setModelID(QStringLiteral("m1"));
    // By now the last choice is "m1", written while c2 was open. Getting "m2" back for c1 shows
    // that the chat's own key goes before the last choice.
    f.controller->requestOpen(summary(QStringLiteral("c1")));
    settle();
    EXPECT_EQ(f.controller->modelID(), QStringLiteral("m2"));

    // On a new chat only the last choice is written.
    f.defaults->remove(QStringLiteral("chat.model.c1"));
    f.controller->startNewChat();
    f.controller->setModelID(QStringLiteral("m1"));
    EXPECT_EQ(f.defaults->string(QStringLiteral("chat.model.last")), QStringLiteral("m1"));
    EXPECT_FALSE(f.defaults->contains(QStringLiteral("chat.model.c1")));
}

TEST(GeneralChatController, ANewChatOnAnEmptyConversationOnlyFocusesTheComposer)
{
    Fixture f;
    f.controller->appear();
    settle();
    int focus = 0;
    QObject::connect(f.controller.get(), &GeneralChatController::composerFocusRequested, [&] { ++focus; });
    // c1 has no messages: it stays selected.
    f.controller->startNewChat();
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("c1"));
    EXPECT_EQ(focus, 1);

    f.tools.threads[QStringLiteral("c2")] = {messageJSON(QStringLiteral("a"), QStringLiteral("x"))};
    f.controller->requestOpen(summary(QStringLiteral("c2")));
    settle();
    f.controller->startNewChat();
    EXPECT_TRUE(f.controller->isDraft());
    const QUuid draft = f.controller->draftID();
    f.controller->startNewChat();
    // The same id means that the same draft goes on. A fresh id would make whatever is tied to the
    // draft take it for another chat.
    EXPECT_EQ(f.controller->draftID(), draft);
    EXPECT_EQ(focus, 3);

    // Drafts are kept per chat.
    f.controller->setDraftText(QStringLiteral("new chat text"));
    f.controller->requestOpen(summary(QStringLiteral("c2")));
    settle();
    EXPECT_TRUE(f.controller->draftText().isEmpty());
    f.controller->setDraftText(QStringLiteral("c2 text"));
    // Going from c2 to the new chat changes just the key under which the draft is looked up, so
    // each text comes back with its chat and neither is copied over the other.
    f.controller->startNewChat();
    EXPECT_EQ(f.controller->draftText(), QStringLiteral("new chat text"));
    EXPECT_EQ(f.controller->drafts().text(QStringLiteral("c2")), QStringLiteral("c2 text"));
    f.controller->setDraftText(QString());
    // An emptied text removes its entry instead of storing an empty one, so abandoned drafts do
    // not pile up in the map.
    EXPECT_FALSE(f.controller->drafts().texts().contains(QString()));
}

TEST(GeneralChatController, AWaitingTurnMakesANewChatADraft)
{
    Fixture f;
    // c1 has no message, the state in which a new chat merely moves the focus. A turn waiting for
    // the client is enough to make the conversation count as in use, so here a draft is started.
    f.tools.turns[QStringLiteral("c1")] = JSONValue(object({{"id", "t1"}, {"status", "waiting_client"}}));
    f.controller->appear();
    settle();
    ASSERT_TRUE(f.controller->turn());
    f.controller->startNewChat();
    EXPECT_TRUE(f.controller->isDraft());
    EXPECT_FALSE(f.controller->selected());
}

TEST(GeneralChatController, TheCachesBelongToTheirAccount)
{
    Fixture f;
    // Holding the models keeps the start from loading anything, so what the screen shows can come
    // from the caches alone.
    f.tools.held = {QStringLiteral("chat_models")};
    f.controller->setListCache({summary(QStringLiteral("c5"))});
    f.controller->setOpenCache(OpenChatCache{summary(QStringLiteral("c5")), {message(QStringLiteral("x"), QStringLiteral("y"))}});
    // Another account's screen does not show them.
    f.scope = QStringLiteral("account-b");
    f.controller->appear();
    settle();
    EXPECT_TRUE(f.controller->chats().empty());
    EXPECT_FALSE(f.controller->selected());
    EXPECT_FALSE(f.controller->openCache());
    f.controller->disappear();

    // Signing out empties them even while the screen is away.
    f.scope = QStringLiteral("account-a");
    f.controller->setListCache({summary(QStringLiteral("c5"))});
    f.scope.reset();
    f.controller->accountScopeMayHaveChanged();
    // Read without a settle and with the screen away: the caches are emptied inside the call, not
    // by a later start.
    EXPECT_TRUE(f.controller->listCache().empty());
}

namespace {

// One value for each call, in the order made. A call without that argument still gives an entry,
// an empty string, so the length equals the number of calls.
std::vector<QString> argumentsOf(const FakeChatTools &tools, const char *tool, const char *key)
{
    std::vector<QString> values;
    for (const auto &call : tools.callsOf(QString::fromLatin1(tool)))
        values.push_back(textOf(call->arguments, key));
    return values;
}

// Takes the chat as the controller lists it, with the service's title. An id that is not on a
// loaded page falls back to a made-up summary, so a test does not fail here but goes on with the
// title "Chat".
Summary listedChat(const GeneralChatController &controller, const QString &id)
{
    for (const Summary &chat : controller.chats()) {
        if (chat.id == id)
            return chat;
    }
    return summary(id);
}

} // namespace

TEST(GeneralChatController, ASearchWaitsForTheTypingToPauseAndSendsTheLastQueryOnce)
{
    Fixture f(TestSleeper::Mode::Manual);
    f.controller->appear();
    settle();
    const std::size_t before = f.tools.callsOf(QStringLiteral("chat_list")).size();
    // On the test clock the queries come at 0, 100 and 200 ms. The waits of the first two would
    // end at 300 and 400 ms, and the checks at 499 and 500 ms show that both were dropped and that
    // the 300 ms count from the last keystroke.
    f.controller->setQuery(QStringLiteral("C"));
    f.sleeper->advance(std::chrono::milliseconds(100));
    f.controller->setQuery(QStringLiteral("Ch"));
    f.sleeper->advance(std::chrono::milliseconds(100));
    f.controller->setQuery(QStringLiteral("Chat 7"));
    settle();
    // The field shows the typed text at once, while listedQuery() follows just when the result has
    // arrived.
    EXPECT_EQ(f.controller->query(), QStringLiteral("Chat 7"));
    f.sleeper->advance(std::chrono::milliseconds(299));
    settle();
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_list")).size(), before) << "nothing before the pause";
    f.sleeper->advance(std::chrono::milliseconds(1));
    settle();
    const auto lists = f.tools.callsOf(QStringLiteral("chat_list"));
    ASSERT_EQ(lists.size(), before + 1);
    EXPECT_EQ(textOf(lists.back()->arguments, "query"), QStringLiteral("Chat 7"));
    EXPECT_EQ(f.controller->listedQuery(), QStringLiteral("Chat 7"));
}

TEST(GeneralChatController, PinningAndRenamingChangeTheServiceThenReloadAndAFailureOffersItsRetry)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    // Evaluated afresh on every use, so a count taken before a step can be compared with one taken
    // after it.
    const auto listCalls = [&] { return f.tools.callsOf(QStringLiteral("chat_list")).size(); };

    // Pin: one call with the flag, then the first page again; the open chat stays open.
    std::size_t lists = listCalls();
    f.controller->togglePin(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    EXPECT_EQ(argumentsOf(f.tools, "chat_pin", "chat_id"), std::vector<QString>{QStringLiteral("c1")});
    ASSERT_EQ(f.tools.callsOf(QStringLiteral("chat_pin")).size(), 1u);
    EXPECT_EQ(f.tools.callsOf(QStringLiteral("chat_pin")).front()->arguments.at(QStringLiteral("pinned")), JSONValue(true));
    EXPECT_EQ(listCalls(), lists + 1);
    ASSERT_TRUE(f.controller->selected());
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("c1"));

    // Rename: a blank title sends nothing; 150 characters with blanks around go as their first 120.
    f.controller->beginRename(listedChat(*f.controller, QStringLiteral("c1")));
    EXPECT_EQ(f.controller->newTitle(), QStringLiteral("Chat 1"));
    f.controller->setNewTitle(QStringLiteral("   "));
    f.controller->requestSaveRename();
    settle();
    EXPECT_TRUE(f.tools.callsOf(QStringLiteral("chat_rename")).empty());
    EXPECT_TRUE(f.controller->renaming()) << "the sheet stays open";
    // Shows the order of the two steps. Trimming first gives 120 letters; cutting first would keep
    // the two leading blanks and leave 118 letters.
    f.controller->setNewTitle(QStringLiteral("  ") + QString(150, QLatin1Char('t')) + QStringLiteral(" "));
    lists = listCalls();
    f.controller->requestSaveRename();
    settle();
    EXPECT_EQ(argumentsOf(f.tools, "chat_rename", "title"), std::vector<QString>{QString(120, QLatin1Char('t'))});
    EXPECT_FALSE(f.controller->renaming()) << "the sheet closes when the save ends";
    EXPECT_EQ(listCalls(), lists + 1);

    // A failed pin: its message with a retry, and the list is reloaded anyway; the retry sends the same change.
    f.tools.failing.insert(QStringLiteral("chat_pin"));
    // The reload is expected after a failure too, because a failed call does not tell whether the
    // service made the change; the list does.
    lists = listCalls();
    f.controller->togglePin(listedChat(*f.controller, QStringLiteral("c2")));
    settle();
    EXPECT_TRUE(f.controller->error());
    EXPECT_TRUE(f.controller->canRetry());
    EXPECT_EQ(listCalls(), lists + 1);
    f.tools.failing.clear();
    // The failure is removed first, so the retry succeeds. The last check finds c2 twice, which
    // shows that the retry repeated the failed change and not the earlier one for c1.
    f.controller->retryLast();
    settle();
    EXPECT_FALSE(f.controller->error());
    EXPECT_FALSE(f.controller->canRetry());
    EXPECT_EQ(argumentsOf(f.tools, "chat_pin", "chat_id"),
        (std::vector<QString>{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c2")}));

    // A change to an open chat the first page does not hold closes it.
    f.controller->requestOpen(summary(QStringLiteral("c85")));
    settle();
    ASSERT_TRUE(f.controller->selected());
    f.controller->togglePin(summary(QStringLiteral("c85")));
    settle();
    EXPECT_FALSE(f.controller->selected());
}

TEST(GeneralChatController, ADeletionWaitsSixSecondsForItsUndoAndASecondOneSendsTheFirstAtOnce)
{
    Fixture f(TestSleeper::Mode::Manual);
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    std::vector<QString> pending;
    std::vector<QString> sent;
    QObject::connect(f.controller.get(), &GeneralChatController::deletionPending,
        [&](const Summary &chat) { pending.push_back(chat.id); });
    QObject::connect(f.controller.get(), &GeneralChatController::deletionSent, [&](const QString &id) { sent.push_back(id); });
    const auto deleted = [&] { return argumentsOf(f.tools, "chat_delete", "chat_id"); };
    // Moves the time and then lets the woken coroutine run; without the settle the check after it
    // would see the state before the deletion was sent.
    const auto advance = [&](int ms) {
        f.sleeper->advance(std::chrono::milliseconds(ms));
        settle();
    };

    // Deleting the open chat closes it at once; undone at 5.9 s nothing is sent and the chat opens again.
    f.controller->requestDelete(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    ASSERT_TRUE(f.controller->pendingDelete());
    EXPECT_EQ(f.controller->pendingDelete()->id, QStringLiteral("c1"));
    EXPECT_FALSE(f.controller->selected());
    EXPECT_TRUE(f.controller->messages().empty());
    advance(5900);
    EXPECT_TRUE(deleted().empty());
    EXPECT_EQ(f.controller->undoPendingDelete()->id, QStringLiteral("c1"));
    settle();
    EXPECT_FALSE(f.controller->pendingDelete());
    ASSERT_TRUE(f.controller->selected());
    EXPECT_EQ(f.controller->selected()->id, QStringLiteral("c1"));
    // This brings the time to 6.1 s, past the end of the undone deletion's wait. The wait must
    // notice that its deletion was taken back and not send it.
    advance(200);
    EXPECT_TRUE(deleted().empty()) << "the undone deletion's wait ends and sends nothing";

    // At 6 s one call; then there is nothing to undo.
    f.controller->requestDelete(listedChat(*f.controller, QStringLiteral("c2")));
    settle();
    // 5999 ms and then 1 ms more fix the limit from both sides.
    advance(5999);
    EXPECT_TRUE(deleted().empty());
    advance(1);
    EXPECT_EQ(deleted(), std::vector<QString>{QStringLiteral("c2")});
    EXPECT_FALSE(f.controller->pendingDelete());
    EXPECT_FALSE(f.controller->undoPendingDelete());

    // A second deletion while the first waits sends the first at once; each is sent once.
    f.controller->requestDelete(listedChat(*f.controller, QStringLiteral("c3")));
    settle();
    advance(1000);
    // There is room for one waiting deletion. c3 gives way by being sent at 1 s, and c4 starts six
    // seconds of its own. While these pass, the old wait for c3 ends too and must not send it a
    // second time.
    f.controller->requestDelete(listedChat(*f.controller, QStringLiteral("c4")));
    settle();
    EXPECT_EQ(deleted(), (std::vector<QString>{QStringLiteral("c2"), QStringLiteral("c3")}));
    EXPECT_EQ(f.controller->pendingDelete()->id, QStringLiteral("c4"));
    advance(6000);
    EXPECT_EQ(deleted(), (std::vector<QString>{QStringLiteral("c2"), QStringLiteral("c3"), QStringLiteral("c4")}));
    // c1 is in the first list and not in the second: a deletion is announced as pending when it is
    // asked for, and as sent when it goes out, which an undone one does not.
    EXPECT_EQ(pending, (std::vector<QString>{"c1", "c2", "c3", "c4"}));
    EXPECT_EQ(sent, (std::vector<QString>{"c2", "c3", "c4"}));

    // A refused deletion: the chat stays listed, with the message and a retry that sends it again.
    f.tools.failing.insert(QStringLiteral("chat_delete"));
    f.controller->requestDelete(listedChat(*f.controller, QStringLiteral("c5")));
    settle();
    advance(6000);
    EXPECT_TRUE(f.controller->error());
    EXPECT_TRUE(f.controller->canRetry());
    const std::vector<QString> listed = f.chatIDs();
    EXPECT_NE(std::find(listed.begin(), listed.end(), QStringLiteral("c5")), listed.end());
    f.tools.failing.clear();
    f.controller->retryLast();
    settle();
    EXPECT_EQ(deleted().back(), QStringLiteral("c5"));
    // c2, c3 and c4 once each and c5 twice, the refused call and its retry.
    EXPECT_EQ(deleted().size(), 5u);
}

TEST(GeneralChatController, AGenerationIsMadeAgainOnlyAfterItsPriceIsConfirmedWithTheQuotesOperationId)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    const JSONValue::Object quoteArguments = object({{"chat_id", "c1"}, {"message_id", "m-proposal"}, {"provider", "p1"}});
    // The same tool gives the quote and does the run; the added "confirm" makes the difference.
    // Holding it lets each of the two calls be answered with its own reply.
    f.tools.held.insert(QStringLiteral("chat_run_proposal"));
    const auto runs = [&] { return f.tools.callsOf(QStringLiteral("chat_run_proposal")); };

    // A quote without a price asks nothing and files the text under the generation's message.
    f.controller->requestRetryQuote(QStringLiteral("m-gen"), quoteArguments);
    settle();
    f.tools.release(QStringLiteral("chat_run_proposal"), object({{"op_id", "op-1"}}));
    settle();
    EXPECT_FALSE(f.controller->retrying());
    EXPECT_EQ(f.controller->retryFailures().at(QStringLiteral("m-gen")), QStringLiteral("The server did not name a price for this"));
    EXPECT_EQ(runs().size(), 1u);

    // Priced: the question holds the run; Cancel sends nothing more.
    f.controller->requestRetryQuote(QStringLiteral("m-gen"), quoteArguments);
    settle();
    EXPECT_FALSE(f.controller->retryFailures().contains(QStringLiteral("m-gen"))) << "a new run clears the old text";
    // The price comes as text here and as a number in the next round; both must be read.
    f.tools.release(QStringLiteral("chat_run_proposal"), object({{"cost_credits", "12.5"}, {"op_id", "op-2"}}));
    settle();
    ASSERT_TRUE(f.controller->retrying());
    EXPECT_EQ(f.controller->retrying()->cost, 12.5);
    f.controller->cancelRetry();
    settle();
    EXPECT_FALSE(f.controller->retrying());
    EXPECT_EQ(runs().size(), 2u);

    // Create: one confirmed call with the quoted price and the quote's op_id, 90 s.
    f.controller->requestRetryQuote(QStringLiteral("m-gen"), quoteArguments);
    settle();
    f.tools.release(QStringLiteral("chat_run_proposal"), object({{"cost_credits", 7.0}, {"op_id", "op-3"}}));
    settle();
    // From here on the tool answers at once, so the confirmed call gets the fake's empty object,
    // which counts as a success.
    f.tools.held.clear();
    f.controller->confirmRetry();
    settle();
    EXPECT_FALSE(f.controller->retrying());
    // One call without a price, one cancelled quote, one accepted quote and its confirmed run make
    // four.
    ASSERT_EQ(runs().size(), 4u);
    // The confirmed call repeats the quote's arguments and adds the operation id, the confirmation
    // and the price agreed to. The whole object is compared, so an argument too many would fail as
    // well.
    JSONValue::Object expected = quoteArguments;
    expected.emplace(QStringLiteral("op_id"), JSONValue(QStringLiteral("op-3")));
    expected.emplace(QStringLiteral("confirm"), JSONValue(true));
    expected.emplace(QStringLiteral("expected_cost"), JSONValue(7.0));
    EXPECT_EQ(runs().back()->arguments, expected);
}

TEST(GeneralChatController, AProposalRunsAtTheQuotedPriceAndALostAnswerIsAskedForAgainUnderTheSameOperationId)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    f.tools.held.insert(QStringLiteral("chat_run_proposal"));
    const auto runs = [&] { return f.tools.callsOf(QStringLiteral("chat_run_proposal")); };
    // Answers the newest call and lets the controller react, so after it runs() already holds
    // whatever call followed.
    const auto answerLast = [&](JSONValue::Object reply) {
        runs().back()->reply.complete(std::move(reply));
        settle();
    };
    const auto failLast = [&](std::exception_ptr failure) {
        runs().back()->reply.fail(std::move(failure));
        settle();
    };
    const JSONValue::Object asked = object({{"chat_id", "c1"}, {"message_id", "m-p"}, {"provider", "north"},
        {"aspect_ratio", "16:9"}, {"resolution", "1k"}});
    // The arguments a confirmed run must have: those of the quote plus the three that bind it to
    // one operation and one price. The same operation id in a repeated call marks it as the same
    // run.
    const auto confirmed = [&](const char *opID, double cost) {
        JSONValue::Object arguments = asked;
        arguments.emplace(QStringLiteral("op_id"), JSONValue(QString::fromLatin1(opID)));
        arguments.emplace(QStringLiteral("confirm"), JSONValue(true));
        arguments.emplace(QStringLiteral("expected_cost"), JSONValue(cost));
        return arguments;
    };
    // The last argument, 8.0, is the price the card showed. A quote up to that amount needs no
    // further question.
    const auto run = [&] {
        f.controller->requestRunProposal(QStringLiteral("m-p"), QStringLiteral("north"), QStringLiteral("16:9"),
            QStringLiteral("1k"), 8.0);
        settle();
    };

    // The quote, then the confirmed call with the service's price (within the 8 shown) and its op_id.
    run();
    EXPECT_TRUE(f.controller->runningProposal(QStringLiteral("m-p")));
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0]->arguments, asked);
    // 7.5 is within the 8 shown, so the confirmed call follows in the same settle, with the quoted
    // price and not the shown one.
    answerLast(object({{"cost_credits", "7.5"}, {"op_id", "op-1"}}));
    ASSERT_EQ(runs().size(), 2u);
    EXPECT_EQ(runs()[1]->arguments, confirmed("op-1", 7.5));
    // The answer is lost on the way: the run is kept and the next Create asks for exactly that call, no new quote.
    failLast(std::make_exception_ptr(MCPClientError::connectionLost(QStringLiteral("socket closed"))));
    EXPECT_FALSE(f.controller->runningProposal(QStringLiteral("m-p")));
    EXPECT_TRUE(f.controller->hasUnansweredRun(QStringLiteral("m-p")));
    ASSERT_TRUE(f.controller->proposalFailure(QStringLiteral("m-p")));
    EXPECT_TRUE(f.controller->proposalFailure(QStringLiteral("m-p"))->contains(QStringLiteral("without paying twice")));
    run();
    EXPECT_FALSE(f.controller->proposalFailure(QStringLiteral("m-p"))) << "a new run clears the old text";
    ASSERT_EQ(runs().size(), 3u);
    EXPECT_EQ(runs()[2]->arguments, confirmed("op-1", 7.5));
    // A second click while it runs sends nothing.
    run();
    EXPECT_EQ(runs().size(), 3u);
    answerLast(object({{"started", true}}));
    EXPECT_FALSE(f.controller->hasUnansweredRun(QStringLiteral("m-p")));
    EXPECT_FALSE(f.controller->proposalFailure(QStringLiteral("m-p")));

    // A dearer quote is not confirmed: the price question opens with the service's price.
    run();
    // 9 is above the 8 shown, so the run stops at the question and the count stays at four.
    answerLast(object({{"cost_credits", 9.0}, {"op_id", "op-2"}}));
    EXPECT_EQ(runs().size(), 4u);
    ASSERT_TRUE(f.controller->askingProposal());
    EXPECT_EQ(f.controller->askingProposal()->price, 9.0);
    // Agreeing to 9 asks for a fresh quote first and confirms it when its price is within the
    // agreed amount. That makes two more calls, six in all, and the operation id sent is "op-3",
    // not that of the quote that raised the question.
    f.controller->confirmProposal();
    settle();
    EXPECT_FALSE(f.controller->askingProposal());
    answerLast(object({{"cost_credits", 9.0}, {"op_id", "op-3"}}));
    ASSERT_EQ(runs().size(), 6u);
    EXPECT_EQ(runs()[5]->arguments, confirmed("op-3", 9.0));
    // A refusal by the service is its answer: shown, and the next run asks for a new quote.
    failLast(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Refused by the service"))));
    EXPECT_FALSE(f.controller->hasUnansweredRun(QStringLiteral("m-p")));
    EXPECT_EQ(f.controller->proposalFailure(QStringLiteral("m-p")), QStringLiteral("Refused by the service"));

    // No price: the text, and nothing confirmed.
    run();
    answerLast(object({{"op_id", "op-4"}}));
    EXPECT_EQ(runs().size(), 7u);
    EXPECT_EQ(f.controller->proposalFailure(QStringLiteral("m-p")), QStringLiteral("The server did not name a price for this"));

    // A re-run of a generation whose confirmed answer was lost sends the same call again, without a new quote.
    f.controller->requestRetryQuote(QStringLiteral("m-gen"), asked);
    settle();
    answerLast(object({{"cost_credits", 4.0}, {"op_id", "op-5"}}));
    f.controller->confirmRetry();
    settle();
    // An error of a plain type, which does not say that the service refused, is treated like a
    // lost answer.
    failLast(std::make_exception_ptr(std::runtime_error("stream ended")));
    ASSERT_TRUE(f.controller->retryFailures().contains(QStringLiteral("m-gen")));
    f.controller->requestRetryQuote(QStringLiteral("m-gen"), asked);
    settle();
    // Seven calls so far, then the quote, its confirmed run and the repeat. The repeat goes out
    // directly from requestRetryQuote(), since its price was already agreed to.
    ASSERT_EQ(runs().size(), 10u);
    EXPECT_EQ(runs()[9]->arguments, confirmed("op-5", 4.0));
    EXPECT_FALSE(f.controller->retrying()) << "no second question for the same call";
}

TEST(GeneralChatController, AScriptsFilmIsMadeOnceAtATimeAndItsStoryboardOpened)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    QStringList opened;
    int refreshes = 0;
    // The two things done after a film is made: refresh, which is awaited, and then open the
    // storyboard by its id. Both write to this test's variables, so these must outlive the calls.
    const FilmOpening opening{[&]() -> QCoro::Task<> {
                                                         ++refreshes;
                                                         co_return;
                                                     },
        [&](const QString &id) { opened.append(id); }};
    f.tools.held.insert(QStringLiteral("chat_make_film"));
    const auto films = [&] { return f.tools.callsOf(QStringLiteral("chat_make_film")); };

    // A script that names its storyboard opens it without any call.
    f.controller->requestMakeFilm(QStringLiteral("m-a"), Script{.storyboardID = QStringLiteral("sb-0")}, opening);
    settle();
    EXPECT_EQ(opened, QStringList{"sb-0"});
    EXPECT_TRUE(films().empty());

    // 16:9 is passed on; while it is made, no other film starts.
    Script wide;
    wide.aspectRatio = QStringLiteral("16:9");
    f.controller->requestMakeFilm(QStringLiteral("m-a"), wide, opening);
    settle();
    EXPECT_EQ(f.controller->makingFilm(), QStringLiteral("m-a"));
    // Ignored, not queued: just one call is found below, and m-b is not made when m-a is done.
    f.controller->requestMakeFilm(QStringLiteral("m-b"), Script{}, opening);
    settle();
    ASSERT_EQ(films().size(), 1u);
    EXPECT_EQ(films()[0]->arguments, object({{"chat_id", "c1"}, {"message_id", "m-a"}, {"aspect_ratio", "16:9"}}));
    // The id comes as the number 42.0 and must be opened as "42", without a decimal part.
    films()[0]->reply.complete(object({{"storyboard_id", 42.0}}));
    settle();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(opened, (QStringList{"sb-0", "42"}));
    EXPECT_FALSE(f.controller->makingFilm());

    // 21:9 is not passed on; an answer without a storyboard, and a failure, stay under their message.
    Script cinema;
    cinema.aspectRatio = QStringLiteral("21:9");
    f.controller->requestMakeFilm(QStringLiteral("m-b"), cinema, opening);
    settle();
    EXPECT_EQ(films().back()->arguments, object({{"chat_id", "c1"}, {"message_id", "m-b"}}));
    // A null storyboard counts as a failure although the call itself succeeded, and nothing is
    // refreshed or opened for it.
    films().back()->reply.complete(object({{"storyboard_id", JSONValue()}}));
    settle();
    EXPECT_EQ(f.controller->filmFailure(QStringLiteral("m-b")), QStringLiteral("The film was not made. Try again."));
    f.controller->requestMakeFilm(QStringLiteral("m-c"), Script{}, opening);
    settle();
    films().back()->reply.fail(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Film service down"))));
    settle();
    EXPECT_EQ(f.controller->filmFailure(QStringLiteral("m-c")), QStringLiteral("Film service down"));
    // Failures are kept by message: the later one for m-c leaves the text under m-b alone.
    EXPECT_EQ(f.controller->filmFailure(QStringLiteral("m-b")), QStringLiteral("The film was not made. Try again."));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(refreshes, 1);
}

TEST(GeneralChatController, PicturesAreCheckedAttachedAndUploadedOnSendIntoTheirOwnDraftAndAFailedOneStays)
{
    Fixture f;
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    QTemporaryDir folder;
    // Writes the bytes into the temporary folder and returns the full path. The file object closes
    // at the end of the call, so the content is on disk before the controller opens it.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A real picture, encoded by Qt, because the files are judged by their contents and not just
    // by their names.
    const auto png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
        return bytes;
    };
    const QString one = write("one.png", png());
    const QString two = write("two.png", png());
    const QString paper = write("paper.png", QByteArrayLiteral("%PDF-1.4\n"));
    // Over the chat's 20 MB, a file is refused by its size before anything of it is read: this one claims HEIC and
    // holds nothing else, which a judgement of its contents would say instead.
    const QString big = write("big.heic", QByteArray::fromHex("00000018") + "ftypheic" + QByteArray(4, '\0') + "mif1heic");
    {
        QFile grown(big);
        // One byte over the limit: 20 x 1024 x 1024 + 1 = 20971521.
        ASSERT_TRUE(grown.resize(20LL * 1024 * 1024 + 1));
    }

    // Refused files are named with their sentence; the pictures wait in the draft, nothing is uploaded yet.
    f.controller->attachPictures({one, paper, big, two});
    // True as soon as the call returns. The judging ends at a time a fixed number of event passes
    // may not reach, hence the wait for a condition below.
    EXPECT_TRUE(f.controller->judgingPictures());
    ASSERT_TRUE(test::waitUntil([&] { return !f.controller->judgingPictures(); }));
    EXPECT_TRUE(f.uploads.empty());
    // Two refusals are joined in the order of the files given, and they do not keep the two good
    // pictures from being attached.
    EXPECT_EQ(f.controller->attachProblem(), QStringLiteral("paper.png is not a picture. big.heic is larger than 20 MB."));
    EXPECT_FALSE(f.controller->error()) << "said beside the composer, not over the window";
    ASSERT_EQ(f.controller->draftAttachments().size(), 2u);
    EXPECT_FALSE(f.controller->draftAttachments()[0].url);

    // The send uploads them one after another. Another chat comes on screen before the first upload ends: its
    // address goes to c1's draft, not to c2's, and nothing is sent from c2.
    std::optional<bool> uploaded;
    QCoro::connect(f.controller->uploadDraftPictures(), f.controller.get(), [&uploaded](bool done) { uploaded = done; });
    settle();
    ASSERT_EQ(f.uploads.size(), 1u);
    EXPECT_TRUE(f.controller->uploadingPictures());
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c2")));
    settle();
    EXPECT_TRUE(f.controller->draftAttachments().empty());
    // Completed after c2 has come on screen, so the address has to be filed by the draft the
    // upload began with and not by the chat now selected.
    f.uploads[0]->reply.complete(QUrl(QStringLiteral("https://media.example/one.jpg")));
    settle();
    EXPECT_TRUE(f.controller->draftAttachments().empty());
    std::vector<ChatAttachment> first = f.controller->drafts().attachments(QStringLiteral("c1"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].url, QUrl(QStringLiteral("https://media.example/one.jpg")));
    // A failed upload keeps that draft as it was and says why.
    ASSERT_EQ(f.uploads.size(), 2u);
    f.uploads[1]->reply.fail(std::make_exception_ptr(MCPClientError::transport(0, QStringLiteral("Upload refused"))));
    settle();
    EXPECT_EQ(uploaded, std::optional(false));
    EXPECT_FALSE(f.controller->uploadingPictures());
    first = f.controller->drafts().attachments(QStringLiteral("c1"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(first[1].url);
    EXPECT_EQ(f.controller->error(), QStringLiteral("Upload refused"));

    // Back on c1, only the picture without an address goes up again.
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    uploaded.reset();
    QCoro::connect(f.controller->uploadDraftPictures(), f.controller.get(), [&uploaded](bool done) { uploaded = done; });
    settle();
    // The third upload asked for in the whole test. It is two.png, since one.png kept the address
    // it got in the first round.
    ASSERT_EQ(f.uploads.size(), 3u);
    EXPECT_EQ(QFileInfo(f.uploads[2]->path).fileName(), QStringLiteral("two.png"));
    // A picture attached while that one goes up goes too before the send goes on.
    const QString three = write("three.png", png());
    f.controller->attachPictures({three});
    ASSERT_TRUE(test::waitUntil([&] { return !f.controller->judgingPictures(); }));
    f.uploads[2]->reply.complete(QUrl(QStringLiteral("https://media.example/two.jpg")));
    settle();
    // Still empty after two.png is done: the upload looks at the draft again, finds three.png
    // without an address and takes it before it reports success.
    EXPECT_FALSE(uploaded);
    ASSERT_EQ(f.uploads.size(), 4u);
    EXPECT_EQ(QFileInfo(f.uploads[3]->path).fileName(), QStringLiteral("three.png"));
    f.uploads[3]->reply.complete(QUrl(QStringLiteral("https://media.example/three.jpg")));
    settle();
    EXPECT_EQ(uploaded, std::optional(true));
    ASSERT_EQ(f.controller->draftAttachments().size(), 3u);
    EXPECT_EQ(f.controller->draftAttachments()[2].url, QUrl(QStringLiteral("https://media.example/three.jpg")));

    // Removing by position; a position that is not there removes nothing; the last removal leaves no entry.
    f.controller->removeAttachment(5);
    EXPECT_EQ(f.controller->draftAttachments().size(), 3u);
    f.controller->removeAttachment(0);
    f.controller->removeAttachment(0);
    f.controller->removeAttachment(0);
    EXPECT_TRUE(f.controller->draftAttachments().empty());
    EXPECT_FALSE(f.controller->drafts().attachments(QStringLiteral("c1")).size());
}

TEST(GeneralChatController, TheOpenChatIsExportedWhereThePersonChoosesAndAFailedWriteIsShown)
{
    Fixture f;
    f.tools.threads[QStringLiteral("c1")] = {messageJSON(QStringLiteral("m1"), QStringLiteral("Hello"))};
    f.controller->appear();
    settle();
    f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
    settle();
    ASSERT_EQ(f.controller->messages().size(), 1u);
    QTemporaryDir folder;
    auto chooser = std::make_shared<test::ScriptedFileChooser>();
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Chat 1.md"));
    // One answer for each request: a path, a cancelled dialog, and a path that uses the file
    // written by the first export as if it were a folder, so that opening it fails on any account
    // and without changing permissions.
    chooser->answers = {path, std::nullopt, QDir(path).filePath(QStringLiteral("under-a-file.md"))};

    // The suggested name comes from the chat's title, which is why the chat was opened from the
    // list, where it is "Chat 1".
    f.controller->requestExport(chooser, folder.path());
    settle();
    ASSERT_EQ(chooser->requests.size(), 1);
    EXPECT_EQ(chooser->requests[0].suggestedName, QStringLiteral("Chat 1.md"));
    EXPECT_EQ(chooser->requests[0].startFolder, folder.path());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("# Chat 1\n\n**Vemaris:** Hello"));
    EXPECT_FALSE(f.controller->error());

    // Cancelled: nothing written, nothing said.
    f.controller->requestExport(chooser, folder.path());
    settle();
    // The dialog was shown a second time, so the quiet outcome comes from the cancelled answer and
    // not from an export that never began.
    EXPECT_EQ(chooser->requests.size(), 2);
    EXPECT_FALSE(f.controller->error());

    // A place that cannot be written: the failure is shown, without a retry.
    f.controller->requestExport(chooser, folder.path());
    settle();
    ASSERT_TRUE(f.controller->error());
    EXPECT_TRUE(f.controller->error()->startsWith(QStringLiteral("The chat could not be exported: ")));
    EXPECT_FALSE(f.controller->canRetry());
}

TEST(GeneralChatController, AListThatComesBackAfterTheControllerWentTouchesNothing)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the list read fails" : "the list read answers");
        Fixture f;
        f.controller->appear();
        settle();
        f.controller->requestOpen(listedChat(*f.controller, QStringLiteral("c1")));
        settle();
        // A pin reloads the list with a read nothing cancels; the window closes before the service answers.
        f.tools.held.insert(QStringLiteral("chat_list"));
        f.controller->togglePin(listedChat(*f.controller, QStringLiteral("c1")));
        settle();
        // Kept in a variable of its own, so the reply can still be completed and checked after the
        // controller has gone.
        const std::shared_ptr<FakeChatTools::Call> reload = f.tools.callsOf(QStringLiteral("chat_list")).back();
        ASSERT_FALSE(reload->reply.isDone());
        f.controller.reset();
        if (fails)
            reload->reply.fail(std::make_exception_ptr(std::runtime_error("service unavailable")));
        else
            f.tools.release(QStringLiteral("chat_list"));
        settle();
        // The reply was delivered and the waiting coroutine had its chance to go on. The point of
        // the test is that this happens without a use of the destroyed controller.
        EXPECT_TRUE(reload->reply.isDone());
    }
}

// The reads that the send road, the cards and the proposal runs await with a token nothing cancels: the controller
// goes while the service holds the read; its answer or its failure then comes, and nothing of the controller is
// touched (the sanitizers would stop here) and nothing more is asked of the service.
TEST(GeneralChatController, AReadAwaitedWithoutCancellationThatComesBackAfterTheControllerWentTouchesNothing)
{
    struct Case {
        const char *name;
        const char *tool;
        // Starts one read with an empty token and sets `ended` when it finishes. The callback is
        // tied to `context` and not to the controller: tied to the controller, it would be dropped
        // along with it and `ended` could not be seen.
        std::function<void(GeneralChatController &, QObject &context, bool &ended)> start;
    };
    const Case cases[] = {
        {"the models", "chat_models",
            [](GeneralChatController &controller, QObject &context, bool &ended) {
                QCoro::connect(controller.loadModels({}), &context, [&ended] { ended = true; });
            }},
        {"the open thread", "chat_read",
            [](GeneralChatController &controller, QObject &context, bool &ended) {
                QCoro::connect(controller.loadThread({}), &context, [&ended](bool) { ended = true; });
            }},
        {"a chat opened", "chat_read",
            [](GeneralChatController &controller, QObject &context, bool &ended) {
                // c2 and not c1, which the start has already opened, so this is the opening of
                // another chat.
                QCoro::connect(controller.open(listedChat(controller, QStringLiteral("c2")), {}), &context,
                    [&ended] { ended = true; });
            }},
        {"the list", "chat_list",
            [](GeneralChatController &controller, QObject &context, bool &ended) {
                QCoro::connect(controller.loadChats(false, {}), &context, [&ended] { ended = true; });
            }},
    };
    for (const Case &each : cases) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(each.name) + (fails ? ", the read fails" : ", the read answers"));
            Fixture f;
            f.controller->appear();
            settle();
            ASSERT_TRUE(f.controller->selected());
            const QString tool = QString::fromLatin1(each.tool);
            // Held once the start has settled, so the newest call of the tool further down is the
            // one made by `start`.
            f.tools.held.insert(tool);
            QObject context;
            bool ended = false;
            each.start(*f.controller, context, ended);
            settle();
            ASSERT_FALSE(f.tools.callsOf(tool).empty());
            const std::shared_ptr<FakeChatTools::Call> held = f.tools.callsOf(tool).back();
            ASSERT_FALSE(held->reply.isDone());
            f.controller.reset();
            // Counted after the controller has gone and before the reply, so a further request
            // made by the resumed coroutine would show as a difference.
            const std::size_t callsBefore = f.tools.calls.size();
            if (fails)
                held->reply.fail(std::make_exception_ptr(std::runtime_error("service unavailable")));
            else
                f.tools.release(tool);
            settle();
            // The coroutine must run to its end in both cases; one that stayed suspended would
            // leave whoever awaits it waiting for good.
            EXPECT_TRUE(ended);
            EXPECT_EQ(f.tools.calls.size(), callsBefore);
        }
    }
}
