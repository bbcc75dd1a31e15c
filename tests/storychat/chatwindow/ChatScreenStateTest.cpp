/*
 * These tests drive the chat window's state without its widgets, with the fixture's threads,
 * transcripts and tool handlers standing behind it. A test adds its threads first, then makes and
 * starts the screen and waits for the list and the first read to settle. Where a moment in the
 * middle of a call matters, the test holds that tool's answer, checks the state, and then
 * completes it. Results are checked on the state, on the shared lists and by counting the calls
 * sent.
 */
#include "tests/storychat/chatwindow/ChatScreenFixture.h"

#include "Tessary/storychat/StoryChatLists.h"

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

// GoogleTest builds a new object for each test, so threads, recorded calls and handlers start
// afresh every time.
struct ChatScreenStateTest : ChatScreenFixture, ::testing::Test {};

TEST_F(ChatScreenStateTest, AWindowOpensTheThreadItWasOpenedForElseTheOneReadLast)
{
    addThread("a", "First");
    addThread("b", "Second");
    addThread("c", "Third");
    transcripts["c"] = {QStringLiteral("Rain on the glass.")};
    lists->setLastStoryChatThreadID(QStringLiteral("b"));

    // Three candidates differ here: "a" is first, "b" was read last and "c" is asked for. Since
    // "c" has the one transcript, waiting for a message also shows that the right thread was read.
    makeScreen(QStringLiteral("c"));
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return !screen->messages().empty(); }));
    EXPECT_EQ(selectedID(), QStringLiteral("c"));
    EXPECT_EQ(screen->messages().front().content, QStringLiteral("Rain on the glass."));
    // Opening a thread also records it as the one read last. The second half therefore has to
    // store "b" again before it makes its screen.
    EXPECT_EQ(lists->lastStoryChatThreadID(), QStringLiteral("c"));

    // A thread that is not listed: the one read last.
    lists->setLastStoryChatThreadID(QStringLiteral("b"));
    makeScreen(QStringLiteral("gone"));
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return selectedID() && !screen->busy(); }));
    EXPECT_EQ(selectedID(), QStringLiteral("b"));
    // One read for each of the two screens: the id that is not listed is dropped before anything
    // is read for it.
    EXPECT_EQ(sent("storychat_read_thread"), 2);
}

TEST_F(ChatScreenStateTest, AnAccountWithoutThreadsSelectsNothing)
{
    makeScreen();
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return sent("storychat_list_threads") == 1 && !lists->chatThreadsLoading(); }));
    // A count of zero would also hold if a read were merely late, so the test gives a stray one
    // time to appear.
    QTest::qWait(20);
    EXPECT_FALSE(screen->selected());
    EXPECT_EQ(sent("storychat_read_thread"), 0);
}

TEST_F(ChatScreenStateTest, AnotherAccountsConversationGoesBeforeItsListArrives)
{
    addThread("a1", "Mine");
    transcripts["a1"] = {QStringLiteral("The first account's plan.")};
    makeScreen();
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return !screen->messages().empty(); }));
    screen->setError(QStringLiteral("An old failure"));

    account = QStringLiteral("acct-2");
    addThread("b1", "Theirs");
    addThread("b2", "Theirs too");
    transcripts["b1"] = {QStringLiteral("The second account's plan.")};
    // With the new account's list held back, the state between the switch and the list's arrival
    // stays put long enough to be checked.
    const auto list = hold("storychat_list_threads");
    switchAccount("acct-2");
    ASSERT_TRUE(waitUntil([this] { return !screen->selected(); }));
    // Messages, error and busy flag have to go with the selection; otherwise the second account
    // would see the first one's text or failure while its list loads.
    EXPECT_TRUE(screen->messages().empty());
    EXPECT_FALSE(screen->error());
    EXPECT_FALSE(screen->busy());

    // The gates are cleared first so that calls made from here on are not held, and then the
    // waiting list call is let go.
    gates.clear();
    list->complete();
    ASSERT_TRUE(waitUntil([this] { return !screen->messages().empty(); }));
    EXPECT_EQ(selectedID(), QStringLiteral("b1"));
    EXPECT_EQ(screen->messages().front().content, QStringLiteral("The second account's plan."));
}

