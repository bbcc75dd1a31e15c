// The "Edit the cut" card of the stand-in's Studio film in the program put together as main() puts it together: its
// place in the catalogue, the clips downloaded, the project handed over and the window's root on the Studio face.

#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/app/ViewCatalog.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditStudioHandOff.h"
#include "Tessary/editlab/film/EditStudioFilmBridge.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/StoryChatValues.h"
#include "Tessary/ui/WindowMetrics.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

TEST(EditTheCutProgramService, TheCardOfAFilmDownloadsItsClipsOnceAndMovesTheRootToTheStudioWithTheProject)
{
    ProgramOnStandIn stand;
    stand.steer("/__studio-film", QJsonObject());
    AppModel &model = *stand.program->model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    run(projects->loadStoryboardProjects());
    ASSERT_EQ(projects->storyboardProjects().size(), 1u);
    StoryChatConversation film;
    film.id = QStringLiteral("th-studio");
    film.project = projects->storyboardProjects().front();
    // The production view holds the open film with its scenes.
    run(projects->selectStoryboard(film.project));
    const std::vector<StoryboardScene> scenes = projects->storyboardScenes();
    ASSERT_EQ(scenes.size(), 5u);
    const auto mediaRequests = [&] {
        qsizetype count = 0;
        for (const char *name : {"/media/clip.mp4", "/media/video-only.mp4", "/media/black-start.mp4"})
            count += stand.service.log(0, QString::fromLatin1(name)).size();
        return count;
    };

    RootView &root = stand.program->window().root();
    ASSERT_EQ(root.face(), RootView::Face::main);
    const RootActions actions;
    WindowMetrics metrics;
    FilmCardContext context{film, std::nullopt, &scenes};
    ViewContext place{&model, actions, metrics, film.id, nullptr, &context};
    const auto useCard = [&] {
        std::unique_ptr<QWidget> made(makeView(ViewKind::filmCard, QStringLiteral("editTheCut"), place, nullptr));
        auto *card = qobject_cast<editstudio::EditTheCutCard *>(made.get());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->shotClipCount(), 3);
        auto *main = card->findChild<QPushButton *>(QStringLiteral("editTheCut.main"));
        ASSERT_TRUE(main->isEnabled());
        main->click();
        editstudio::EditTheCutRun *run = card->run();
        ASSERT_TRUE(run->isOpening());
        ASSERT_TRUE(waitUntil([&] { return !run->isOpening(); }));
        EXPECT_EQ(run->state(), editstudio::EditTheCutRun::State::idle) << run->status().toStdString();
    };

    useCard();
    EXPECT_EQ(mediaRequests(), 3);
    ASSERT_EQ(root.face(), RootView::Face::studio);
    auto *entry = stand.program->window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->document(), nullptr);
    EXPECT_EQ(entry->document()->recipe().segments.size(), 3);
    EXPECT_EQ(entry->document()->filmTitle(), film.project.title);
    EXPECT_TRUE(entry->document()->isLinkedToFilm());
    EXPECT_FALSE(editlab::EditStudioHandOff::of(model)->isPending());
    // The preview of what the Studio shows is built before the test moves on (no build is left running).
    const auto previewBuilt = [](const editlab::EditLabDocument &document) {
        return waitUntil([&] { return document.hasPreviewTimeline() && document.previewStatus().isEmpty(); });
    };
    EXPECT_TRUE(previewBuilt(*entry->document()));

    // Back on the film, the card again: nothing is downloaded, and the Studio's document is replaced by the
    // reopened project.
    root.navigator().setStudioOpen(false);
    useCard();
    EXPECT_EQ(mediaRequests(), 3);
    ASSERT_EQ(root.face(), RootView::Face::studio);
    entry = stand.program->window().findChild<editstudio::EditLabView *>();
    ASSERT_NE(entry->document(), nullptr);
    EXPECT_EQ(entry->document()->recipe().segments.size(), 3);
    EXPECT_TRUE(previewBuilt(*entry->document()));
}
