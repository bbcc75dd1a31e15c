// A film's production documents and scenes read through the workspace tool hub of the program put together as
// main() puts it together, signed in to the stand-in: a project of twelve scenes, four of them without text, comes
// whole with its scenes filled; a read whose film changes under it starts over and still yields the project.
#include "Tessary/storychat/ideas/ProductionReader.h"
#include "Tessary/storychat/ideas/StoryChatIdeaSettings.h"
#include "Tessary/storychat/ideas/StoryChatSceneText.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

// Twelve scenes; the third, sixth, ninth and twelfth have no text in brief: only their full form holds one.
QJsonObject twelveSceneFilm()
{
    QJsonArray scenes;
    for (int number = 1; number <= 12; ++number) {
        QJsonObject scene{{QStringLiteral("uid"), QStringLiteral("s%1").arg(number)}, {QStringLiteral("pos"), number - 1}};
        if (number % 3 == 0) {
            scene[QStringLiteral("description")] = QStringLiteral("Described scene %1.").arg(number);
            scene[QStringLiteral("dialogue")] = QJsonArray{QJsonObject{{QStringLiteral("speaker"), QStringLiteral("Ana")},
                {QStringLiteral("text"), QStringLiteral("Line %1.").arg(number)}}};
        } else {
            scene[QStringLiteral("scene_text")] = QStringLiteral("Scene %1 at the harbour.").arg(number);
            scene[QStringLiteral("image_prompt")] = QStringLiteral("Harbour, shot %1").arg(number);
        }
        scenes.append(scene);
    }
    return QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")}, {QStringLiteral("title"), QStringLiteral("Harbour")},
        {QStringLiteral("aspect_ratio"), QStringLiteral("16:9")}, {QStringLiteral("scenes"), scenes}};
}

} // namespace

TEST(ProductionReaderService, AProjectOfTwelveScenesIsReadAndItsScenesWithoutTextFilled)
{
    ProgramOnStandIn stand;
    ASSERT_TRUE(stand.hub && stand.hub->accountScope());
    stand.steer("/__storyboard", {{QStringLiteral("films"), QJsonArray{twelveSceneFilm()}}});
    // Small pieces, so that the project takes several pages of one version.
    stand.steer("/__production", {{QStringLiteral("pageSize"), 40}});
    const QString thread = stand.threadOf("f1");
    ASSERT_FALSE(thread.isEmpty());
    const ProductionReader reader = stand.reader();

    const JSONValue::Object project = run(reader.readProject(thread));

    EXPECT_EQ(project.at(QStringLiteral("storyboard_id")), JSONValue(QStringLiteral("f1")));
    EXPECT_EQ(project.at(QStringLiteral("title")), JSONValue(QStringLiteral("Harbour")));
    EXPECT_EQ(JSONValue(project)["counts"]["scenes"], JSONValue(12.0));
    EXPECT_EQ(StoryChatIdeaSettings::fromProject(project),
        (StoryChatIdeaSettings{QStringLiteral("16:9"), QStringLiteral("en"), QString(), QString(), QStringLiteral("low")}));
    const QJsonArray requests = stand.shown("/__production")[QStringLiteral("requests")].toArray();
    ASSERT_GT(requests.size(), 3);
    for (qsizetype index = 0; index < requests.size(); ++index)
        EXPECT_EQ(requests[index][QStringLiteral("version")].isNull(), index == 0) << index;

    const JSONValue::Array scenes = run(reader.readScenes(QStringLiteral("f1")));

    ASSERT_EQ(scenes.size(), 12u);
    for (size_t index = 0; index < scenes.size(); ++index) {
        SCOPED_TRACE(index);
        const int number = int(index) + 1;
        EXPECT_EQ(scenes[index]["uid"], JSONValue(QStringLiteral("s%1").arg(number)));
        if (number % 3 == 0) {
            EXPECT_EQ(storyChatSceneText(scenes[index]), QStringLiteral("Described scene %1.").arg(number));
            EXPECT_EQ(scenes[index]["dialogue"].asArray()->size(), 1u);
        } else {
            EXPECT_EQ(storyChatSceneText(scenes[index]), QStringLiteral("Scene %1 at the harbour.").arg(number));
            EXPECT_EQ(scenes[index]["image_prompt"], JSONValue(QStringLiteral("Harbour, shot %1").arg(number)));
        }
    }
    // One brief page, then one full read for each scene without text.
    EXPECT_EQ(stand.service.toolCalls(QLatin1String("read_scenes")), 5);
}

TEST(ProductionReaderService, AReadWhoseFilmChangesUnderItStartsOverAndYieldsTheProject)
{
    ProgramOnStandIn stand;
    stand.steer("/__storyboard", {{QStringLiteral("films"), QJsonArray{twelveSceneFilm()}}});
    const QString thread = stand.threadOf("f1");
    stand.steer("/__production", {{QStringLiteral("pageSize"), 40}, {QStringLiteral("stateChanged"), 1}});

    const JSONValue::Object project = run(stand.reader().readProject(thread));

    EXPECT_EQ(project.at(QStringLiteral("storyboard_id")), JSONValue(QStringLiteral("f1")));
    // The second page was refused as the data changed; the read began again at 0 without a version (on the
    // service, not from the first page the client had just read) and went to the end in the new version.
    const QJsonArray requests = stand.shown("/__production")[QStringLiteral("requests")].toArray();
    ASSERT_GT(requests.size(), 4);
    EXPECT_EQ(requests[0][QStringLiteral("offset")].toInt(), 0);
    EXPECT_EQ(requests[1][QStringLiteral("offset")].toInt(), 40);
    EXPECT_EQ(requests[1][QStringLiteral("version")].toString(), QStringLiteral("1"));
    EXPECT_EQ(requests[2][QStringLiteral("offset")].toInt(), 0);
    EXPECT_TRUE(requests[2][QStringLiteral("version")].isNull());
    EXPECT_EQ(requests[3][QStringLiteral("offset")].toInt(), 40);
    for (qsizetype index = 3; index < requests.size(); ++index)
        EXPECT_EQ(requests[index][QStringLiteral("version")].toString(), QStringLiteral("2")) << index;
}
