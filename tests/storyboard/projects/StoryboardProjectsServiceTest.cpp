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

    [[nodiscard]] QJsonArray standInFilms() const
    {
        const auto answer = QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__storyboard")));
        return answer.object().value(QStringLiteral("films")).toArray();
    }

    // The tools/call requests the stand-in received, by tool name.
    [[nodiscard]] int toolCalls(const char *name) const
    {
        int count = 0;
        for (const auto &entry : service.log()) {
            const auto body = QJsonDocument::fromJson(entry.body).object();
            if (body.value(QStringLiteral("method")).toString() == QLatin1String("tools/call")
                && body.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString()
                    == QLatin1String(name))
                ++count;
        }
        return count;
    }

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
    for (int index = 1; index <= 60; ++index) {
        films.append(QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("film-%1").arg(index)},
            {QStringLiteral("title"), QStringLiteral("Film %1").arg(index)},
            {QStringLiteral("output_mode"), index % 10 == 0 ? QStringLiteral("yarnloom") : QStringLiteral("video")}});
    }
    fixture.seedFilms(films);

    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::ready());
    EXPECT_EQ(fixture.projects->storyboardProjects().size(), 45u);
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), 50);
    run(fixture.projects->loadMoreStoryboardProjects());
    EXPECT_EQ(fixture.projects->storyboardProjects().size(), 54u);
    EXPECT_EQ(fixture.projects->storyboardProjects().back().id, QStringLiteral("film-59"));
    EXPECT_EQ(fixture.projects->storyboardProjectsNextOffset(), std::nullopt);
    EXPECT_EQ(fixture.toolCalls("list_films"), 2);
}

TEST(StoryboardProjectsService, CreatingTwiceUnderOneOperationMakesOneFilmAndARenameShowsInTheList)
{
    StoryboardServiceFixture fixture;
    const auto values = *JSONValue::parse(R"({"title": "Heist", "style": null, "duration": 30})").asObject();
    EXPECT_TRUE(run(fixture.projects->createStoryboard(values, QStringLiteral("film-handoff-7"))));
    const auto first = fixture.projects->selectedStoryboardID();
    ASSERT_TRUE(first);
    EXPECT_TRUE(run(fixture.projects->createStoryboard(values, QStringLiteral("film-handoff-7"))));
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), first);
    EXPECT_EQ(fixture.standInFilms().size(), 1);
    EXPECT_EQ(fixture.toolCalls("create_film"), 2);
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Storyboard created. It is ready for your first scene."));
    ASSERT_EQ(fixture.projects->storyboardProjects().size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardProjects()[0].title, QStringLiteral("Heist"));

    run(fixture.projects->saveProjectTitle(*first, QStringLiteral("The Heist")));
    ASSERT_EQ(fixture.projects->storyboardProjects().size(), 1u);
    EXPECT_EQ(fixture.projects->storyboardProjects()[0].title, QStringLiteral("The Heist"));

    // The server's refusal comes back in its own words; the list keeps the title.
    try {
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
    EXPECT_EQ(fixture.projects->scriptModelPrices().at(QStringLiteral("fast")), (ScriptModelPrice{40, 90}));
}

TEST(StoryboardProjectsService, AToolFaultShowsTheServersWords)
{
    StoryboardServiceFixture fixture;
    (void)fixture.service.controlRequest("POST", QStringLiteral("/__storyboard"),
        R"({"faults": {"list_films": {"error": {"code": "RATE_LIMITED", "detail": "Too many requests."}}}})");
    run(fixture.projects->loadStoryboardProjects());
    EXPECT_EQ(fixture.projects->storyboardState(), StoryboardWorkspaceState::failed(QStringLiteral("Too many requests.")));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Too many requests."));
}
