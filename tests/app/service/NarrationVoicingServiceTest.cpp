// Voicing a film's waiting scenes through the model of the program put together as main() puts it together, signed
// in to the stand-in: under the person's rule for narration voicing the scenes are priced and voiced at once, each
// charged once; without a rule the voicing waits for the person and nothing is charged. Then through the narration
// card and a scene's row as the catalogue makes them: a line voiced, its take played, the track made or failing.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationPanel.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/narration/NarrationVoiceBatch.h"
#include "Tessary/narration/NarrationVoicingViews.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowMetrics.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace tessary;
using namespace tessary::test;

namespace {

// A film of two scenes with narrator lines and no take yet.
void seedWaitingFilm(ProgramOnStandIn &stand)
{
    const auto scene = [](const char *uid, int pos) {
        return QJsonObject{{QStringLiteral("uid"), QString::fromLatin1(uid)}, {QStringLiteral("pos"), pos},
            {QStringLiteral("narration_text"), QStringLiteral("The harbour wakes.")}};
    };
    stand.steer("/__storyboard",
        {{QStringLiteral("films"),
            QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("f1")},
                {QStringLiteral("narration"), QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")}}},
                {QStringLiteral("scenes"), QJsonArray{scene("a", 0), scene("b", 1)}}}}}});
}

std::vector<StoryboardScene> waitingScenes()
{
    std::vector<StoryboardScene> scenes(2);
    scenes[0].uid = scenes[0].id = QStringLiteral("a");
    scenes[0].position = 0;
    scenes[1].uid = scenes[1].id = QStringLiteral("b");
    scenes[1].position = 1;
    return scenes;
}

} // namespace

TEST(NarrationVoicingService, WaitingScenesAreVoicedAtOnceUnderTheRuleAndChargedOnceEach)
{
    ProgramOnStandIn stand;
    seedWaitingFilm(stand);
    AppModel &model = *stand.program->model();
    Credits *credits = Credits::of(model);
    ASSERT_NE(credits, nullptr);
    credits->followAccountScope();
    credits->spendRules().setLimit(100, SpendKind::narrationVoice);
    const std::optional<double> before = run(credits->refreshBalance());
    ASSERT_TRUE(before.has_value());

    NarrationState &state = FilmNarrations::of(model)->state(QStringLiteral("f1"));
    run(state.reload(QStringLiteral("f1")));
    EXPECT_EQ(run(state.startVoicing(waitingScenes())), NarrationState::Voicing::started);
    EXPECT_EQ(state.voiceBatch().done(), 2);
    EXPECT_EQ(state.voiceBatch().failure(), std::nullopt);
    ASSERT_TRUE(credits->spendNotice().has_value());
    // The balance the top bar shows follows the two charges without waiting for a later read.
    EXPECT_TRUE(waitUntil([&] { return credits->storyChatBalance() == *before - 24; }, std::chrono::seconds(20)))
        << credits->storyChatBalance().value_or(-1);

    const QJsonObject paid = stand.shown("/__paid-actions");
    const QJsonObject ledger = paid[QStringLiteral("ledger")].toObject();
    ASSERT_EQ(ledger.size(), 2);
    for (const QJsonValue &charge : ledger)
        EXPECT_EQ(charge[QStringLiteral("credits")], QJsonValue(12));
    const QJsonArray requests = paid[QStringLiteral("voiceRequests")].toArray();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0][QStringLiteral("scene_index")], QJsonValue(0));
    EXPECT_EQ(requests[1][QStringLiteral("scene_index")], QJsonValue(1));
    EXPECT_EQ(paid[QStringLiteral("voiceQuotes")].toArray().size(), 2);
    const QJsonArray scenes
        = stand.shown("/__storyboard")[QStringLiteral("films")][0][QStringLiteral("scenes")].toArray();
    ASSERT_EQ(scenes.size(), 2);
    EXPECT_EQ(scenes[0][QStringLiteral("narration_status")], QJsonValue(QStringLiteral("ready")));
    EXPECT_EQ(scenes[1][QStringLiteral("narration_status")], QJsonValue(QStringLiteral("ready")));
}

