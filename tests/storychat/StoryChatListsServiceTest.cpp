// The story-chat lists against the local stand-in: paging, creating, renaming and archiving through the real
// client, the estimate and the model menu, and an account switch during a delayed read.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// Runs the real client against the local service. The constructor starts the service, attaches the
// projects, the hub and the lists to the model, and signs in last, so that they are in place when
// the account arrives.
struct ListsServiceFixture : WorkspaceServiceFixture {
    ListsServiceFixture()
    {
        start();
        StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        lists = StoryChatLists::attach(*model);
        connectAndSignIn();
    }


    // Posts settings to the control path of the service. The reply is discarded, so a setting that
    // was not taken shows up only as a failed expectation later in the test.
    void steer(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__workspace"),
            QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Counts what reached the service, which tells a read that was skipped from one whose answer
    // was dropped.
    [[nodiscard]] int toolCalls(const char *name) const { return service.toolCalls(QLatin1String(name)); }

    // Keeps the order of the list, because the tests look at the front entry.
    QStringList threadIDs() const
    {
        QStringList ids;
        for (const ChatThread &thread : lists->chatThreads())
            ids << thread.id;
        return ids;
    }

    WorkspaceToolHub *hub = nullptr;
    StoryChatLists *lists = nullptr;
};

} // namespace

TEST(StoryChatListsService, ListsPagesCreatesRenamesAndArchives)
{
    ListsServiceFixture fixture;
    // 85 threads, every tenth a training thread, next_offset written as text.
    fixture.steer({{QStringLiteral("seedChatThreads"), 85}, {QStringLiteral("trainingEvery"), 10},
        {QStringLiteral("nextOffsetForm"), QStringLiteral("text")}});
    run(fixture.lists->loadChatThreads(false));
    EXPECT_EQ(fixture.lists->chatThreads().size(), 36u); // 40 minus 4 training threads
    // The offset counts the threads the service sent, 40, not the 36 that were kept. Continuing at
    // 36 would read four threads twice.
    EXPECT_EQ(fixture.lists->chatThreadsNextOffset(), 40);
    run(fixture.lists->loadChatThreads(true));
    EXPECT_EQ(fixture.lists->chatThreadsNextOffset(), 80);
    run(fixture.lists->loadChatThreads(true));
    // Pages two and three add 36 and 5 to the first 36. The last page starts at offset 80 and has
    // five threads, none of them a tenth one.
    EXPECT_EQ(fixture.lists->chatThreads().size(), 77u); // 85 minus 8 training threads
    EXPECT_FALSE(fixture.lists->chatThreadsNextOffset());
    // This must come before the film read below, which calls the same tool and would raise the
    // count.
    EXPECT_EQ(fixture.toolCalls("storychat_list_threads"), 3);

    run(fixture.lists->loadStoryChatFilms(false));
    EXPECT_EQ(fixture.lists->storyChatFilms().size(), 36u); // a training conversation is no film
    EXPECT_EQ(fixture.lists->storyChatFilms()[0].project.origin, ProjectOrigin::storychat);

    const QString created = run(fixture.lists->createFilmThread());
    // With 85 threads seeded, the service numbers the next one 86.
    EXPECT_EQ(created, QStringLiteral("ct-86"));
    EXPECT_EQ(fixture.threadIDs().front(), created);

    // The blanks around the title are trimmed before sending. The new title is then looked up
    // among the films, so renaming has to refresh that list as well as the threads.
    run(fixture.lists->renameThread(created, QStringLiteral("  Rain over the harbour  ")));
    EXPECT_EQ(fixture.lists->storyChatFilms()[0].project.title, QStringLiteral("Rain over the harbour"));

    // Archiving takes the thread out of the open list and into the archived one, and the call with
    // false puts it back at the front. Neither needs a separate load here.
    run(fixture.lists->setThreadArchived(created, true));
    EXPECT_FALSE(fixture.threadIDs().contains(created));
    ASSERT_EQ(fixture.lists->archivedChatThreads().size(), 1u);
    EXPECT_EQ(fixture.lists->archivedChatThreads()[0].id, created);
    run(fixture.lists->setThreadArchived(created, false));
    EXPECT_TRUE(fixture.lists->archivedChatThreads().empty());
    EXPECT_EQ(fixture.threadIDs().front(), created);
}

