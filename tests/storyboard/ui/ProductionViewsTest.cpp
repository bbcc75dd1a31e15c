// The storyboard workspace's screen and the production view offscreen, over a model whose storyboard server is
// scripted: home or production as the open project says (a story-chat film only while viewed as a storyboard, a
// selection shown once its project is listed), the one list read of an empty list, the load's failure text, and the
// sheets presented by identity (a second scene replaces the first's sheet; closing clears the field).
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/ProductionSheets.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storyboard/ui/production/ProductionStageRail.h"
#include "Tessary/storyboard/ui/workspace/StoryboardWebStepper.h"
#include "Tessary/storyboard/ui/scenedetail/SceneDetailViews.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentStrip.h"
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"
#include "Tessary/storyboard/ui/production/UnsupportedProjectView.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/WindowMetrics.h"
#include "Tessary/storyboard/ui/production/ProductionFrames.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "Tessary/storyboard/ui/production/CastStep.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/CharacterInspector.h"
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <deque>
#include <QTemporaryDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

StoryboardScene sceneNamed(const char *uid)
{
    StoryboardScene scene;
    scene.id = scene.uid = QString::fromLatin1(uid);
    return scene;
}

// Declared first in a test, so that it goes last: the cancelled work of the views gone ends on the event loop's
// next turns.
struct Settle {
    ~Settle()
    {
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    }
};

// A scripted workspace whose list answers `films` (a JSON array's text).
struct Workspace {
    explicit Workspace(const char *films = R"([{"storyboard_id": "sb", "title": "Made here", "origin": "storyboard"},
        {"storyboard_id": "chat", "title": "From a chat", "storychat_thread_id": "t1"}])")
        : list(QString::fromUtf8(films))
    {
        fixture.connectWorkspace();
        fixture.server.handlers[QStringLiteral("list_films")] = [this](const StoryboardToolCall &) {
            return textResult(QStringLiteral(R"({"films": %1})").arg(list));
        };
    }

    void select(const char *id) { fixture.model->openStoryboard().setSelectedStoryboardID(QString::fromLatin1(id)); }

    StoryboardFixture fixture;
    QString list;
};

} // namespace

// A panel's body taller than the panel scrolls: its buttons keep their height instead of being squeezed; taken out,
// the body stays the caller's, hidden, and the texts come back.
TEST(StoryboardProductionScreen, APanelBodyTallerThanThePanelScrollsInsteadOfBeingSqueezed)
{
    ProductionPlaceholder panel(QStringLiteral("sidebar.right"), QStringLiteral("Inspector"), QString());
    panel.resize(340, 300);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    std::vector<QPushButton *> buttons;
    for (int index = 0; index < 12; ++index) {
        buttons.push_back(new QPushButton(QStringLiteral("Action %1").arg(index), body));
        column->addWidget(buttons.back());
    }
    panel.setBody(body);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::processEvents();
    for (QPushButton *button : buttons)
        EXPECT_GE(button->height(), button->sizeHint().height()) << button->text().toStdString();
    auto *scroll = panel.findChild<QScrollArea *>(QStringLiteral("placeholderBodyScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), body);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(panel.titleLabel()->isVisible());

    panel.setBody(nullptr);
    EXPECT_EQ(body->parentWidget(), &panel);
    EXPECT_TRUE(body->isHidden());
    EXPECT_FALSE(scroll->isVisible());
    EXPECT_TRUE(panel.titleLabel()->isVisible());
    panel.setBody(body);
    EXPECT_EQ(scroll->widget(), body);
    EXPECT_TRUE(body->isVisible());
}

TEST(StoryboardWorkspaceScreen, ShowsTheProductionViewOfTheProjectTheStoryboardScreensShow)
{
    Settle settle;
    Workspace workspace;
    StoryboardProjects &projects = *workspace.fixture.projects;
    StoryboardWorkspaceView view(workspace.fixture.model.get());
    view.resize(1100, 700);

    // Selected before the list has it: the home, then the production view once the list arrives.
    workspace.select("sb");
    EXPECT_FALSE(view.showsProduction());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.showsProduction(); }));
    EXPECT_EQ(view.production()->project().id, QStringLiteral("sb"));
    EXPECT_EQ(view.production()->titleLabel()->text(), QStringLiteral("Made here"));
    EXPECT_TRUE(view.production()->headerBar()->isVisible());
    EXPECT_EQ(workspace.fixture.sent("list_films"), 1);

    // A film made in story chat: the home unless it is viewed as a storyboard.
    workspace.select("chat");
    EXPECT_FALSE(view.showsProduction());
    EXPECT_TRUE(view.home()->isVisible());
    projects.setStoryboardViewOfFilm(QStringLiteral("sb"));
    EXPECT_FALSE(view.showsProduction());
    projects.setStoryboardViewOfFilm(QStringLiteral("chat"));
    ASSERT_TRUE(view.showsProduction());
    EXPECT_EQ(view.production()->project().id, QStringLiteral("chat"));
    projects.setStoryboardViewOfFilm(std::nullopt);
    EXPECT_FALSE(view.showsProduction());

    // Shown again with projects listed: no read.
    view.hide();
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace.fixture.sent("list_films"), 1);
}