TEST(NarrationVoicingService, WithoutARuleTheVoicingWaitsAndNothingIsCharged)
{
    ProgramOnStandIn stand;
    seedWaitingFilm(stand);
    AppModel &model = *stand.program->model();
    ASSERT_TRUE(run(Credits::of(model)->refreshBalance()).has_value());
    NarrationState &state = FilmNarrations::of(model)->state(QStringLiteral("f1"));
    run(state.reload(QStringLiteral("f1")));
    EXPECT_EQ(run(state.startVoicing(waitingScenes())), NarrationState::Voicing::asking);
    EXPECT_EQ(state.voiceBatch().total(), 24);

    const QJsonObject paid = stand.shown("/__paid-actions");
    EXPECT_TRUE(paid[QStringLiteral("ledger")].toObject().isEmpty());
    EXPECT_TRUE(paid[QStringLiteral("voiceRequests")].toArray().isEmpty());
}

namespace {

constexpr char kNarratedFilm[] = "6789a1c0f1e2d3c4b5a69788";

void steerNarration(StartedProgramOnStandIn &stand, const QJsonObject &body)
{
    stand.qa.controlRequest("POST", QStringLiteral("/__storyboard"), QJsonDocument(body).toJson(QJsonDocument::Compact));
}

std::optional<StoryboardScene> narratedSceneAt(const StoryboardProjects &projects, qint64 position)
{
    for (const StoryboardScene &scene : projects.storyboardScenes()) {
        if (scene.position == position)
            return scene;
    }
    return std::nullopt;
}

NarrationPreviewSheet *shownTakePreview(RootView &root)
{
    for (SheetBinding *binding : root.sheets()) {
        if (auto *view = binding->sheet() ? qobject_cast<NarrationPreviewSheet *>(binding->sheet()->view()) : nullptr)
            return view->isVisible() ? view : nullptr;
    }
    return nullptr;
}

} // namespace

