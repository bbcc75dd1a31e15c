// A scene's narration row of the seeded film in the program on the stand-in, made as the catalogue makes it: the
// take's bar dragged with the mouse moves the take on the stand-in, and the film read again brings the new offset
// back; "Play" raises the preview over the main window.
#include "tests/app/service/ProgramOnStandIn.h"

#include "Tessary/app/AppController.h"
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/narration/FilmNarrations.h"
#include "Tessary/narration/NarrationLane.h"
#include "Tessary/narration/NarrationPreviewSheet.h"
#include "Tessary/narration/NarrationState.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatLists.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/ui/WindowMetrics.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

constexpr char kSeedFilm[] = "6789a1c0f1e2d3c4b5a69788";

// Finds the scene by its position, not by its place in the list, and gives nullopt when no scene
// has position 0. The result is a copy, so it outlives closing or reloading the film but doesn't
// follow later changes.
std::optional<StoryboardScene> firstScene(const StoryboardProjects &projects)
{
    for (const StoryboardScene &scene : projects.storyboardScenes()) {
        if (scene.position == 0)
            return scene;
    }
    return std::nullopt;
}

} // namespace

TEST(NarrationLaneProgramService, ADraggedTakeMovesOnTheStandInAndComesBackWithTheFilm)
{
    StartedProgramOnStandIn stand;
    ASSERT_NO_FATAL_FAILURE(stand.start());
    AppModel &model = stand.model();
    const QString media = stand.qa.httpsBase().toString() + QStringLiteral("/media/seed/");
    // The first scene (5 s, shot) with a 2 s take at its start.
    QJsonObject take;
    take.insert(QStringLiteral("narration_url"), QString(media + QStringLiteral("song-2.mp3")));
    take.insert(QStringLiteral("narration_status"), QStringLiteral("ready"));
    take.insert(QStringLiteral("narration_duration"), 2);
    // With a video address the scene counts as shot, so the preview plays the scene under the
    // voice instead of the take alone.
    take.insert(QStringLiteral("video_url"), QString(media + QStringLiteral("scene-4.mp4")));
    // Steered before the film is loaded, so the first read already brings the take. No offset is
    // given, so the take starts at 0; the key "0" is the scene's index.
    stand.qa.controlRequest("POST", QStringLiteral("/__storyboard"),
        QJsonDocument(QJsonObject{{QStringLiteral("filmNarration"),
                          QJsonObject{{QString::fromLatin1(kSeedFilm),
                              QJsonObject{{QStringLiteral("narration_mode"), QStringLiteral("tts")},
                                  {QStringLiteral("scenes"), QJsonObject{{QStringLiteral("0"), take}}}}}}}})
            .toJson(QJsonDocument::Compact));

    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);
    run(projects->loadStoryboardProjects());
    model.openStoryboard().setSelectedStoryboardID(QString::fromLatin1(kSeedFilm));
    run(projects->loadStoryboard(QString::fromLatin1(kSeedFilm), std::nullopt, false));
    const std::optional<StoryboardScene> scene = firstScene(*projects);
    ASSERT_TRUE(scene && scene->narration.url) << "the seeded take is read with the scene";
    // The drag below counts on this length: with another duration the same pixels would mean other
    // seconds.
    ASSERT_EQ(scene->duration, 5);
    const auto &films = StoryChatLists::of(model)->storyChatFilms();
    const auto film = std::find_if(films.begin(), films.end(),
        [](const StoryChatConversation &each) { return each.project.id == QLatin1String(kSeedFilm); });
    ASSERT_NE(film, films.end());
    // The card is given the address of the local scene. Scene and card are declared before the
    // window, so they are destroyed after it and the lane inside it.
    FilmCardContext card{*film, std::nullopt, nullptr, &*scene};
    WindowMetrics metrics;
    ViewContext context{&model, stand.program->controller().actions(), metrics, film->id, nullptr, &card};
    QWidget window;
    auto *lane = qobject_cast<NarrationLane *>(makeView(ViewKind::filmCard, QStringLiteral("narrationLane"), context, &window));
    ASSERT_NE(lane, nullptr);
    lane->resize(424, 160);
    window.resize(424, 160);
    window.show();
    // The mouse events need a window that is really shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Fixes the scale for the drag: 400 px for 5 s is 80 px a second, so the 2 s take covers x 0
    // to 160 and its middle is at x 80.
    ASSERT_EQ(lane->track()->width(), 400);
    // At offset 0 the label gives the length alone; after the drag the offset is added to it.
    EXPECT_EQ(lane->statusLabel()->text(), QStringLiteral("2.0s"));

    // The take's middle (x 80) carried to x 240: the take then starts at 2 s.
    QTest::mousePress(lane->track(), Qt::LeftButton, {}, QPoint(80, 7));
    // The pointer travels 160 px in two steps, which at 80 px a second is 2 s. The take then runs
    // from 2 s to 4 s, still inside the 5 s scene, so its end doesn't limit the drag.
    QTest::mouseMove(lane->track(), QPoint(160, 7));
    QTest::mouseMove(lane->track(), QPoint(240, 7));
    QTest::mouseRelease(lane->track(), Qt::LeftButton, {}, QPoint(240, 7));
    // Both must hold: the drag's temporary offset is gone and the scene itself carries 2.0. Either
    // one alone could be seen while the move is still being stored.
    ASSERT_TRUE(waitUntil([&] { return !lane->dragOffset() && lane->scene().narration.offset == 2.0; },
        std::chrono::seconds(30)))
        << lane->statusLabel()->text().toStdString() << " drag " << lane->dragOffset().value_or(-1) << " stored "
        << lane->scene().narration.offset << " "
        << FilmNarrations::of(model)->state(QString::fromLatin1(kSeedFilm)).error().value_or(QString()).toStdString();
    EXPECT_EQ(lane->statusLabel()->text(), QString::fromUtf8("2.0s · +2.0s"));

    // Read afresh, the film holds the new offset.
    projects->closeStoryboard();
    model.openStoryboard().setSelectedStoryboardID(QString::fromLatin1(kSeedFilm));
    run(projects->loadStoryboard(QString::fromLatin1(kSeedFilm), std::nullopt, false));
    // A new copy is needed, as the one taken before the drag still has the old offset.
    const std::optional<StoryboardScene> reread = firstScene(*projects);
    ASSERT_TRUE(reread);
    EXPECT_DOUBLE_EQ(reread->narration.offset, 2.0);

    // "Play" raises the preview of this scene over the main window.
    ASSERT_TRUE(lane->previewButton()->isVisible());
    lane->previewButton()->click();
    RootView &root = stand.window().root();
    NarrationPreviewSheet *preview = nullptr;
    // The preview sits among the main window's sheets, not in the small test window, so the root's
    // bindings are searched; those without a sheet or with another view are skipped.
    ASSERT_TRUE(waitUntil([&] {
        for (SheetBinding *binding : root.sheets()) {
            if (auto *view = binding->sheet() ? qobject_cast<NarrationPreviewSheet *>(binding->sheet()->view()) : nullptr)
                preview = view;
        }
        return preview != nullptr && preview->isVisible();
    }, std::chrono::seconds(10)));
    EXPECT_TRUE(preview->started());
    // The seed sets no sound levels, so the two percentages don't come from this test; "in at
    // 2.0s" is the offset the drag produced.
    EXPECT_EQ(preview->caption()->text(), QString::fromUtf8("Voice 100% · scene 32% under it · in at 2.0s"));
    preview->closeButton()->click();
    // Closing has to clear the shared preview state too, not just hide the sheet.
    ASSERT_TRUE(waitUntil([&] { return !FilmNarrations::of(model)->preview().has_value(); }));
}