TEST(StoryboardWorkspaceScreen, AFilmOfTheStoryChatCarriesTheSwitchToItsDirectorInTheHeader)
{
    Settle settle;
    Workspace workspace;
    StoryboardProjects &projects = *workspace.fixture.projects;
    ShellRequests *requests = ShellRequests::attach(*workspace.fixture.model);
    StoryboardWorkspaceView view(workspace.fixture.model.get());
    view.resize(1100, 700);
    view.show();
    workspace.select("sb");
    ASSERT_TRUE(waitUntil([&] { return view.showsProduction(); }));
    // Made in the storyboard editor: no director to go back to.
    ASSERT_NE(view.production()->viewSwitch(), nullptr);
    EXPECT_FALSE(view.production()->viewSwitch()->isVisible());

    workspace.select("chat");
    projects.setStoryboardViewOfFilm(QStringLiteral("chat"));
    ASSERT_TRUE(view.showsProduction());
    ProjectViewSwitch *toggle = view.production()->viewSwitch();
    ASSERT_TRUE(waitUntil([&] { return toggle->isVisible(); }));
    EXPECT_EQ(toggle->width(), ProjectViewSwitch::kWidth);
    EXPECT_EQ(toggle->current(), ProjectView::storyboard);
    // The lit segment posts nothing; the other asks the root for the film with its director.
    toggle->segment(ProjectView::storyboard)->click();
    EXPECT_FALSE(requests->projectViewRequest().has_value());
    toggle->segment(ProjectView::director)->click();
    ASSERT_TRUE(requests->projectViewRequest().has_value());
    EXPECT_EQ(requests->projectViewRequest()->view, ProjectView::director);
    EXPECT_EQ(requests->projectViewRequest()->project.id, QStringLiteral("chat"));
    EXPECT_EQ(toggle->segment(ProjectView::director)->text(), QStringLiteral("Director"));
    EXPECT_EQ(toggle->segment(ProjectView::director)->toolTip(), QStringLiteral("Open this project with the director"));
}

TEST(StoryboardWorkspaceScreen, AnEmptyListIsReadOnceAndItsFailureShows)
{
    Settle settle;
    Workspace workspace("[]");
    StoryboardWorkspaceView view(workspace.fixture.model.get());
    view.show();
    ASSERT_TRUE(waitUntil([&] { return workspace.fixture.sent("list_films") >= 1; }));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(workspace.fixture.sent("list_films"), 1);
    EXPECT_FALSE(view.showsProduction());

    // A list that cannot be read says why in the home.
    workspace.fixture.server.handlers[QStringLiteral("list_films")] = [](const StoryboardToolCall &) {
        return textResult(QStringLiteral("The films are resting."), true);
    };
    view.hide();
    view.show();
    ASSERT_TRUE(waitUntil([&] { return workspace.fixture.sent("list_films") == 2 && view.home()->bodyText()->isVisible()
                                    && workspace.fixture.projects->storyboardState().which == StoryboardWorkspaceState::Case::failed; }));
    EXPECT_EQ(view.home()->bodyText()->text(), workspace.fixture.projects->storyboardState().text);
}

TEST(StoryboardProductionScreen, ALoadFailureOrAnUnsupportedWorkflowShowsItsText)
{
    Settle settle;
    Workspace workspace;
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    project.title = QStringLiteral("Made here");
    workspace.select("sb");
    StoryboardProjects &projects = *workspace.fixture.projects;
    projects.setStoryboardScenes({sceneNamed("A")});
    StoryboardProductionView view(workspace.fixture.model.get(), project, {});
    view.show();
    EXPECT_FALSE(view.notice()->isVisible());
    // The stand-alone form's working area is the web-style editor once the film has scenes.
    ASSERT_NE(view.webScroll(), nullptr);
    EXPECT_TRUE(view.webScroll()->isVisible());
    EXPECT_FALSE(view.stagePlaceholder()->isVisible());

    // A failed reload keeps the scenes on show; without scenes the failure takes the centre.
    projects.setStoryboardState(StoryboardWorkspaceState::failed(QStringLiteral("The scenes could not be read.")));
    EXPECT_TRUE(view.webScroll()->isVisible());
    EXPECT_FALSE(view.notice()->isVisible());
    projects.setStoryboardScenes({});
    EXPECT_TRUE(view.notice()->isVisible());
    EXPECT_FALSE(view.webScroll()->isVisible());
    EXPECT_FALSE(view.stagePlaceholder()->isVisible());
    EXPECT_EQ(view.notice()->text(), QStringLiteral("The scenes could not be read."));

    // An unsupported workflow: its own state in place of the notice and the stage, scenes or not.
    projects.setStoryboardScenes({sceneNamed("A")});
    projects.setStoryboardState(StoryboardWorkspaceState::unsupportedMode(QStringLiteral("music_clip")));
    EXPECT_FALSE(view.notice()->isVisible());
    EXPECT_FALSE(view.stagePlaceholder()->isVisible());
    EXPECT_FALSE(view.webScroll()->isVisible());
    ASSERT_NE(view.unsupportedView(), nullptr);
    EXPECT_TRUE(view.unsupportedView()->isVisible());

    // The embedded form has no header bar of its own, and shows the notice too.
    StoryboardProductionView embedded(workspace.fixture.model.get(), project, {QStringLiteral("script"), {}, {}});
    EXPECT_EQ(embedded.headerBar(), nullptr);
    ASSERT_NE(embedded.unsupportedView(), nullptr);
}