TEST_F(ChatScreenStateTest, PinsAreSharedSortedAndAPinnedThreadIsListedOnceUnderPinned)
{
    addThread("b", "Harbour");
    addThread("a", "Caf\u00e9 noir");
    addThread("c", "Lighthouse");
    makeScreen();
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return lists->chatThreads().size() == 3; }));
    // A copy of the list, so the two threads toggled below do not depend on what pinning does to
    // the shared one.
    const std::vector<ChatThread> threads = lists->chatThreads();
    screen->togglePin(threads[0]);
    screen->togglePin(threads[1]);
    // Pinned in the order "b", "a" but stored as "a\nb": the stored value follows the ids, not the
    // order of the clicks.
    EXPECT_EQ(model->environment().defaults->value(QStringLiteral("chat.pinned")).toString(), QStringLiteral("a\nb"));

    const std::vector<ChatThread::Section> sections = screen->sections(QDateTime::currentDateTime());
    ASSERT_EQ(sections.size(), 2u);
    // Inside the section the threads keep the order of the list, "b" before "a", unlike the stored
    // pins.
    ASSERT_EQ(sections[0].threads.size(), 2u);
    EXPECT_EQ(sections[0].threads[0].id, QStringLiteral("b"));
    EXPECT_EQ(sections[0].threads[1].id, QStringLiteral("a"));
    ASSERT_EQ(sections[1].threads.size(), 1u);
    EXPECT_EQ(sections[1].threads[0].id, QStringLiteral("c"));

    // The query is trimmed and matched without regard to case or accent, so " cafe " finds "Café
    // noir". A section left without a match is dropped, which is why one remains.
    screen->setQuery(QStringLiteral(" cafe "));
    const std::vector<ChatThread::Section> found = screen->sections(QDateTime::currentDateTime());
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].threads.size(), 1u);
    EXPECT_EQ(found[0].threads[0].id, QStringLiteral("a"));

    // Another window reads the same pins.
    ChatScreenState other(*model, std::nullopt, {});
    // This state was never started, so the pins are there before any list has been loaded for it.
    EXPECT_EQ(other.pinnedIDs(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(ChatScreenStateTest, ARenameSendsTheTrimmedTitleOnceAndTheOpenThreadFollowsIt)
{
    addThread("a", "Harbour");
    makeScreen();
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return selectedID() && !screen->busy(); }));
    // A copy with the old title, so that both renames below start from "Harbour" even after the
    // first one has changed the open thread.
    const ChatThread thread = *screen->selected();

    run(screen->rename(thread, QStringLiteral("   ")));
    EXPECT_EQ(sent("storychat_rename_thread"), 0);

    // Holding the answer makes the two renames overlap. The first marks thread "a" as changing,
    // and the second finds the mark and ends without sending.
    const auto gate = hold("storychat_rename_thread");
    auto renaming = screen->rename(thread, QStringLiteral(" Harbour at night "));
    auto again = screen->rename(thread, QStringLiteral("Something else"));
    ASSERT_TRUE(waitUntil([this] { return screen->isChangingThread(QStringLiteral("a")); }));
    gates.clear();
    gate->complete();
    run(std::move(renaming));
    run(std::move(again));
    EXPECT_EQ(sent("storychat_rename_thread"), 1);
    // The calls also include the list and the read made at the start, so the rename is looked up
    // by name rather than by position.
    const auto &call = server.calls[size_t(std::distance(server.calls.begin(),
        std::find_if(server.calls.begin(), server.calls.end(),
            [](const StoryboardToolCall &made) { return made.name == QLatin1String("storychat_rename_thread"); })))];
    EXPECT_EQ(JSONValue(call.arguments)["title"].plainText(), QStringLiteral("Harbour at night"));
    EXPECT_EQ(screen->selected()->title, QStringLiteral("Harbour at night"));
    EXPECT_FALSE(screen->isChangingThread(QStringLiteral("a")));
}

TEST_F(ChatScreenStateTest, ArchivingSendsOnceWhileItRunsAndAFailureIsShown)
{
    addThread("a", "Harbour");
    addThread("b", "Lighthouse");
    makeScreen();
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return lists->chatThreads().size() == 2 && !screen->busy() && screen->selected(); }));
    // Copied because a successful archive takes this thread out of the list it came from.
    const ChatThread harbour = lists->chatThreads()[0];

    const auto gate = hold("storychat_archive_thread");
    auto first = screen->archive(harbour);
    // Asked for while the first is still held; the thread is already marked as changing, so the
    // count below stays at one.
    auto second = screen->archive(harbour);
    ASSERT_TRUE(waitUntil([this] { return screen->isChangingThread(QStringLiteral("a")); }));
    gates.clear();
    gate->complete();
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(sent("storychat_archive_thread"), 1);
    ASSERT_EQ(lists->chatThreads().size(), 1u);
    ASSERT_EQ(lists->archivedChatThreads().size(), 1u);
    EXPECT_EQ(lists->archivedChatThreads()[0].id, QStringLiteral("a"));
    EXPECT_FALSE(screen->error());

    server.handlers[QStringLiteral("storychat_archive_thread")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("The archive is closed for maintenance."), true);
    };
    // With "a" archived, index 0 is now "Lighthouse". The failed call must leave it in the list
    // and put the tool's own words in the error.
    run(screen->archive(lists->chatThreads()[0]));
    ASSERT_TRUE(screen->error());
    EXPECT_TRUE(screen->error()->contains(QStringLiteral("maintenance"))) << screen->error()->toStdString();
    EXPECT_EQ(lists->chatThreads().size(), 1u);
}

TEST_F(ChatScreenStateTest, ANewChatIsMadeOpenedAndHandsTheComposerTheFocus)
{
    addThread("a", "Harbour");
    makeScreen();
    screen->start();
    ASSERT_TRUE(waitUntil([this] { return selectedID() && !screen->busy(); }));
    int focusAsked = 0;
    // Connected before newChat() runs, so that no request for the focus is missed; the count also
    // catches a second one.
    QObject::connect(screen.get(), &ChatScreenState::composerFocusRequested, [&focusAsked] { ++focusAsked; });
    run(screen->newChat());
    EXPECT_EQ(selectedID(), QStringLiteral("new-1"));
    EXPECT_EQ(focusAsked, 1);
    EXPECT_EQ(sent("storychat_create_thread"), 1);
}

} // namespace
} // namespace tessary::test
