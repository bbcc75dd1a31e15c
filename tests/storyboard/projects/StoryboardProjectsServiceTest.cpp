// The storyboard workspace client against the local stand-in, reached as the program reaches it under the QA
// variables: the person's own provider for the stand-in is selected and connected, and the workspace follows it.
#include "StoryboardProjectsTestSupport.h"

#include "tests/model/connections/ConnectionsServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct StoryboardServiceFixture : ServiceFixture {
    // Every test body starts with the workspace already connected. The client is attached to the
    // model first, then the person's provider is added, selected and connected by id. run waits
    // for the coroutine, so the connection attempt has ended when the constructor returns.
    StoryboardServiceFixture()
        : ServiceFixture(storyboardConfiguration())
    {
        start();
        projects = StoryboardProjects::attach(*model);
        const MCPProvider standIn = addOwn();
        standInID = standIn.id;
        connections->selectProvider(standInID);
        run(connections->connect(standInID, key(), true));
    }

    // Replaces the stand-in's films.
    void seedFilms(const QJsonArray &films) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QJsonDocument(QJsonObject{{QStringLiteral("films"), films}}).toJson(QJsonDocument::Compact));
    }

    // Reads the films from the service itself and not from the client's list, so a duplicate made
    // on the server shows even where the client would skip it. An unreadable answer becomes an
    // empty document and so an empty array, which fails a count check instead of crashing.
    [[nodiscard]] QJsonArray standInFilms() const
    {
        const auto answer = QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__storyboard")));
        return answer.object().value(QStringLiteral("films")).toArray();
    }

    // The tools/call requests the stand-in received, by tool name.
    [[nodiscard]] int toolCalls(const char *name) const
    {
        return service.toolCalls(QLatin1String(name));
    }

    // A plain pointer that the fixture does not delete.
    StoryboardProjects *projects = nullptr;
    QUuid standInID;
};

} // namespace

TEST(StoryboardProjectsService, TheWorkspaceFollowsTheConnectedStandInAndPagesItsFilms)
{
    StoryboardServiceFixture fixture;
    ASSERT_TRUE(fixture.model->hasClient(fixture.standInID));
    const auto workspace = fixture.projects->currentStoryboardWorkspace();
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->providerId, fixture.standInID);
    EXPECT_TRUE(fixture.connections->isStoryboardWorkspaceProvider(fixture.standInID));

    // 60 films, every tenth of a workflow the storyboard screens cannot open.
    QJsonArray films;
    // Counting from 1 puts the unsupported films at 10, 20, 30, 40, 50 and 60: five among the
    // first fifty, one among the last ten.
    for (int index = 1; index <= 60; ++index) {
        films.append(QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("film-%1").arg(index)},
            {QStringLiteral("title"), QStringLiteral("Film %1").arg(index)},
            {QStringLiteral("output_mode"), index % 10 == 0 ? QStringLiteral("yarnloom") : QStringLiteral("video")}});
    }
    fixture.seedFilms(films);

    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    // The first page brings films 1 to 50, and the five yarnloom ones are dropped: 50 - 5 = 45.
    EXPECT_EQ(fixture.projects->storyboardProjects().size(), 45u);
    // The offset counts the films received, not those kept. With 45 the next page would send films
    // 46 to 50 a second time.
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), 50);
    run(fixture.projects->loadMoreStoryboardProjects());
    // The second page brings films 51 to 60 and loses film 60, so 45 + 9 = 54.
    EXPECT_EQ(fixture.projects->storyboardProjects().size(), 54u);
    EXPECT_EQ(fixture.projects->storyboardProjects().back().id, QStringLiteral("film-59"));
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), std::nullopt);
    // One call for each page; neither load reads a page twice.
    EXPECT_EQ(fixture.toolCalls("list_films"), 2);
}