TEST(StoryboardProductionScreen, SheetsArePresentedByIdentityAndClosingClearsTheirField)
{
    Settle settle;
    Workspace workspace;
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    QWidget window;
    window.resize(1000, 700);
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, {}, &window);
    window.show();
    ProductionState &state = view->state();
    ProductionSheetPresenter &sheets = view->sheets();

    state.editSheets([](ProductionState::Sheets &fields) { fields.presentedScene = sceneNamed("A"); });
    const QPointer<SheetDialog> first = sheets.sheet(ProductionSheet::scene);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(sheets.presentedIdentity(ProductionSheet::scene), QStringLiteral("A"));
    // The scene sheet is the scene editor.
    EXPECT_NE(first->findChild<SceneDetailDialog *>(), nullptr);

    // Scene B: A's sheet goes, B's comes, and the field keeps B.
    state.editSheets([](ProductionState::Sheets &fields) { fields.presentedScene = sceneNamed("B"); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_EQ(sheets.presentedIdentity(ProductionSheet::scene), QStringLiteral("B"));
    EXPECT_EQ(sheets.presentations(ProductionSheet::scene), 2);
    ASSERT_TRUE(state.sheets().presentedScene);
    EXPECT_EQ(state.sheets().presentedScene->id, QStringLiteral("B"));

    // The same shoot scene in the other mode is another sheet.
    state.editSheets([](ProductionState::Sheets &fields) { fields.shootSheet = ShootRequest{sceneNamed("A"), ShootRequest::Mode::force}; });
    state.editSheets([](ProductionState::Sheets &fields) { fields.shootSheet = ShootRequest{sceneNamed("A"), ShootRequest::Mode::edit}; });
    EXPECT_EQ(sheets.presentations(ProductionSheet::shoot), 2);
    EXPECT_EQ(sheets.presentedIdentity(ProductionSheet::shoot), QStringLiteral("Aedit"));

    // Closing a sheet by its own button clears its field; clearing a field closes its sheet.
    SheetDialog *scene = sheets.sheet(ProductionSheet::scene);
    ASSERT_NE(scene, nullptr);
    auto *close = scene->findChild<QPushButton *>(QStringLiteral("sceneDetailClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(state.sheets().presentedScene);
    EXPECT_EQ(sheets.sheet(ProductionSheet::scene), nullptr);
    const QPointer<SheetDialog> shoot = sheets.sheet(ProductionSheet::shoot);
    state.editSheets([](ProductionState::Sheets &fields) { fields.shootSheet.reset(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(shoot.isNull() || !shoot->isVisible());

    // A flag's sheet: the export flag raised, the dialog closed by Escape lowers it.
    state.editSheets([](ProductionState::Sheets &fields) { fields.showingScript = true; });
    ASSERT_NE(sheets.sheet(ProductionSheet::script), nullptr);
    sheets.sheet(ProductionSheet::script)->reject();
    EXPECT_FALSE(state.sheets().showingScript);
}

TEST(StoryboardProductionScreen, TheScriptSheetReviewsTheFilmsScriptAndContinuingClosesIt)
{
    Settle settle;
    Workspace workspace;
    StoryboardProjects &projects = *workspace.fixture.projects;
    workspace.select("sb");
    projects.setStoryboardScenes({sceneNamed("A"), sceneNamed("B")});
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    project.title = QStringLiteral("Made here");

    // Made by its entry: the script review of the view's film, with the last frame exactly in that mode.
    for (const char *mode : {"first_last_frame", "frames", ""}) {
        SCOPED_TRACE(mode);
        project.outputMode = QString::fromLatin1(mode);
        ProductionSheetContext context{workspace.fixture.model.get(), project, {}};
        std::unique_ptr<QWidget> made(ProductionSheets::make(ProductionSheet::script, context, nullptr));
        EXPECT_NE(made->objectName(), QStringLiteral("productionSheetPlaceholder"));
        auto *preview = qobject_cast<StoryboardScriptPreview *>(made.get());
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->project().id, QStringLiteral("sb"));
        EXPECT_EQ(preview->firstLastFrame(), QLatin1String(mode) == QLatin1String("first_last_frame"));
        EXPECT_EQ(preview->scenes().size(), 2u);
    }

    // Raised in the view: the review over it; "Continue to Production" closes it and lowers the flag.
    QWidget window;
    window.resize(1000, 700);
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, {}, &window);
    window.show();
    view->state().editSheets([](ProductionState::Sheets &fields) { fields.showingScript = true; });
    SheetDialog *dialog = view->sheets().sheet(ProductionSheet::script);
    ASSERT_NE(dialog, nullptr);
    auto *preview = dialog->findChild<StoryboardScriptPreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("productionSheetPlaceholder")), nullptr);
    preview->continueButton()->click();
    EXPECT_FALSE(view->state().sheets().showingScript);
    EXPECT_EQ(view->sheets().sheet(ProductionSheet::script), nullptr);

    // With no film open a raised flag shows nothing and goes back down.
    ProductionState state;
    QWidget other;
    ProductionSheetPresenter presenter(&other, state, [&workspace] {
        return ProductionSheetContext{workspace.fixture.model.get(), StoryboardProject{}, {}};
    });
    state.editSheets([](ProductionState::Sheets &fields) {
        fields.showingScript = true;
        fields.showingExport = true;
    });
    EXPECT_EQ(presenter.sheet(ProductionSheet::script), nullptr);
    EXPECT_EQ(presenter.sheet(ProductionSheet::exportFilm), nullptr);
    EXPECT_EQ(presenter.presentations(ProductionSheet::script), 0);
    EXPECT_FALSE(state.sheets().showingScript);
    EXPECT_FALSE(state.sheets().showingExport);
    EXPECT_TRUE(other.findChildren<SheetDialog *>().isEmpty());
}

// The rail under the header while the film has no scenes: tabs in their states, a locked one refusing the press, an
// open one showing its stage; with scenes the web stepper takes its place over the web-style editor.
TEST(StoryboardProductionScreen, TheRailsTabsMoveBetweenStagesAndALockedOneDoesNothing)
{
    Settle settle;
    Workspace workspace;
    StoryboardProjects &projects = *workspace.fixture.projects;
    workspace.select("sb");
    StoryboardProjectSnapshot snapshot;
    snapshot.sceneCount = 2;
    projects.setStoryboardSnapshot(snapshot);
    StoryboardCharacter pictured;
    pictured.id = QStringLiteral("c1");
    pictured.imageURL = QUrl(QStringLiteral("https://cdn.example.com/c1.png"));
    projects.setStoryboardCharacters({pictured});
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    QWidget window;
    window.resize(1100, 700);
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, {}, &window);
    window.show();
    view->refreshContent();

    ProductionStageRail *rail = view->stageRail();
    ASSERT_NE(rail, nullptr);
    EXPECT_TRUE(rail->isVisible());
    ASSERT_NE(view->webStepper(), nullptr);
    EXPECT_FALSE(view->webStepper()->isVisible());
    ASSERT_EQ(rail->tabs().size(), 5u);
    StageTab *characters = rail->tab(QStringLiteral("characters"));
    StageTab *frames = rail->tab(QStringLiteral("frames"));
    StageTab *videos = rail->tab(QStringLiteral("videos"));
    StageTab *voice = rail->tab(QStringLiteral("voice"));
    ASSERT_TRUE(characters && frames && videos && voice);
    EXPECT_EQ(characters->state(), StageState::done);
    EXPECT_EQ(characters->iconSymbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(frames->state(), StageState::open);
    EXPECT_EQ(frames->iconSymbol(), QStringLiteral("photo.on.rectangle"));
    EXPECT_EQ(videos->state(), StageState::locked);
    EXPECT_EQ(videos->toolTip(), QStringLiteral("Opens once every scene has its frame"));
    EXPECT_TRUE(voice->isLast());
    EXPECT_FALSE(voice->connectorColor());
    EXPECT_NE(characters->connectorColor(), frames->connectorColor());

    // A locked tab: pressed, nothing changes.
    const QString before = view->state().stage().activeStage;
    QTest::mouseClick(videos, Qt::LeftButton);
    videos->click();
    EXPECT_EQ(view->state().stage().activeStage, before);
    // An open one shows its stage and takes the highlight.
    QTest::mouseClick(frames, Qt::LeftButton);
    EXPECT_EQ(view->state().stage().activeStage, QStringLiteral("frames"));
    EXPECT_TRUE(rail->tab(QStringLiteral("frames"))->isActive());
    EXPECT_FALSE(rail->tab(QStringLiteral("characters"))->isActive());

    // Scenes written: the web-style editor with the stepper over it, the rail gone.
    StoryboardScene first;
    first.id = first.uid = QStringLiteral("s1");
    first.hasImage = true;
    StoryboardScene second;
    second.id = second.uid = QStringLiteral("s2");
    projects.setStoryboardScenes({first, second});
    view->refreshContent();
    EXPECT_FALSE(rail->isVisible());
    ASSERT_TRUE(view->webStepper()->isVisible());
    ASSERT_EQ(view->webStepper()->stages().size(), 5u);
    EXPECT_EQ(view->webStepper()->current(), 1);
    EXPECT_EQ(view->webStepper()->stages()[1].progress, QStringLiteral("1/2"));
    // Its export stage, before the film is assembled, opens the export sheet.
    view->runWebStage(QStringLiteral("export"));
    EXPECT_TRUE(view->state().sheets().showingExport);
}

// The film header follows the model: the summary and pill from the snapshot, the clips still being saved, the
// activity line; back closes the storyboard.
TEST(StoryboardProductionScreen, TheFilmHeaderFollowsTheSnapshotTheSavesAndTheActivityLine)
{
    Settle settle;
    Workspace workspace;
    AppModel &model = *workspace.fixture.model;
    StoryboardProjects &projects = *workspace.fixture.projects;
    workspace.select("sb");
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    project.title = QStringLiteral("Made here");
    project.status = QStringLiteral("draft");
    project.aspectRatio = QStringLiteral("9:16");
    QWidget window;
    window.resize(1200, 700);
    auto *view = new StoryboardProductionView(&model, project, {}, &window);
    window.show();
    ASSERT_NE(view->summaryLabel(), nullptr);
    EXPECT_EQ(view->summaryLabel()->text(), QStringLiteral("0 scenes · 0:00 · 9:16"));
    EXPECT_EQ(view->statusPill()->text(), QStringLiteral("Draft"));
    EXPECT_FALSE(view->statusPill()->isFinished());
    EXPECT_FALSE(view->savingLabel()->isVisible());
    EXPECT_FALSE(view->activityLabel()->isVisible());

    StoryboardProjectSnapshot snapshot;
    snapshot.status = QStringLiteral("Completed");
    snapshot.sceneCount = 3;
    snapshot.totalDuration = 605;
    snapshot.aspectRatio = QStringLiteral("16:9");
    projects.setStoryboardSnapshot(snapshot);
    EXPECT_EQ(view->summaryLabel()->text(), QStringLiteral("3 scenes · 10:05 · 16:9"));
    EXPECT_TRUE(view->statusPill()->isFinished());
    EXPECT_EQ(view->statusPill()->text(), QStringLiteral("Completed"));

    std::vector<PendingStoryboardImport> saving(3);
    for (PendingStoryboardImport &pending : saving)
        pending.id = QUuid::createUuid();
    model.savedWork().setPendingStoryboardImports(saving);
    EXPECT_TRUE(view->savingLabel()->isVisible());
    EXPECT_EQ(view->savingLabel()->text(), QStringLiteral("Saving 3"));
    model.savedWork().setPendingStoryboardImports({});
    EXPECT_FALSE(view->savingLabel()->isVisible());

    model.setActivityText(QStringLiteral("Could not remove the scene: the server is busy."));
    EXPECT_TRUE(view->activityLabel()->isVisible());
    EXPECT_EQ(view->activityLabel()->toolTip(), QStringLiteral("Could not remove the scene: the server is busy."));

    view->backButton()->click();
    EXPECT_EQ(projects.selectedStoryboardID(), std::nullopt);
}

TEST(StoryboardProductionScreen, TheEmbeddedSceneEditorKeepsTheStepsGuard)
{
    Workspace workspace;
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    ProductionState state;
    state.editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("frames"); });
    ProductionState::Guards guards;
    guards.openVideoScene = QStringLiteral("A");
    state.setGuards(guards);
    std::unique_ptr<SceneDetailEmbedded> editor(
        makeEmbeddedSceneEditor(*workspace.fixture.model, state, project, sceneNamed("A")));
    EXPECT_EQ(editor->model().selectedTab(), SceneInspectorTab::media);
    EXPECT_TRUE(editor->model().isEmbedded());

    emit editor->model().dirtyChanged(true);
    EXPECT_TRUE(state.guards().videoDirty);
    editor->model().close();
    EXPECT_FALSE(state.guards().openVideoScene);
    EXPECT_FALSE(state.guards().videoDirty);
}

