// The production steps' shared pieces offscreen: the unsupported-project state with and without a page to open (a
// page of another scheme is never opened), the production view showing it and its way back, the finished film's
// block of the steps' form and its opening as a fresh asset in the shell's viewer (or the view's own sheet without
// one), the stand-alone editor showing a finished film only in its final video panel, the dashed tile's fixed frame
// and the step heading's lines.
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/ui/production/FilmInspector.h"
#include "Tessary/storyboard/ui/production/ProductionPieces.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/UnsupportedProjectView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/providerbar/StoryboardProviderBar.h"
#include "Tessary/storyboard/ui/sheets/StoryboardNarratorSheet.h"
#include "Tessary/storyboard/ui/workspace/StoryboardBatchButton.h"
#include "Tessary/storyboard/ui/workspace/FinalVideoPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardCastPanel.h"
#include "Tessary/storyboard/ui/workspace/StoryboardFilmstrip.h"
#include "Tessary/storyboard/ui/workspace/StoryboardStatPills.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QScrollArea>

#include <QLabel>

using namespace tessary;
using namespace tessary::test;

namespace {

// The event loop's next turns: the queued closes and the views taken away end there.
void settleTurns()
{
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
}

StoryboardProject projectNamed(const char *id, const char *title, const char *mode = "video")
{
    StoryboardProject project;
    project.id = QString::fromLatin1(id);
    project.title = QString::fromLatin1(title);
    project.outputMode = QString::fromLatin1(mode);
    return project;
}

// Declared first in a test, so that it goes last: the cancelled work of the views gone ends on the event loop's
// next turns.
struct SettleAfter {
    ~SettleAfter() { settleTurns(); }
};

} // namespace

TEST(UnsupportedProjectState, OffersThePageOnlyWhenItMayBeOpened)
{
    struct Case {
        const char *what;
        std::optional<QUrl> url;
        bool offered;
    };
    const Case cases[] = {
        {"https", QUrl(QStringLiteral("https://vemaris.com/create/clipboard/p1")), true},
        {"http", QUrl(QStringLiteral("http://vemaris.com/create/clipboard/p1")), true},
        {"another scheme", QUrl(QStringLiteral("javascript:x")), false},
        {"a local file", QUrl(QStringLiteral("file:///etc/passwd")), false},
        {"no page", std::nullopt, false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        int backs = 0;
        std::vector<QUrl> opened;
        UnsupportedProjectView view(nullptr, QStringLiteral("music_clip"), testCase.url,
            {[&] { ++backs; }, [&](const QUrl &url) {
                 opened.push_back(url);
                 return true;
             }});
        view.show();
        EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Continue this Music Clip on the web"));
        EXPECT_EQ(view.backButton()->text(), QStringLiteral("Back to projects"));
        EXPECT_TRUE(view.noteLabel()->text().startsWith(QStringLiteral("This project is safe.")));
        ASSERT_EQ(view.openButton() != nullptr, testCase.offered);
        if (view.openButton()) {
            EXPECT_EQ(view.openButton()->text(), QStringLiteral("Open in Vemaris"));
            view.openButton()->click();
        } else {
            EXPECT_FALSE(view.openWebProject());
        }
        EXPECT_EQ(opened, testCase.offered ? std::vector<QUrl>{*testCase.url} : std::vector<QUrl>{});

        // "Back to projects" runs once the click is over.
        view.backButton()->click();
        EXPECT_EQ(backs, 0);
        settleTurns();
        EXPECT_EQ(backs, 1);
    }
}

TEST(UnsupportedProjectState, TheProductionViewShowsItAndBackToProjectsClosesTheStoryboard)
{
    SettleAfter settle;
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    const StoryboardProject project = projectNamed("p1", "Harbour Song", "music_clip");
    fixture.model->openStoryboard().setSelectedStoryboardID(project.id);
    QWidget window;
    window.resize(1000, 700);
    auto *view = new StoryboardProductionView(fixture.model.get(), project, {}, &window);
    window.show();
    EXPECT_EQ(view->unsupportedView(), nullptr);

    fixture.projects->setStoryboardState(StoryboardWorkspaceState::unsupportedMode(QStringLiteral("music_clip")));
    UnsupportedProjectView *unsupported = view->unsupportedView();
    ASSERT_NE(unsupported, nullptr);
    EXPECT_TRUE(unsupported->isVisible());
    EXPECT_FALSE(view->stagePlaceholder()->isVisible());
    EXPECT_FALSE(view->webScroll()->isVisible());
    EXPECT_FALSE(view->providerBar()->isVisible());
    EXPECT_EQ(unsupported->titleLabel()->text(), QStringLiteral("Continue this Music Clip on the web"));
    // The service's own site has the project's page.
    ASSERT_TRUE(fixture.projects->webProjectURL(project).has_value());
    EXPECT_EQ(unsupported->webProjectURL(), fixture.projects->webProjectURL(project));
    EXPECT_NE(unsupported->openButton(), nullptr);

    // Another mode: the state made again with its title.
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::unsupportedMode(QStringLiteral("group")));
    ASSERT_NE(view->unsupportedView(), nullptr);
    EXPECT_EQ(view->unsupportedView()->titleLabel()->text(), QStringLiteral("This project uses a legacy scene layout"));

    // Back to projects: the storyboard closes, the state goes.
    view->unsupportedView()->backButton()->click();
    settleTurns();
    EXPECT_EQ(fixture.projects->selectedStoryboardID(), std::nullopt);
    EXPECT_EQ(view->unsupportedView(), nullptr);
    EXPECT_FALSE(view->webScroll()->isVisible());
    settleTurns();
}