TEST(StoryboardProjectsService, CreatingTwiceUnderOneOperationMakesOneFilmAndARenameShowsInTheList)
{
    StoryboardServiceFixture fixture;
    const auto values = *JSONValue::parse(R"({"title": "Heist", "style": null, "duration": 30})").asObject();
    // The caller names the operation, so that a repeated request can be recognised as the same
    // creation.
    EXPECT_TRUE(run(fixture.projects->createStoryboard(values, QStringLiteral("film-handoff-7"))));
    const auto first = fixture.projects->selectedStoryboardID();
    ASSERT_TRUE(first);
    // The second call uses the same operation name. It must succeed again and leave the same film
    // selected, not open a second one.
    EXPECT_TRUE(run(fixture.projects->createStoryboard(values, QStringLiteral("film-handoff-7"))));
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), first);
    EXPECT_EQ(fixture.standInFilms().size(), 1);
    // Both requests reached the service, so it is the service that recognises the repeated
    // operation; the client does not hold the second call back.
    EXPECT_EQ(fixture.toolCalls("create_film"), 2);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Storyboard created. It is ready for your first scene."));
    ASSERT_EQ(fixture.projects->storyboardProjects().size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardProjects()[0].title, QStringLiteral("Heist"));

    // The new title is read from the list after the rename, with no explicit reload here:
    // saveProjectTitle loads the list again itself.
    run(fixture.projects->saveProjectTitle(*first, QStringLiteral("The Heist")));
    ASSERT_EQ(fixture.projects->storyboardProjects().size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardProjects()[0].title, QStringLiteral("The Heist"));

    // The server's refusal comes back in its own words; the list keeps the title.
    try {
        // A title of one space is sent as it is, and the refusal comes from the service.
        // saveProjectTitle throws it to its caller, unlike loadStoryboardProjects, which turns a
        // failure into the workspace state.
        run(fixture.projects->saveProjectTitle(*first, QStringLiteral(" ")));
        ADD_FAILURE() << "an empty title was accepted";
    } catch (const MCPClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("A film needs a title."));
    }
    EXPECT_EQ(fixture.projects->storyboardProjects()[0].title, QStringLiteral("The Heist"));

    // The wizard's extras.
    run(fixture.projects->loadCreationOptions());
    ASSERT_EQ(fixture.projects->serverStyles().size(), 2u);
    EXPECT_EQ(fixture.projects->serverStyles()[0].id, QStringLiteral("cinematic"));
    EXPECT_EQ(fixture.projects->serverStyles()[1].id, QStringLiteral("12"));
    // The first number is the typical price and the second the high one. The parentheses around
    // the expected value are needed, or the macro would split its arguments at the comma between
    // the braces.
    EXPECT_EQ(fixture.projects->scriptModelPrices().at(QStringLiteral("fast")), (ScriptModelPrice{40, 90}));
}

TEST(StoryboardProjectsService, AToolFaultShowsTheServersWords)
{
    // The fault is set after the fixture has connected, and it names list_films alone, so
    // connecting is not disturbed.
    StoryboardServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__storyboard"),
        R"({"faults": {"list_films": {"error": {"code": "RATE_LIMITED", "detail": "Too many requests."}}}})");
    // Nothing is thrown here: the failure ends in the workspace state and in the activity text,
    // both with the detail text and not the code.
    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QStringLiteral("Too many requests.")));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Too many requests."));
}