TEST(StoryboardProductionScreen, ConfirmationsShowWhileTheirStateSaysSoAndAnyCloseResetsIt)
{
    Settle settle;
    Workspace workspace;
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    QWidget window;
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, {}, &window);
    window.show();
    ProductionState &state = view->state();

    state.editBatches([](ProductionState::Batches &batches) { batches.deletingCardScene = sceneNamed("A"); });
    QMessageBox *question = view->confirmations().box(ProductionConfirmation::deleteScene);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Delete scene?"));
    QStringList roles;
    for (QAbstractButton *button : question->buttons())
        roles.append(button->text() + u':' + QString::number(question->buttonRole(button)));
    roles.sort();
    EXPECT_EQ(roles, (QStringList{QStringLiteral("Cancel:%1").arg(QMessageBox::RejectRole),
                         QStringLiteral("Delete scene:%1").arg(QMessageBox::DestructiveRole)}));
    question->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.batches().deletingCardScene);

    state.editBatches([](ProductionState::Batches &batches) { batches.portraitsTotal = PortraitsTotal{3, 36}; });
    QMessageBox *portraits = view->confirmations().box(ProductionConfirmation::portraits);
    ASSERT_NE(portraits, nullptr);
    EXPECT_EQ(portraits->text(), QStringLiteral("Generate Characters"));
    EXPECT_TRUE(portraits->informativeText().startsWith(QStringLiteral("3 portraits, one after another")));
    QStringList labels;
    for (QAbstractButton *button : portraits->buttons())
        labels.append(button->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Generate 3 · 36 cr")));
    // The state reset closes it.
    const QPointer<QMessageBox> held(portraits);
    state.editBatches([](ProductionState::Batches &batches) { batches.portraitsTotal.reset(); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(held.isNull() || !held->isVisible());
}

// The estimate's question keeps the estimate it showed: priced anew while it is open (12 became 18), Continue starts
// nothing and the question comes back with the present numbers; Continue then approves exactly what it shows. With the
// pricing unchanged, Continue approves what was shown at once; a price that went meanwhile comes back as the unpriced
// question with Cancel only.
TEST(StoryboardProductionScreen, ContinueApprovesTheEstimateTheQuestionShowedOrAsksAgain)
{
    struct Case {
        const char *name;
        std::optional<double> repriced;
        std::vector<double> approvals;
        bool askedAgain;
    } cases[] = {
        {"priced anew at 18", 18, {18}, true},
        {"pricing unchanged", 12, {12}, false},
        {"the price went", std::nullopt, {}, true},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        Settle settle;
        QWidget window;
        window.show();
        ProductionState state;
        // The view's pricing as the question reads it; the film "sb" stays open.
        std::optional<double> total = 12;
        const auto now = [&total] {
            return ShownEstimate{QStringLiteral("sb"), QStringLiteral("frames"),
                total ? QStringList{QStringLiteral("a"), QStringLiteral("b")} : QStringList{}, total};
        };
        std::vector<double> approvals;
        ProductionConfirmationActions actions;
        actions.estimateText = [&total] {
            return total ? QStringLiteral("2 scenes · %1 credits").arg(*total)
                         : QStringLiteral("Estimate unavailable. Refresh prices.");
        };
        actions.estimateStartable = [&total] { return total.has_value(); };
        actions.estimateNow = now;
        actions.continueEstimate = [&](const ShownEstimate &shown) {
            switch (estimateContinuation(shown, now(), QStringLiteral("sb"), false)) {
            case EstimateContinuation::askAgain:
                return false;
            case EstimateContinuation::start:
                approvals.push_back(*shown.total);
                return true;
            default:
                return true;
            }
        };
        ProductionConfirmations confirmations(&window, state, nullptr, std::move(actions));
        state.editBatches([](ProductionState::Batches &batches) { batches.confirmingBatch = true; });
        QMessageBox *question = confirmations.box(ProductionConfirmation::estimate);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->informativeText(), QStringLiteral("2 scenes · 12 credits"));
        total = each.repriced;
        QAbstractButton *go = nullptr;
        for (QAbstractButton *button : question->buttons())
            go = button->text() == u"Continue with this estimate" ? button : go;
        ASSERT_NE(go, nullptr);
        go->click();
        QCoreApplication::processEvents();
        QMessageBox *again = confirmations.box(ProductionConfirmation::estimate);
        EXPECT_EQ(again != nullptr, each.askedAgain);
        EXPECT_EQ(state.batches().confirmingBatch, each.askedAgain);
        if (!each.askedAgain) {
            EXPECT_EQ(approvals, each.approvals);
            continue;
        }
        EXPECT_TRUE(approvals.empty()) << "nothing starts on a number the person did not see";
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, question);
        QStringList labels;
        for (QAbstractButton *button : again->buttons())
            labels.append(button->text());
        if (!each.repriced) {
            EXPECT_EQ(again->informativeText(), QStringLiteral("Estimate unavailable. Refresh prices."));
            EXPECT_EQ(labels, QStringList{QStringLiteral("Cancel")});
            again->reject();
            QCoreApplication::processEvents();
            EXPECT_FALSE(state.batches().confirmingBatch);
            continue;
        }
        EXPECT_EQ(again->informativeText(), QStringLiteral("2 scenes · 18 credits"));
        ASSERT_TRUE(labels.contains(QStringLiteral("Continue with this estimate")));
        for (QAbstractButton *button : again->buttons()) {
            if (button->text() == u"Continue with this estimate") {
                button->click();
                break;
            }
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(approvals, each.approvals);
        EXPECT_EQ(confirmations.box(ProductionConfirmation::estimate), nullptr);
        EXPECT_FALSE(state.batches().confirmingBatch);
    }
}

// The embedded form on a wide and a narrow window: one inspector panel moves between its column and the floating
// inspector and keeps what it shows; the View menu's switch hides it; the content keeps clear of a floating inspector
// while 560 remain; a scroll request moves the stage to its element and is cleared, also when it names nothing.
TEST(StoryboardProductionScreen, TheInspectorMovesBetweenColumnAndFloatingAcrossTheNarrowWidth)
{
    Settle settle;
    Workspace workspace;
    ShellRequests *requests = ShellRequests::attach(*workspace.fixture.model);
    workspace.select("sb");
    StoryboardProjects &projects = *workspace.fixture.projects;
    StoryboardScene first = sceneNamed("s1");
    first.promptPreview = QStringLiteral("Rain over the tram stop");
    projects.setStoryboardScenes({first, sceneNamed("s2")});
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    project.title = QStringLiteral("Made here");
    QWidget window;
    auto *metrics = new WindowMetrics(&window);
    metrics->setScreenAreaWidth(1400);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("frames");
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, options, &window);
    layout->addWidget(view);
    window.resize(1400, 800);
    window.show();
    view->state().setInspector(ProductionState::Inspector{QStringLiteral("s1"), {}, {}, 0, QStringLiteral("all")});
    ProductionPlaceholder *panel = view->inspector();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(view->inspectorColumn()->isVisible());
    EXPECT_EQ(panel->parentWidget(), view->inspectorColumn());
    EXPECT_FALSE(view->floatingInspector()->isVisible());
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Scene 1"));
    EXPECT_EQ(panel->detailLabel()->text(), QStringLiteral("Rain over the tram stop"));
    EXPECT_EQ(view->stageScroll()->widget()->parentWidget()->parentWidget(), view->stageScroll());
    EXPECT_EQ(view->inspectorColumn()->width(), 349);
    // The step's summary bar heads the stage.
    ASSERT_NE(view->summaryBar(), nullptr);
    EXPECT_TRUE(view->summaryBar()->isVisible());
    EXPECT_EQ(view->summaryBar()->model().title, QStringLiteral("Frames"));
    EXPECT_EQ(view->summaryBar()->model().primary->id, QStringLiteral("draw"));

    // Narrow (below 1240): the same panel floats over the trailing side; 1200 − 348 leaves more than 560 clear.
    window.resize(1200, 800);
    metrics->setScreenAreaWidth(1200);
    EXPECT_FALSE(view->inspectorColumn()->isVisible());
    EXPECT_TRUE(view->floatingInspector()->shown());
    EXPECT_EQ(view->floatingInspector()->content(), panel);
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Scene 1"));
    ASSERT_TRUE(waitUntil([&] { return view->floatingInspector()->x() == view->workArea()->width() - 348; }));
    EXPECT_EQ(view->floatingInspector()->width(), 348);
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("productionMainColumn"))->contentsMargins().right(), 348);
    // Too little room beside it: it floats over the content.
    window.resize(900, 800);
    ASSERT_TRUE(waitUntil([&] { return view->width() == 900; }));
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("productionMainColumn"))->contentsMargins().right(), 0);

    // The View menu's switch hides the inspector and shows it again where it belongs.
    requests->setInspectorVisible(false);
    EXPECT_FALSE(view->floatingInspector()->shown());
    ASSERT_TRUE(waitUntil([&] { return !view->floatingInspector()->isVisible(); }));
    window.resize(1400, 800);
    metrics->setScreenAreaWidth(1400);
    EXPECT_FALSE(view->inspectorColumn()->isVisible());
    requests->setInspectorVisible(true);
    EXPECT_TRUE(view->inspectorColumn()->isVisible());
    EXPECT_EQ(panel->parentWidget(), view->inspectorColumn());
    EXPECT_EQ(view->inspector(), panel);

    // A scroll request: to an element's top, then cleared; one naming nothing leaves the scroll and is cleared too.
    auto *tall = new QWidget;
    tall->setFixedHeight(2400);
    auto *target = new QWidget;
    target->setFixedHeight(40);
    view->stageScroll()->contentLayout()->addWidget(tall);
    view->stageScroll()->contentLayout()->addWidget(target);
    view->stageScroll()->setElement(QStringLiteral("scene.s2"), target);
    ASSERT_TRUE(waitUntil([&] { return view->stageScroll()->verticalScrollBar()->maximum() > 2000; }));
    view->state().editStage([](ProductionState::Stage &stage) { stage.scrollRequest = QStringLiteral("scene.s2"); });
    EXPECT_FALSE(view->state().stage().scrollRequest);
    const int expected = std::min(target->mapTo(view->stageScroll()->widget(), QPoint()).y(),
        view->stageScroll()->verticalScrollBar()->maximum());
    EXPECT_GT(expected, 0);
    EXPECT_EQ(view->stageScroll()->targetValue(), expected);
    ASSERT_TRUE(waitUntil([&] { return view->stageScroll()->verticalScrollBar()->value() == expected; }));
    view->state().editStage([](ProductionState::Stage &stage) { stage.scrollRequest = QStringLiteral("scene.none"); });
    EXPECT_FALSE(view->state().stage().scrollRequest);
    EXPECT_EQ(view->stageScroll()->targetValue(), expected);
}