TEST(StoryChatListsService, EstimateModelsAndPreference)
{
    ListsServiceFixture fixture;
    fixture.steer({{QStringLiteral("seedChatThreads"), 1}, {QStringLiteral("estimateKey"), QStringLiteral("cost_credits")},
        {QStringLiteral("estimateValue"), QStringLiteral("7.5")}});
    // The service sends the price as the text "7.5" under cost_credits, and the client has to read
    // it as the number 7.5.
    EXPECT_EQ(run(fixture.lists->estimateMessageAdmission(QStringLiteral("ct-1"), QStringLiteral("Hello"),
                  QStringLiteral("director-deep"), std::nullopt, {QStringLiteral("img-1")}, QStringLiteral("op-1"))),
        MessageEstimate{7.5});

    run(fixture.lists->loadChatModels());
    ASSERT_EQ(fixture.lists->chatModels().size(), 2u);
    EXPECT_EQ(fixture.lists->selectedChatModel(), QStringLiteral("director-fast"));
    run(fixture.lists->setChatModelPreference(QStringLiteral("director-deep"), QStringLiteral("ct-1")));
    EXPECT_EQ(fixture.toolCalls("storychat_production_action"), 1);
    // The menu is read again so that the selection comes from the service and shows that the
    // preference was stored there.
    run(fixture.lists->loadChatModels());
    EXPECT_EQ(fixture.lists->selectedChatModel(), QStringLiteral("director-deep"));
}

TEST(StoryChatListsService, AnAccountSwitchDuringADelayedReadLeavesTheListsUntouched)
{
    ListsServiceFixture fixture;
    fixture.steer({{QStringLiteral("seedChatThreads"), 45}});
    run(fixture.lists->loadChatThreads(false));
    // No training threads are seeded here, so the first page keeps all 40 of its threads and 5
    // remain for the delayed read.
    ASSERT_EQ(fixture.lists->chatThreads().size(), 40u);
    const QStringList before = fixture.threadIDs();

    fixture.steer({{QStringLiteral("delays"),
        QJsonObject{{QStringLiteral("storychat_list_threads"),
            QJsonObject{{QStringLiteral("delayMs"), 600}, {QStringLiteral("switchAccountTo"), QStringLiteral("acct-2")}}}}}});
    // The captures live in the lambda object, not in the coroutine, so the lambda needs a name
    // that outlasts the run.
    const auto scenario = [&]() -> QCoro::Task<> {
        // The task starts as soon as it is called, so the request is already under way during the
        // sleep.
        auto loading = fixture.lists->loadChatThreads(true);
        // At 150 ms the answer, held back for 600 ms, is still outstanding. The account refresh
        // thus falls between request and answer.
        co_await QCoro::sleepFor(std::chrono::milliseconds(150));
        co_await fixture.refreshAccount();
        co_await loading;
    };
    run(scenario());
    EXPECT_EQ(fixture.threadIDs(), before);
    EXPECT_EQ(fixture.lists->chatThreadsNextOffset(), 40);
    EXPECT_FALSE(fixture.lists->chatThreadsLoading());
    // The second read did reach the service, so the unchanged list comes from dropping its answer
    // and not from a call that was left out.
    EXPECT_EQ(fixture.toolCalls("storychat_list_threads"), 2);
}

TEST(StoryChatListsService, ReadsAThreadAndTheRestOfALongMessage)
{
    ListsServiceFixture fixture;
    fixture.steer({{QStringLiteral("seedChatThreads"), 1}});
    const auto thread = run(fixture.lists->callStoryChatReadTool(QStringLiteral("storychat_read_thread"),
        {{QStringLiteral("thread_id"), JSONValue("ct-1")}}));
    std::vector<StoryChatMessage> messages;
    for (const JSONValue &entry : *JSONValue(thread)["messages"].asArray()) {
        // Entries that can't be read as a message are left out, and the count of 2 below would
        // reveal one.
        if (auto message = StoryChatMessage::fromJSON(entry))
            messages.push_back(std::move(*message));
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].createdAt);
    // A next offset marks a message that was cut. It must be present, since the following call
    // dereferences it and asks for the text from position 14 on.
    ASSERT_EQ(messages[1].nextOffset, 14);
    const auto rest = run(fixture.lists->callStoryChatReadTool(QStringLiteral("storychat_read_message"),
        {{QStringLiteral("message_id"), JSONValue(messages[1].id)}, {QStringLiteral("offset"), *messages[1].nextOffset}}));
    EXPECT_EQ(rest.at(QStringLiteral("content")), JSONValue(" of a long answer."));
}