TEST(FinalFilmBlock, OpensTheFinishedFilmAsAFreshAssetInTheShellsViewer)
{
    SettleAfter settle;
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    const StoryboardProject project = projectNamed("p1", "Rainy Street");
    fixture.model->openStoryboard().setSelectedStoryboardID(project.id);
    std::vector<GeneratedAsset> opened;
    // The block stands in the film inspector of the steps' form (here beside the script step, whose inspector shows
    // the film); the stand-alone editor shows the film in its final video panel.
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("script");
    options.openAsset = [&](const GeneratedAsset &asset) { opened.push_back(asset); };
    QWidget window;
    window.resize(1400, 800);
    auto *view = new StoryboardProductionView(fixture.model.get(), project, options, &window);
    window.show();
    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("script"); });
    EXPECT_TRUE(view->finalFilmBlock() == nullptr || !view->finalFilmBlock()->isVisible());

    // The first film scene's frame is the poster: the scene left out of the film is not.
    StoryboardScene out;
    out.id = out.uid = QStringLiteral("s0");
    out.cardFields.emplace(QStringLiteral("in_film"), JSONValue(false));
    out.imageURL = QUrl(QStringLiteral("https://cdn.example.com/out.png"));
    StoryboardScene first;
    first.id = first.uid = QStringLiteral("s1");
    first.imageURL = QUrl(QStringLiteral("https://cdn.example.com/first.png"));
    fixture.projects->setStoryboardScenes({out, first});
    StoryboardProjectSnapshot snapshot;
    snapshot.finalVideoURL = QUrl(QStringLiteral("https://cdn.example.com/final.mp4"));
    fixture.projects->setStoryboardSnapshot(snapshot);
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::ready());
    ASSERT_NE(view->finalFilmBlock(), nullptr);
    ASSERT_TRUE(view->finalFilmBlock()->isVisible());
    EXPECT_TRUE(view->filmInspector()->isAncestorOf(view->finalFilmBlock()));
    EXPECT_EQ(view->finalFilmBlock()->openButton()->text(), QStringLiteral("Open film"));

    view->finalFilmBlock()->openButton()->click();
    view->finalFilmBlock()->openButton()->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].id, opened[1].id);
    for (const GeneratedAsset &asset : opened) {
        EXPECT_EQ(asset.kind, MediaKind::video);
        EXPECT_EQ(asset.title, QStringLiteral("Rainy Street"));
        EXPECT_EQ(asset.sourceURL, snapshot.finalVideoURL);
        EXPECT_EQ(asset.thumbnailURL, first.imageURL);
    }
    // The view's own asset sheet stays closed: the shell shows the film.
    EXPECT_FALSE(view->state().sheets().presentedAsset);

    // Another storyboard open, or none assembled: no block.
    snapshot.finalVideoURL.reset();
    fixture.projects->setStoryboardSnapshot(snapshot);
    EXPECT_FALSE(view->finalFilmBlock()->isVisible());
    settleTurns();
}