// The embedded cast stage: the filter chips with their counts, the narrator card only under All, one card per
// character plus the add tile; a card shows its character in the inspector instead of opening the sheet.
TEST(StoryboardProductionScreen, TheEmbeddedCastStepFiltersItsCardsAndACardGoesToTheInspector)
{
    Settle settle;
    Workspace workspace;
    ShellRequests *requests = ShellRequests::attach(*workspace.fixture.model);
    workspace.select("sb");
    StoryboardProjects &projects = *workspace.fixture.projects;
    StoryboardScene line = sceneNamed("s1");
    line.speakers = {QStringLiteral("Mara")};
    projects.setStoryboardScenes({line});
    StoryboardCharacter mara;
    mara.id = QStringLiteral("c1");
    mara.name = QStringLiteral("Mara");
    StoryboardCharacter pepper;
    pepper.id = QStringLiteral("c2");
    pepper.name = QStringLiteral("Pepper");
    projects.setStoryboardCharacters({mara, pepper});
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("cast");
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, options, &window);
    layout->addWidget(view);
    window.resize(1400, 900);
    window.show();
    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("cast"); });
    CastStep *step = view->castStep();
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isVisible());
    EXPECT_FALSE(view->stagePlaceholder()->isVisible());
    EXPECT_EQ(step->chip(QStringLiteral("all"))->text(), QStringLiteral("All 2"));
    EXPECT_EQ(step->chip(QStringLiteral("speaking"))->text(), QStringLiteral("Speaking 1"));
    EXPECT_EQ(step->chip(QStringLiteral("silent"))->text(), QStringLiteral("Silent 1"));
    ASSERT_EQ(step->cards().size(), 2u);
    EXPECT_TRUE(step->narratorCard()->isVisible());

    step->chip(QStringLiteral("speaking"))->click();
    EXPECT_EQ(view->state().inspector().castFilter, QStringLiteral("speaking"));
    ASSERT_EQ(step->cards().size(), 1u);
    EXPECT_EQ(step->cards().front()->character().name, QStringLiteral("Mara"));
    EXPECT_FALSE(step->narratorCard()->isVisible());

    requests->setInspectorVisible(false);
    step->cards().front()->click();
    EXPECT_EQ(view->state().inspector().inspectedCharacterID, QStringLiteral("c1"));
    EXPECT_TRUE(requests->inspectorVisible());
    EXPECT_FALSE(view->state().sheets().presentedCharacter);
    EXPECT_EQ(view->inspector()->titleLabel()->text(), QStringLiteral("Mara"));
    // The character inspector stands in the inspector; its Edit opens the character's sheet.
    CharacterInspector *inspector = view->characterInspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(view->inspector()->body(), inspector);
    EXPECT_EQ(inspector->titleLabel()->text(), QStringLiteral("Mara"));
    EXPECT_NE(inspector->drawPanel(), nullptr);
    inspector->editButton()->click();
    ASSERT_TRUE(view->state().sheets().presentedCharacter.has_value());
    EXPECT_EQ(view->state().sheets().presentedCharacter->id, QStringLiteral("c1"));
    view->state().editSheets([](ProductionState::Sheets &sheets) { sheets.presentedCharacter.reset(); });
    step->addTile()->click();
    EXPECT_TRUE(view->state().sheets().showingAddCharacter);
}

