// The project setting writer against the local stand-in, with a film open: a written setting reaches film_status
// and the open film's settings, a write cut off by a quit is resumed from its receipt and applied once, and the
// service's faults show their text while the open film still refreshes.
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storyboard/ui/workspace/ProjectSettingWriter.h"
#include "tests/storyboard/actions/FreeActionReceipts.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tessary;
using namespace tessary::test;

namespace {

struct WriterServiceFixture : WorkspaceServiceFixture {
    WriterServiceFixture()
    {
        start();
        projects = StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        production = StoryboardProduction::attach(*model);
        // A load of the open film shows "Loading scenes" (shared reads may spare it the calls themselves).
        QObject::connect(projects, &StoryboardProjects::stateChanged, projects, [this] {
            if (projects->storyboardState() == StoryboardWorkspaceState::loading(QStringLiteral("Loading scenes")))
                ++filmLoads;
        });
    }

    void post(const char *route, const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QString::fromLatin1(route), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    [[nodiscard]] QJsonObject storyboardState() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__storyboard"))).object();
    }

    // The film's settings as film_status shows them (the stand-in keeps them there).
    [[nodiscard]] QJsonObject standInSettings() const
    {
        return storyboardState()[QStringLiteral("films")].toArray()[0].toObject()[QStringLiteral("settings")].toObject();
    }

    [[nodiscard]] int settingWrites() const
    {
        return int(storyboardState()[QStringLiteral("settingWrites")].toArray().size());
    }

    [[nodiscard]] int calls(const char *tool) const { return service.toolCalls(QLatin1String(tool)); }

    // Signs in, lists the films, opens the seeded one and reads its settings.
    void openFilm()
    {
        const QJsonObject film{{QStringLiteral("storyboard_id"), QStringLiteral("film-1")},
            {QStringLiteral("title"), QStringLiteral("Rain")},
            {QStringLiteral("scenes"), QJsonArray{QJsonObject{{QStringLiteral("uid"), QStringLiteral("sc-a")}}}}};
        post("/__storyboard", {{QStringLiteral("films"), QJsonArray{film}}});
        connectAndSignIn();
        run(projects->loadStoryboardProjects());
        ASSERT_EQ(projects->storyboardProjects().size(), 1u);
        run(projects->selectStoryboard(projects->storyboardProjects()[0]));
        ASSERT_EQ(projects->selectedStoryboardID(), QStringLiteral("film-1"));
        run(production->loadProjectSettings(QStringLiteral("film-1")));
        ASSERT_EQ(production->projectImageProvider(), QStringLiteral("north_star_pro"));
    }

    [[nodiscard]] QStringList receiptKeys() const { return freeActionReceiptKeys(*environment.defaults); }

    StoryboardProjects *projects = nullptr;
    WorkspaceToolHub *hub = nullptr;
    StoryboardProduction *production = nullptr;
    int filmLoads = 0;
};

} // namespace

TEST(ProjectSettingWriterService, ASettingWrittenReachesTheServiceAndTheOpenFilm)
{
    WriterServiceFixture fixture;
    fixture.openFilm();
    ProjectSettingWriter writer(*fixture.model);
    const int filmLoads = fixture.filmLoads;

    run(writer.write(QStringLiteral("image_provider"), JSONValue("pixel-forge"), QStringLiteral("film-1")));
    EXPECT_EQ(writer.error(), std::nullopt);
    EXPECT_EQ(writer.busyKey(), std::nullopt);
    EXPECT_EQ(fixture.standInSettings()[QStringLiteral("image_provider")], QStringLiteral("pixel-forge"));
    EXPECT_EQ(fixture.calls("storychat_production_action"), 1);
    EXPECT_TRUE(fixture.receiptKeys().isEmpty());
    // The open film was read again, and its settings show the new engine.
    EXPECT_EQ(fixture.filmLoads, filmLoads + 1);
    EXPECT_EQ(fixture.production->projectImageProvider(), QStringLiteral("pixel-forge"));

    run(writer.setProjectSettings({{QStringLiteral("video_resolution"), JSONValue("720p")}},
        QStringLiteral("video_resolution"), QStringLiteral("film-1")));
    EXPECT_EQ(writer.error(), std::nullopt);
    EXPECT_EQ(fixture.standInSettings()[QStringLiteral("video_resolution")], QStringLiteral("720p"));
    EXPECT_EQ(fixture.production->projectVideo().resolution, QStringLiteral("720p"));
    EXPECT_EQ(fixture.settingWrites(), 2);
}