TEST(StoryboardProjectsService, OpensASeededFilmOverThreePagesThenRefusesAnUnsupportedOne)
{
    StoryboardServiceFixture fixture;
    QJsonArray scenes;
    // Scene 7 is the one scene still processing, so exactly one uid should reach the poller.
    for (int index = 0; index < 130; ++index) {
        scenes.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("scene-%1").arg(index)},
            {QStringLiteral("pos"), index}, {QStringLiteral("image_prompt"), QStringLiteral("Shot %1 of the harbour").arg(index)},
            {QStringLiteral("video_status"), index == 7 ? QStringLiteral("processing") : QStringLiteral("ready")}});
    }
    QJsonArray cards;
    // 150 cards do not fit one board page; reading them takes the two read_reference_board calls
    // counted below.
    for (int index = 0; index < 150; ++index)
        cards.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("card-%1").arg(index)},
            {QStringLiteral("image_url"), QStringLiteral("https://cdn.vemaris.com/cards/%1.jpg").arg(index)}});
    const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("harbour")},
        {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), scenes},
        {QStringLiteral("characters"),
            QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("c1")}, {QStringLiteral("name"), QStringLiteral("Mara")}}}},
        {QStringLiteral("board"),
            QJsonObject{{QStringLiteral("cards"), cards},
                {QStringLiteral("slots"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Quay")},
                                              {QStringLiteral("prompt"), QStringLiteral("The quay at night")}}}}}}};
    const QJsonObject unsupported{{QStringLiteral("storyboard_id"), QStringLiteral("song")},
        {QStringLiteral("title"), QStringLiteral("Song")}, {QStringLiteral("output_mode"), QStringLiteral("music_clip")}};
    fixture.seedFilms(QJsonArray{film, unsupported});
    // The recorder replaces the polling and ends at once, so the tool calls counted below come
    // from opening the film.
    std::vector<QString> polled;
    fixture.projects->pollStoryboardGenerations = [&polled](QString id, QSet<QString> uids, QString,
                                                      CancellationToken) -> QCoro::Task<> {
        // A QSet has no fixed order. The joined text can be compared because a single uid is
        // expected in it.
        polled.push_back(id + u':' + QStringList(uids.begin(), uids.end()).join(u','));
        co_return;
    };

    StoryboardProject harbour;
    // An id is enough to open a film; everything checked below is read from the service.
    harbour.id = QStringLiteral("harbour");
    run(fixture.projects->selectStoryboard(harbour));
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 130u);
    // The last scene sits at its own index, so the pages were joined in order with no gap or
    // repeat.
    EXPECT_EQ(fixture.projects->storyboardScenes()[129].uid, QStringLiteral("scene-129"));
    EXPECT_EQ(fixture.projects->selectedStoryboardSceneID(), QStringLiteral("scene-0"));
    // The brief pages carry a preview; the selected scene was read again in full.
    EXPECT_EQ(fixture.projects->storyboardScenes()[0].imagePrompt, QStringLiteral("Shot 0 of the harbour"));
    EXPECT_EQ(fixture.projects->storyboardCharacters().size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardReferenceBoard().cards.size(), 150u);
    EXPECT_EQ(fixture.projects->storyboardReferenceBoard().referenceSlots.size(), 1u);
    ASSERT_TRUE(fixture.projects->storyboardSnapshot());
    EXPECT_EQ(fixture.projects->storyboardSnapshot()->status, QStringLiteral("ready"));
    EXPECT_EQ(polled, (std::vector{QStringLiteral("harbour:scene-7")}));
    // Three pages for the 130 scenes, plus the full read of the selected scene.
    EXPECT_EQ(fixture.toolCalls("read_scenes"), 4);
    EXPECT_EQ(fixture.toolCalls("read_reference_board"), 2);
    EXPECT_EQ(fixture.toolCalls("film_status"), 1);
    EXPECT_EQ(fixture.toolCalls("read_characters"), 1);

    StoryboardProject song;
    // No mode is given here either, so the music_clip in the refusal comes from the film's own
    // data.
    song.id = QStringLiteral("song");
    run(fixture.projects->selectStoryboard(song));
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::unsupportedMode(QStringLiteral("music_clip")));
    EXPECT_EQ(fixture.model->activityText(),
        QStringLiteral("This project uses the music clip workflow, which is not available in the native Storyboard "
                       "workspace yet."));
    // The 130 scenes of the film opened before must be gone, or they would appear under the
    // refused one.
    EXPECT_TRUE(fixture.projects->storyboardScenes().empty());
    // The refusal does not undo the selection.
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("song"));
}