// The embedded references stage: the draw-all row only with two or more proposals, a tile per proposal and per drawn
// card and the own tile; a proposal's header or a card shows it in the inspector.
TEST(StoryboardProductionScreen, TheEmbeddedReferenceStepShowsTheBoardAndSendsItsSubjectsToTheInspector)
{
    Settle settle;
    Workspace workspace;
    ShellRequests *requests = ShellRequests::attach(*workspace.fixture.model);
    workspace.select("sb");
    StoryboardProjects &projects = *workspace.fixture.projects;
    projects.setStoryboardScenes({sceneNamed("s1")});
    StoryboardReferenceBoard board;
    board.referenceSlots = {{QStringLiteral("Tram"), QStringLiteral("An old green tram"), QStringLiteral("prop"), {}}};
    StoryboardReferenceCard card;
    card.id = QStringLiteral("r1");
    card.title = QStringLiteral("The bakery");
    card.kind = QStringLiteral("location");
    board.cards = {card};
    projects.setStoryboardReferenceBoard(board);
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("references");
    auto *view = new StoryboardProductionView(workspace.fixture.model.get(), project, options, &window);
    layout->addWidget(view);
    window.resize(1400, 900);
    window.show();
    view->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("references"); });
    ReferenceStep *step = view->referenceStep();
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isVisible());
    EXPECT_FALSE(view->stagePlaceholder()->isVisible());
    EXPECT_FALSE(step->drawAllButton()->isVisible()) << "one proposal: no draw-all row";
    ASSERT_EQ(step->proposedHeaders().size(), 1u);
    ASSERT_EQ(step->cardTiles().size(), 1u);
    EXPECT_TRUE(step->ownTile()->isVisible());

    requests->setInspectorVisible(false);
    step->proposedHeaders().front()->click();
    EXPECT_EQ(view->state().inspector().inspectedReferenceID, board.referenceSlots.front().id());
    EXPECT_TRUE(requests->inspectorVisible());
    EXPECT_EQ(view->inspector()->titleLabel()->text(), QStringLiteral("Tram"));
    step->cardTiles().front()->click();
    EXPECT_EQ(view->state().inspector().inspectedReferenceID, QStringLiteral("r1"));
    EXPECT_EQ(view->inspector()->titleLabel()->text(), QStringLiteral("The bakery"));

    // A second proposal: the row offers them all.
    board.referenceSlots.push_back({QStringLiteral("Sign"), QStringLiteral("A painted sign"), QStringLiteral("location"), {}});
    projects.setStoryboardReferenceBoard(board);
    EXPECT_TRUE(step->drawAllButton()->isVisible());
    EXPECT_EQ(step->drawAllButton()->text(), QStringLiteral("Generate all proposed (2)"));
    EXPECT_EQ(step->proposedHeaders().size(), 2u);
    EXPECT_EQ(referenceCardKindLabel(QStringLiteral("key LOCATION")), QStringLiteral("Key Location"));
    EXPECT_STREQ(proposedReferenceKind(QStringLiteral("vehicle")).label, "Reference");
}

