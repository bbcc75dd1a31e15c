// The cast and scene references against the local stand-in: a character added shows after the reload, and opening
// a film of 300 scenes prefetches their references in chunks, asking again for the scenes an answer left for later.
#include "Tessary/storyboard/editing/SceneReferences.h"
#include "Tessary/storyboard/editing/StoryboardCastEditing.h"
#include "tests/model/connections/ConnectionsServiceSupport.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct CastServiceFixture : ServiceFixture {
    CastServiceFixture()
        : ServiceFixture(storyboardConfiguration())
    {
        start();
        projects = StoryboardProjects::attach(*model);
        editing = StoryboardCastEditing::attach(*model);
        references = SceneReferences::attach(*model);
        const MCPProvider standIn = addOwn();
        // The provider is selected before it is connected, and run returns only when the connect
        // task has ended, so test bodies start after the connection attempt.
        connections->selectProvider(standIn.id);
        run(connections->connect(standIn.id, key(), true));
    }

    void control(const char *path, const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QString::fromLatin1(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // One film of `scenes` scenes; scene i uses the board card ref-(i % 3).
    void seedFilm(int scenes) const
    {
        // Scenes hold only card ids, while titles and pictures sit on the film's board, so a
        // scene's reference has to be matched with a board card before it can be shown.
        QJsonArray sceneList;
        for (int index = 0; index < scenes; ++index) {
            sceneList.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("scene-%1").arg(index)},
                {QStringLiteral("position"), index},
                {QStringLiteral("reference_ids"), QJsonArray{QStringLiteral("ref-%1").arg(index % 3)}}});
        }
        QJsonArray cards;
        for (int index = 0; index < 3; ++index) {
            cards.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("ref-%1").arg(index)},
                {QStringLiteral("title"), QStringLiteral("Card %1").arg(index)},
                {QStringLiteral("image_url"), QStringLiteral("https://cdn.vemaris.com/cards/%1.png").arg(index)}});
        }
        control("/__storyboard",
            {{QStringLiteral("films"),
                QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("harbour")},
                    {QStringLiteral("title"), QStringLiteral("Harbour")}, {QStringLiteral("scenes"), sceneList},
                    {QStringLiteral("board"), QJsonObject{{QStringLiteral("cards"), cards}}}}}}});
    }

    void open()
    {
        // Only the id is filled in; title, scenes and cards have to come from the service, which
        // is what makes the later checks meaningful.
        StoryboardProject harbour;
        harbour.id = QStringLiteral("harbour");
        run(projects->selectStoryboard(harbour));
    }

    // The scene uids of each read_scene_references call for many scenes, in the order the stand-in got them.
    [[nodiscard]] std::vector<QStringList> prefetchCalls() const
    {
        std::vector<QStringList> calls;
        for (const QAServiceLogEntry &entry : service.log()) {
            // Qt returns empty values for missing keys and unparsable text, so a log entry without
            // JSON or without params has an empty name and is skipped by the next check.
            const QJsonObject params = QJsonDocument::fromJson(entry.body).object()[QStringLiteral("params")].toObject();
            if (params[QStringLiteral("name")].toString() != QLatin1String("read_scene_references"))
                continue;
            const QJsonArray scenes = params[QStringLiteral("arguments")].toObject()[QStringLiteral("scenes")].toArray();
            QStringList uids;
            for (const auto &scene : scenes)
                uids.append(scene.toObject()[QStringLiteral("uid")].toString());
            calls.push_back(uids);
        }
        return calls;
    }

    // Plain pointers to what attach returned; the fixture uses them but never deletes them.
    StoryboardProjects *projects = nullptr;
    StoryboardCastEditing *editing = nullptr;
    SceneReferences *references = nullptr;
};

} // namespace