TEST(ProjectSettingWriterService, AWriteCutOffByAQuitResumesFromItsReceiptAndIsAppliedOnce)
{
    WriterServiceFixture fixture;
    fixture.openFilm();
    // The turn keeps running while the first writer follows it.
    fixture.post("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1000}});
    auto *first = new ProjectSettingWriter(*fixture.model);
    auto writing = first->write(QStringLiteral("image_provider"), JSONValue("pixel-forge"), QStringLiteral("film-1"));
    ASSERT_TRUE(waitUntil([&] { return fixture.calls("storychat_turn_status") >= 2; }));

    // The program quits: the writer goes away with its runner; the request's receipt, with its turn, stays.
    delete first;
    run(std::move(writing));
    const QStringList receipts = fixture.receiptKeys();
    ASSERT_EQ(receipts.size(), 1);
    const auto stored = ActionReceipt::decoded(fixture.environment.defaults->data(receipts.first()));
    ASSERT_TRUE(stored && stored->turn);
    EXPECT_EQ(fixture.standInSettings()[QStringLiteral("image_provider")], QStringLiteral("north_star_pro"));

    // After the restart the same change is asked for again; meanwhile the service has finished the turn.
    fixture.post("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
    ProjectSettingWriter second(*fixture.model);
    run(second.write(QStringLiteral("image_provider"), JSONValue("pixel-forge"), QStringLiteral("film-1")));
    EXPECT_EQ(second.error(), std::nullopt);
    EXPECT_EQ(fixture.calls("storychat_production_action"), 1);
    EXPECT_EQ(fixture.settingWrites(), 1);
    const auto runs = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__storychat-actions")))
                          .object()[QStringLiteral("runs")].toObject();
    EXPECT_EQ(runs.keys(), QStringList{stored->id});
    EXPECT_EQ(fixture.standInSettings()[QStringLiteral("image_provider")], QStringLiteral("pixel-forge"));
    EXPECT_EQ(fixture.production->projectImageProvider(), QStringLiteral("pixel-forge"));
    EXPECT_TRUE(fixture.receiptKeys().isEmpty());
}

TEST(ProjectSettingWriterService, FaultsShowTheirTextAndTheOpenFilmStillRefreshes)
{
    WriterServiceFixture fixture;
    fixture.post("/__workspace", {{QStringLiteral("threadIDForm"), QStringLiteral("number")},
                                     {QStringLiteral("failures"),
                                         QJsonObject{{QStringLiteral("storychat_ensure_thread"),
                                             QJsonObject{{QStringLiteral("times"), 1},
                                                 {QStringLiteral("detail"), QStringLiteral("Threads are busy.")}}}}}});
    fixture.openFilm();
    ProjectSettingWriter writer(*fixture.model);

    // The thread cannot be had the first time.
    int filmLoads = fixture.filmLoads;
    run(writer.write(QStringLiteral("image_provider"), JSONValue("pixel-forge"), QStringLiteral("film-1")));
    ASSERT_TRUE(writer.error());
    EXPECT_TRUE(writer.error()->contains(QStringLiteral("Threads are busy."))) << writer.error()->toStdString();
    EXPECT_EQ(fixture.calls("storychat_production_action"), 0);
    EXPECT_EQ(fixture.filmLoads, filmLoads + 1);
    EXPECT_EQ(writer.busyKey(), std::nullopt);

    // The action fails on the service: its text is shown and the setting stays as it was.
    fixture.post("/__storychat-actions", {{QStringLiteral("finalStatus"), QStringLiteral("failed")},
                                             {QStringLiteral("finalError"), QStringLiteral("No such engine.")}});
    filmLoads = fixture.filmLoads;
    run(writer.write(QStringLiteral("image_provider"), JSONValue("pixel-forge"), QStringLiteral("film-1")));
    EXPECT_EQ(writer.error(), QStringLiteral("No such engine."));
    EXPECT_EQ(fixture.standInSettings()[QStringLiteral("image_provider")], QStringLiteral("north_star_pro"));
    EXPECT_EQ(fixture.filmLoads, filmLoads + 1);
    EXPECT_EQ(writer.busyKey(), std::nullopt);

    // The action ran on the film's thread, which the service numbered: its receipt is keyed by the number's text.
    const auto runs = QJsonDocument::fromJson(fixture.service.controlRequest("GET", QStringLiteral("/__storychat-actions")))
                          .object()[QStringLiteral("runs")].toObject();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.begin()->toObject()[QStringLiteral("thread")], QStringLiteral("1"));
    EXPECT_EQ(fixture.receiptKeys(),
        QStringList{SceneFreeAction::receiptKey(QStringLiteral("update_project_settings"), QStringLiteral("1"),
            fixture.hub->accountScope().value_or(QString()), QStringLiteral("film.image_provider"))});
}