// A proposal's own picture: a cancelled choice sends nothing, a file that is no picture is refused before any upload,
// and a failed fill is the model's activity line; a picture goes to the fill with the chosen file.
TEST(StoryboardProductionScreen, AnUploadForAProposedReferenceFillsTheSlotOrSaysWhyNot)
{
    Settle settle;
    Workspace workspace;
    workspace.select("sb");
    StoryboardProjects &projects = *workspace.fixture.projects;
    projects.setStoryboardScenes({sceneNamed("s1")});
    const StoryboardReferenceSlot tram{QStringLiteral("Tram"), QStringLiteral("An old green tram"), QStringLiteral("prop"), {}};
    StoryboardReferenceBoard board;
    board.referenceSlots = {tram};
    projects.setStoryboardReferenceBoard(board);
    StoryboardProject project;
    project.id = QStringLiteral("sb");
    StoryboardProductionView::Options options;
    options.embeddedStage = QStringLiteral("references");
    StoryboardProductionView view(workspace.fixture.model.get(), project, options);
    view.state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("references"); });
    ReferenceStep *step = view.referenceStep();
    ASSERT_NE(step, nullptr);

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("tram.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));
    const QString notPicture = folder.filePath(QStringLiteral("notes.png"));
    QFile text(notPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain words, not a picture\n");
    text.close();

    std::deque<std::optional<QString>> chosen{std::nullopt, notPicture, picture, picture};
    std::vector<std::pair<QString, QString>> fills;
    bool fail = false;
    step->setSlotServices([&] {
        ReferenceSlotServices services;
        services.canFillSlots = [] { return true; };
        services.choosePicture = [&]() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> next = chosen.front();
            chosen.pop_front();
            co_return next;
        };
        services.fill = [&](StoryboardReferenceSlot slot, QString path, QString storyboardID) -> QCoro::Task<> {
            fills.emplace_back(slot.name, path);
            EXPECT_EQ(storyboardID, QStringLiteral("sb"));
            if (fail)
                throw MCPClientError::transport(0, QStringLiteral("The upload was refused."));
            co_return;
        };
        return services;
    });
    AppModel &model = *workspace.fixture.model;
    run(step->uploadPicture(tram));
    EXPECT_TRUE(fills.empty()) << "cancelled";
    EXPECT_TRUE(model.activityText().isEmpty());
    run(step->uploadPicture(tram));
    EXPECT_TRUE(fills.empty()) << "no picture by its content";
    EXPECT_EQ(model.activityText(), QStringLiteral("notes.png is not a picture"));
    run(step->uploadPicture(tram));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], std::make_pair(QStringLiteral("Tram"), picture));
    fail = true;
    run(step->uploadPicture(tram));
    EXPECT_EQ(fills.size(), 2u);
    EXPECT_TRUE(model.activityText().contains(QStringLiteral("The upload was refused."))) << model.activityText().toStdString();
}