TEST(FinalFilmBlock, TheStandAloneEditorShowsAFinishedFilmOnceInItsFinalVideoPanel)
{
    SettleAfter settle;
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral(R"({"films": [{"storyboard_id": "p1", "title": "Rainy Street"}]})"));
    };
    const StoryboardProject project = projectNamed("p1", "Rainy Street");
    fixture.model->openStoryboard().setSelectedStoryboardID(project.id);
    fixture.projects->loadStoryboardProjects();
    ASSERT_TRUE(waitUntil([&] { return fixture.projects->selectedStoryboardProject() != nullptr; }));
    QWidget window;
    window.resize(1000, 700);
    auto *view = new StoryboardProductionView(fixture.model.get(), project, {}, &window);
    window.show();
    ASSERT_NE(view->webLayout(), nullptr);
    EXPECT_EQ(view->finalFilmBlock(), nullptr);

    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("s1");
    fixture.projects->setStoryboardScenes({scene});
    StoryboardProjectSnapshot snapshot;
    snapshot.finalVideoURL = QUrl(QStringLiteral("https://cdn.example.com/final.mp4"));
    fixture.projects->setStoryboardSnapshot(snapshot);
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::ready());
    settleTurns();
    ASSERT_TRUE(view->webScroll()->isVisible());
    FinalVideoPanel *panel = view->webLayout()->finalVideo();
    ASSERT_NE(panel->filmCard(), nullptr);
    EXPECT_TRUE(panel->filmCard()->isVisible());
    // The same film is not offered a second time under the editor.
    EXPECT_TRUE(view->findChildren<FinalFilmBlock *>().isEmpty());
    settleTurns();
}

TEST(WebStyleEditor, DrawsItsPanelsAndTextsInTheAppearanceInEffect)
{
    SettleAfter settle;
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    const StoryboardProject project = projectNamed("p1", "Rainy Street");
    fixture.model->openStoryboard().setSelectedStoryboardID(project.id);
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    mara.name = QStringLiteral("Mara");
    fixture.projects->setStoryboardCharacters({mara});
    StoryboardScene scene;
    scene.id = scene.uid = QStringLiteral("s1");
    fixture.projects->setStoryboardScenes({scene});
    fixture.projects->setStoryboardSnapshot(StoryboardProjectSnapshot{});
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::ready());
    QWidget window;
    window.resize(1100, 800);
    auto *view = new StoryboardProductionView(fixture.model.get(), project, {}, &window);
    window.show();
    settleTurns();
    WebStyleLayout *web = view->webLayout();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(web->castPanel()->isVisible());

    // A point of each panel's ground beside its content, and the cast card's name.
    const auto ground = [](QWidget *panel) {
        return panel->grab().toImage().pixelColor(panel->width() / 2, 3);
    };
    const auto nameColour = [web] {
        const QLabel *name = web->castPanel()->findChild<QLabel *>(QStringLiteral("name"));
        return name ? name->palette().color(QPalette::WindowText) : QColor();
    };
    const struct {
        ColorScheme scheme;
        bool light;
    } cases[] = {{ColorScheme::light, true}, {ColorScheme::dark, false}, {ColorScheme::light, true}};
    for (const auto &each : cases) {
        SCOPED_TRACE(each.light ? "light" : "dark");
        // A change while the editor is open: it follows without being made again.
        Appearance::instance().setColorScheme(each.scheme);
        settleTurns();
        for (QWidget *panel : {static_cast<QWidget *>(web->toolbar()), static_cast<QWidget *>(web->castPanel())}) {
            SCOPED_TRACE(panel->objectName().toStdString());
            const int lightness = ground(panel).lightness();
            if (each.light)
                EXPECT_GT(lightness, 200);
            else
                EXPECT_LT(lightness, 60);
        }
        EXPECT_EQ(nameColour(), primaryColor(each.scheme));
    }
    Appearance::instance().setColorScheme(ColorScheme::dark);
    settleTurns();
}