// Takes one character through adding, editing, attaching a view and removal. The order matters,
// since each step works on what the step before left on the service.
TEST(StoryboardCastEditingService, AnAddedCharacterShowsAfterTheReload)
{
    CastServiceFixture fixture;
    fixture.seedFilm(3);
    fixture.open();
    ASSERT_EQ(fixture.projects->selectedStoryboardID(), QStringLiteral("harbour"));
    EXPECT_TRUE(fixture.projects->storyboardCharacters().empty());

    EXPECT_TRUE(run(fixture.editing->addCharacter(QStringLiteral("Mira"), QStringLiteral("The harbour master"),
        QStringLiteral("Grey coat, red scarf"))));
    ASSERT_EQ(fixture.projects->storyboardCharacters().size(), 1u);
    // Taken as a copy, because each write reloads the cast and a reference into the old list could
    // be left dangling.
    StoryboardCharacter mira = fixture.projects->storyboardCharacters().front();
    EXPECT_EQ(mira.name, QStringLiteral("Mira"));
    EXPECT_EQ(mira.appearance, QStringLiteral("Grey coat, red scarf"));

    EXPECT_TRUE(run(fixture.editing->editCharacter(mira, {{QStringLiteral("description"), JSONValue("Retired sailor")}})));
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Mira was updated."));
    EXPECT_EQ(fixture.projects->storyboardCharacters().front().description, QStringLiteral("Retired sailor"));

    const QUrl side(QStringLiteral("https://cdn.vemaris.com/views/mira-side.png"));
    EXPECT_TRUE(run(fixture.editing->attachCharacterView(mira, side)));
    EXPECT_EQ(fixture.projects->storyboardCharacters().front().angles, std::vector<QUrl>{side});
    // The copy in mira was made before the view was attached, so the angle found here cannot have
    // come from the argument.
    EXPECT_EQ(run(fixture.editing->loadFullCharacter(mira)).angles, std::vector<QUrl>{side});

    EXPECT_TRUE(run(fixture.editing->removeCharacter(fixture.projects->storyboardCharacters().front())));
    EXPECT_TRUE(fixture.projects->storyboardCharacters().empty());
    EXPECT_EQ(fixture.model->activityText(), QStringLiteral("Mira was removed from the storyboard."));
    EXPECT_EQ(fixture.service.toolCalls(QLatin1String("add_character")), 1);
}

// The expected numbers follow from chunks of 50: 300 scenes make 6 chunks, each first answer
// covers 30, and the 20 left over need one more call per chunk, giving 6 + 6 = 12 calls.
TEST(StoryboardCastEditingService, OpeningALongFilmPrefetchesItsSceneReferencesInChunks)
{
    CastServiceFixture fixture;
    fixture.seedFilm(300);
    // Each answer covers 30 scenes and leaves the rest of its chunk for a second call; calls take a while, so the
    // chunks overlap.
    fixture.control("/__storyboard-editing", {{QStringLiteral("scenesPerAnswer"), 30},
        {QStringLiteral("delays"), QJsonObject{{QStringLiteral("read_scene_references"), 150}}}});
    // The answer limit and the delay have to be in place before this line, since opening the film
    // starts the prefetch.
    fixture.open();
    ASSERT_EQ(fixture.projects->storyboardScenes().size(), 300u);
    ASSERT_TRUE(waitUntil([&] { return fixture.references->sceneReferences().size() == 300u; }, std::chrono::seconds(20)));
    // Waited for separately, because the last scene's entry can appear before the loading flag is
    // cleared.
    ASSERT_TRUE(waitUntil([&] { return !fixture.references->sceneReferencesLoading(); }));

    const std::vector<QStringList> calls = fixture.prefetchCalls();
    ASSERT_EQ(calls.size(), 12u);
    // Calls are told apart by size, not by their place in the log: chunks overlap, so one chunk's
    // second call can be logged between the first calls of others.
    std::vector<QStringList> firsts;
    std::vector<QStringList> seconds;
    for (const QStringList &call : calls)
        (call.size() == 50 ? firsts : seconds).push_back(call);
    ASSERT_EQ(firsts.size(), 6u);
    ASSERT_EQ(seconds.size(), 6u);
    // Every second call asks for exactly the 20 scenes its chunk's first answer left.
    for (const QStringList &first : firsts)
        EXPECT_TRUE(std::find(seconds.begin(), seconds.end(), first.mid(30)) != seconds.end()) << first.front().toStdString();

    const QJsonObject state = QJsonDocument::fromJson(
        fixture.service.controlRequest("GET", QStringLiteral("/__storyboard-editing"))).object();
    // Six chunks are wanting to be read, so a peak of exactly 4 shows both that calls overlap and
    // that a fifth has to wait.
    EXPECT_EQ(state[QStringLiteral("inFlight")].toObject()[QStringLiteral("read_scene_references")].toObject()[QStringLiteral("most")].toInt(), 4);

    // Index 4 gives 4 % 3 = 1, so scene-4 holds ref-1 alone and must show Card 1, although the
    // board has three cards.
    const auto &cards = fixture.references->sceneReferences().at(QStringLiteral("scene-4"));
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards.front().title, QStringLiteral("Card 1"));
    EXPECT_EQ(fixture.references->sceneReferencesProject(), QStringLiteral("harbour"));
}