// The seeded film's first scene, whose narrator line waits and which is not shot yet, through the narration card and
// the scene's row as the catalogue makes them: "Voice 1 waiting" voices the line under the person's rule, the row's
// "Play" plays the take alone over the main window, and "Make the narration track" shows the stitching, then a track
// that fails its error beside the button, and a track made again the track to save.
TEST(NarrationVoicingService, ALineIsVoicedItsTakePlaysAndTheTrackIsMadeOrFails)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppModel &model = stand.model();
    const QString film = QString::fromLatin1(kNarratedFilm);
    steerNarration(stand, {{QStringLiteral("filmNarration"),
        QJsonObject{{film, QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")}}}}}});
    Credits *credits = Credits::of(model);
    ASSERT_NE(credits, nullptr);
    credits->spendRules().setLimit(100, SpendKind::narrationVoice);

    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);
    run(projects->loadStoryboardProjects());
    model.openStoryboard().setSelectedStoryboardID(film);
    run(projects->loadStoryboard(film, std::nullopt, false));
    std::optional<StoryboardScene> first = narratedSceneAt(*projects, 0);
    ASSERT_TRUE(first);
    ASSERT_FALSE(first->videoURL.has_value()) << "the first scene is not shot yet";
    ASSERT_FALSE(first->narration.url.has_value());
    const auto &films = StoryChatLists::of(model)->storyChatFilms();
    const auto listed = std::find_if(films.begin(), films.end(),
        [&](const StoryChatConversation &each) { return each.project.id == film; });
    ASSERT_NE(listed, films.end());

    // The narration card: the waiting line is voiced at once under the rule, charged once.
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    WindowMetrics metrics;
    FilmCardContext card{*listed, std::nullopt, nullptr};
    ViewContext cardContext{&model, stand.program->controller().actions(), metrics, listed->id, nullptr, &card};
    auto *panel = qobject_cast<NarrationPanel *>(makeView(ViewKind::filmCard, QStringLiteral("narration"), cardContext, &window));
    ASSERT_NE(panel, nullptr);
    column->addWidget(panel);
    window.resize(760, 620);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TessaryButton *waiting = panel->voiceButtons()->waitingButton();
    ASSERT_TRUE(waitUntil([&] { return waiting->isVisible() && waiting->isEnabled(); }, std::chrono::seconds(20)))
        << panel->countLabel()->text().toStdString();
    EXPECT_EQ(waiting->text(), QStringLiteral("Voice 1 waiting"));
    waiting->click();
    ASSERT_TRUE(waitUntil([&] {
        first = narratedSceneAt(*projects, 0);
        return first && first->narration.url.has_value();
    }, std::chrono::seconds(30))) << panel->errorLabel()->text().toStdString();
    const QJsonObject ledger =
        QJsonDocument::fromJson(stand.qa.controlRequest("GET", QStringLiteral("/__paid-actions"))).object()
            .value(QStringLiteral("ledger")).toObject();
    EXPECT_EQ(ledger.size(), 1);

    // The scene's row offers "Play" beside "Re-voice"; without a shot the take plays alone over the main window.
    FilmCardContext sceneCard{*listed, std::nullopt, nullptr, &*first};
    ViewContext laneContext{&model, stand.program->controller().actions(), metrics, listed->id, nullptr, &sceneCard};
    auto *lane = qobject_cast<NarrationLane *>(makeView(ViewKind::filmCard, QStringLiteral("narrationLane"), laneContext, &window));
    ASSERT_NE(lane, nullptr);
    column->addWidget(lane);
    ASSERT_TRUE(waitUntil([&] { return lane->previewButton()->isVisible(); }));
    EXPECT_EQ(lane->previewButton()->text(), QStringLiteral("Play"));
    ASSERT_TRUE(waitUntil([&] { return lane->voiceButton() && lane->voiceButton()->isVisible(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(lane->voiceButton()->button()->text().startsWith(QStringLiteral("Re-voice")));
    lane->previewButton()->click();
    RootView &root = stand.window().root();
    NarrationPreviewSheet *preview = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (preview = shownTakePreview(root)) != nullptr; }, std::chrono::seconds(10)));
    EXPECT_TRUE(preview->started());
    EXPECT_FALSE(preview->message()->isVisible()) << preview->message()->text().toStdString();
    EXPECT_EQ(preview->caption()->text(), QString::fromUtf8("Voice 100% · no shot yet: the take plays alone"));
    preview->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !FilmNarrations::of(model)->preview().has_value(); }));

    // The track. A first attempt fails: its error beside the button, which is offered again.
    const auto cardState = [&] {
        const FilmNarration &narration = FilmNarrations::of(model)->state(film).film();
        return QStringLiteral("%1 | make %2 save %3 stitching %4 | track %5 building %6 | %7")
            .arg(panel->countLabel()->text())
            .arg(panel->makeTrackButton()->isVisible())
            .arg(panel->saveTrackButton()->isVisible())
            .arg(panel->stitchingRow()->isVisible())
            .arg(narration.trackURL.value_or(QUrl()).toString())
            .arg(narration.trackBuilding)
            .arg(panel->trackMessageLabel()->text())
            .toStdString();
    };
    steerNarration(stand, {{QStringLiteral("narrationTrack"),
        QJsonObject{{QStringLiteral("error"), QStringLiteral("Two takes overlap.")}}}});
    ASSERT_TRUE(waitUntil([&] { return panel->makeTrackButton()->isVisible(); }, std::chrono::seconds(10))) << cardState();
    panel->makeTrackButton()->click();
    EXPECT_TRUE(panel->stitchingRow()->isVisible()) << "the call under way";
    EXPECT_FALSE(panel->makeTrackButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] {
        return panel->trackMessageLabel()->isVisible() && panel->makeTrackButton()->isVisible()
            && panel->trackMessageLabel()->text() == QStringLiteral("Two takes overlap.");
    }, std::chrono::seconds(30))) << cardState();
    EXPECT_FALSE(panel->saveTrackButton()->isVisible());

    // Made again: stitched while the stand-in works on it, then named and offered for saving.
    steerNarration(stand, {{QStringLiteral("narrationTrack"), QJsonObject{{QStringLiteral("reads"), 2}}}});
    panel->makeTrackButton()->click();
    EXPECT_TRUE(panel->stitchingRow()->isVisible());
    EXPECT_FALSE(panel->trackMessageLabel()->isVisible()) << "the last failure goes with the new attempt";
    ASSERT_TRUE(waitUntil([&] { return panel->saveTrackButton()->isVisible(); }, std::chrono::seconds(30)))
        << cardState() << " | " << panel->errorLabel()->text().toStdString();
    EXPECT_FALSE(panel->stitchingRow()->isVisible());
    EXPECT_FALSE(panel->makeTrackButton()->isVisible());
    EXPECT_EQ(panel->trackMessageLabel()->text(), QStringLiteral("The narration track is ready."));
}