TEST(FinalFilmBlock, WithoutTheShellsViewerTheViewsOwnSheetShowsTheFilm)
{
    SettleAfter settle;
    StoryboardFixture fixture;
    const StoryboardProject project = projectNamed("p1", "Rainy Street");
    QWidget window;
    auto *view = new StoryboardProductionView(fixture.model.get(), project, {}, &window);
    window.show();
    view->openFinalFilm(QUrl(QStringLiteral("https://cdn.example.com/final.mp4")));
    ASSERT_TRUE(view->state().sheets().presentedAsset);
    EXPECT_EQ(view->state().sheets().presentedAsset->kind, MediaKind::video);
    EXPECT_EQ(view->state().sheets().presentedAsset->title, QStringLiteral("Rainy Street"));
    EXPECT_NE(view->sheets().sheet(ProductionSheet::asset), nullptr);
    view->state().editSheets([](ProductionState::Sheets &sheets) { sheets.presentedAsset.reset(); });
    settleTurns();
}

TEST(ProductionPieces, TheDashedTileKeepsItsFrameAndTheHeadingItsThreeLines)
{
    DashedTile tile(nullptr, QStringLiteral("photo"), QStringLiteral("Add a reference"),
        QStringLiteral("A place, a prop or a look the scenes keep. Drop a picture here or draw one from a prompt of "
                       "your own, in as many words as you like."));
    tile.show();
    EXPECT_EQ(tile.size(), QSize(DashedTile::kWidth, DashedTile::kHeight));
    EXPECT_EQ(tile.size(), QSize(168, 196));
    EXPECT_EQ(tile.titleLabel()->text(), QStringLiteral("Add a reference"));
    EXPECT_EQ(tile.subtitleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    StepHeading heading(nullptr, QStringLiteral("SCENE DECK"), QStringLiteral("Frames"), QStringLiteral("One per scene"));
    EXPECT_EQ(heading.eyebrowLabel()->text(), QStringLiteral("SCENE DECK"));
    EXPECT_EQ(heading.titleLabel()->text(), QStringLiteral("Frames"));
    EXPECT_EQ(heading.subtitleLabel()->text(), QStringLiteral("One per scene"));
    EXPECT_DOUBLE_EQ(heading.eyebrowLabel()->font().letterSpacing(), 1.25);
}

TEST(UnsupportedProjectState, TheWrappedTitleAndNoteTakeTheirWholeHeight)
{
    UnsupportedProjectView view(nullptr, QStringLiteral("music_clip"), QUrl(QStringLiteral("https://vemaris.com/p")), {});
    view.resize(700, 600);
    view.show();
    QCoreApplication::processEvents();
    for (QLabel *label : {view.titleLabel(), view.noteLabel()}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    EXPECT_LE(view.noteLabel()->width(), 540);
    // The note sits under the title, not over it.
    EXPECT_GE(view.noteLabel()->geometry().top(), view.titleLabel()->geometry().bottom());
}

TEST(WebStyleLayout, ShowsTheFilmsPiecesAndItsControlsOpenTheViewsSheets)
{
    SettleAfter settle;
    StoryboardFixture fixture;
    fixture.connectWorkspace();
    const StoryboardProject project = projectNamed("p1", "Rainy Street", "video_voiceover");
    fixture.model->openStoryboard().setSelectedStoryboardID(project.id);
    QWidget window;
    window.resize(1300, 900);
    auto *view = new StoryboardProductionView(fixture.model.get(), project, {}, &window);
    window.show();
    WebStyleLayout *web = view->webLayout();
    ASSERT_NE(web, nullptr);

    // A framed scene with a narrator line, a still (framed, never animated) and a scene taken out of the film.
    StoryboardScene framed;
    framed.id = framed.uid = QStringLiteral("s1");
    framed.hasImage = true;
    framed.speakers = {QStringLiteral("NARRATOR")};
    StoryboardScene still;
    still.id = still.uid = QStringLiteral("s2");
    still.hasImage = true;
    still.sceneType = QStringLiteral("image_voiceover");
    StoryboardScene out;
    out.id = out.uid = QStringLiteral("s3");
    out.cardFields.emplace(QStringLiteral("in_film"), JSONValue(false));
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    mara.name = QStringLiteral("Mara");
    fixture.projects->setStoryboardCharacters({mara});
    fixture.projects->setStoryboardScenes({framed, still, out});
    fixture.projects->setStoryboardState(StoryboardWorkspaceState::ready());

    // Every scene in the filmstrip; the counters count the film's two.
    EXPECT_EQ(web->filmstrip()->scenes().size(), 3u);
    EXPECT_EQ(web->toolbar()->statPills()->pills()[0].text, QStringLiteral("2 scenes"));
    // At the clips step: the animate batch is the full-size one; voice is enabled, export waits compact.
    StoryboardBatchButton *animate = web->toolbar()->batchButton(ToolbarBatch::Kind::animate);
    ASSERT_NE(animate, nullptr);
    EXPECT_FALSE(animate->isCompact());
    ASSERT_NE(web->toolbar()->batchButton(ToolbarBatch::Kind::voice), nullptr);
    EXPECT_FALSE(web->toolbar()->batchButton(ToolbarBatch::Kind::voice)->isBatchDisabled());
    EXPECT_TRUE(web->toolbar()->batchButton(ToolbarBatch::Kind::frames)->isCompact());
    ASSERT_NE(web->toolbar()->exportButton(), nullptr);
    EXPECT_FALSE(web->toolbar()->exportButton()->isEnabled());

    // The cast panel with the narrator row (a "NARRATOR" speaker), which opens the narrator sheet.
    ASSERT_TRUE(web->castPanel()->isVisible());
    ASSERT_TRUE(web->castPanel()->narratorCard()->isVisible());
    web->castPanel()->narratorCard()->click();
    EXPECT_TRUE(view->state().sheets().showingNarrator);
    SheetDialog *dialog = view->sheets().sheet(ProductionSheet::narrator);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = dialog->findChild<StoryboardNarratorSheet *>();
    ASSERT_NE(sheet, nullptr);
    // No account here: the sheet opens into the editor and says why it cannot save.
    ASSERT_TRUE(waitUntil([&] { return sheet->state() && sheet->state()->loaded(); }));
    EXPECT_NE(sheet->voiceEditor(), nullptr);
    EXPECT_TRUE(sheet->blockedLabel()->isVisible());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    dialog->reject();
    EXPECT_FALSE(view->state().sheets().showingNarrator);

    // The script preview and the export open through the view's flags.
    web->toolbar()->scriptButton()->click();
    EXPECT_TRUE(view->state().sheets().showingScript);

    // A voice_first film without characters has no cast panel.
    fixture.projects->setStoryboardCharacters({});
    view->setProject(projectNamed("p1", "Rainy Street", "voice_first"));
    EXPECT_FALSE(web->castPanel()->isVisible());
    EXPECT_FALSE(web->castInputs().shown);
    settleTurns();
}
