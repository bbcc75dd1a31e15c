// The cast panels in the program as main() puts it together, signed in to the seeded stand-in: the director /
// storyboard switch of a film started with a director takes the window from the storyboards destination to the
// film's screen and back (the root carries the requests out); the cast library of "Rainy Street" offers the
// character of the account's other film, a failed import says why and leaves the row usable, and a completed one
// closes the sheet with the character in the cast and its receipt gone; with three characters offered, a refused import
// frees every row, and one still under way when the action stops following it keeps only its own row until resumed.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/SceneFreeAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/storyboard/ui/cast/CastLibrarySheet.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "Tessary/storyboard/ui/cast/ProjectViewSwitch.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/workspace/CastPanelPieces.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/ui/ShellRequests.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kCastLighthouseFilm = QStringLiteral("6789a1c0f1e2d3c4b5a69788");

// The production view the storyboards destination shows for `project`, once it shows it.
StoryboardProductionView *castPanelsOpenInStoryboards(StartedProgramOnStandIn &started, const StoryboardProject &project)
{
    RootView &root = started.window().root();
    return openInProduction(started, project, [&](StoryboardProductionView &production) {
        return root.navigator().screen().is(AppTool::storyboards) && production.project().id == project.id;
    });
}

std::optional<StoryboardProject> castPanelsListedProject(StoryboardProjects &projects, const QString &id)
{
    for (const StoryboardProject &project : projects.storyboardProjects()) {
        if (project.id == id)
            return project;
    }
    return std::nullopt;
}

} // namespace

TEST(CastPanelsProgramService, TheSwitchMovesAFilmBetweenItsDirectorAndTheStoryboardEditor)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);
    requests->requestTool(AppTool::storyboards);
    ASSERT_TRUE(waitUntil([&] { return castPanelsListedProject(*projects, kCastLighthouseFilm).has_value(); }, std::chrono::seconds(30)));
    const StoryboardProject lighthouse = *castPanelsListedProject(*projects, kCastLighthouseFilm);
    ASSERT_EQ(projects->origin(lighthouse), ProjectOrigin::storychat);

    // In the storyboard editor, its header's switch has the Storyboard segment lit; Director opens the film's screen.
    StoryboardProductionView *production = castPanelsOpenInStoryboards(started, lighthouse);
    ASSERT_NE(production, nullptr);
    ProjectViewSwitch *inHeader = production->viewSwitch();
    ASSERT_NE(inHeader, nullptr);
    ASSERT_TRUE(waitUntil([&] { return inHeader->isVisible(); }));
    EXPECT_EQ(inHeader->current(), ProjectView::storyboard);
    inHeader->segment(ProjectView::storyboard)->click();
    EXPECT_FALSE(requests->projectViewRequest().has_value());
    inHeader->segment(ProjectView::director)->click();
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    EXPECT_EQ(requests->currentFilmID(), QStringLiteral("th-seed-lighthouse"));
    EXPECT_FALSE(requests->projectViewRequest().has_value());

    // From the film's side (as its rail shows it) Storyboard goes back to the editor, the film marked as viewed there.
    ProjectViewSwitch fromFilm(&model, ProjectView::director, lighthouse);
    fromFilm.segment(ProjectView::director)->click();
    EXPECT_FALSE(requests->projectViewRequest().has_value());
    fromFilm.segment(ProjectView::storyboard)->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
        return root.navigator().screen().is(AppTool::storyboards) && workspace && workspace->showsProduction()
            && workspace->production()->project().id == kCastLighthouseFilm;
    }, std::chrono::seconds(30)));
    EXPECT_EQ(projects->storyboardViewOfFilm(), kCastLighthouseFilm);
    EXPECT_EQ(projects->selectedStoryboardID(), kCastLighthouseFilm);
}

TEST(CastPanelsProgramService, ImportsTheCharacterOfTheAccountsOtherFilmForFree)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(projects && requests);
    ASSERT_TRUE(listStoryboards(started));
    const StoryboardProject street = projects->storyboardProjects(ProjectOrigin::storyboard).front();
    ASSERT_EQ(street.title, QStringLiteral("Rainy Street"));
    StoryboardProductionView *production = castPanelsOpenInStoryboards(started, street);
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(waitUntil([&] { return projects->storyboardCharacters().size() == 3; }, std::chrono::seconds(30)));

    // The production view's sheet, as the cast panel's "From another film" raises it.
    production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.showingCastLibrary = true; });
    SheetDialog *dialog = production->sheets().sheet(ProductionSheet::castLibrary);
    ASSERT_NE(dialog, nullptr);
    auto *sheet = qobject_cast<CastLibrarySheet *>(dialog->view());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->state().loading(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(sheet->state().message().has_value());
    // The cast of the account's other films: the lighthouse keeper (the films without a cast add nobody).
    ASSERT_EQ(sheet->rowCount(), 1);
    EXPECT_EQ(sheet->nameLabel(0)->text(), QStringLiteral("Ada"));
    EXPECT_EQ(sheet->filmLabel(0)->text(), QStringLiteral("The Lighthouse Keeper"));
    EXPECT_TRUE(sheet->picture(0)->url().has_value());
    EXPECT_EQ(qa.toolCalls(QLatin1String("storychat_read_production")) >= 1, true);

    // A refused import: its reason, nothing added, and the row usable again.
    qa.controlRequest("POST", QStringLiteral("/__storychat-actions"),
        QJsonDocument(QJsonObject{{QStringLiteral("failing"),
            QJsonObject{{QStringLiteral("import_character"), QStringLiteral("The character could not be copied.")}}}})
            .toJson(QJsonDocument::Compact));
    sheet->importButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->state().idle() && sheet->state().message().has_value(); },
        std::chrono::seconds(30)));
    EXPECT_TRUE(sheet->state().message()->contains(QStringLiteral("The character could not be copied.")))
        << sheet->state().message()->toStdString();
    EXPECT_TRUE(sheet->messageLabel()->isVisible());
    EXPECT_FALSE(sheet->state().importing().has_value());
    EXPECT_TRUE(sheet->importButton(0)->isEnabled());
    EXPECT_EQ(sheet->importButton(0)->text(), QStringLiteral("Use · free"));
    EXPECT_TRUE(sheet->closeButton()->isEnabled());
    EXPECT_EQ(projects->storyboardCharacters().size(), 3u);

    // Again, now accepted: the sheet closes once the storyboard is read again with the character in its cast.
    const JSONValue ada = sheet->state().characters().front();
    const QString thread = sheet->state().thread().value_or(QString());
    const QString scope = sheet->state().scope().value_or(QString());
    qa.controlRequest("POST", QStringLiteral("/__storychat-actions"),
        QJsonDocument(QJsonObject{{QStringLiteral("failing"), QJsonObject{}}}).toJson(QJsonDocument::Compact));
    const QPointer<SheetDialog> held(dialog);
    sheet->importButton(0)->click();
    ASSERT_TRUE(waitUntil([&] { return !held || !held->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(production->sheets().sheet(ProductionSheet::castLibrary), nullptr);
    EXPECT_FALSE(production->state().sheets().showingCastLibrary);
    ASSERT_EQ(projects->storyboardCharacters().size(), 4u);
    EXPECT_EQ(projects->storyboardCharacters().back().name, QStringLiteral("Ada"));
    // Used and forgotten: no receipt stays to resume.
    const QString receipt = SceneFreeAction::receiptKey(QStringLiteral("import_character"), thread, scope, cast::importKey(ada));
    EXPECT_FALSE(model.environment().defaults->contains(receipt));
    // One accepted run of the action; the refused one started nothing.
    const QJsonObject runs = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__storychat-actions")))
                                 .object()
                                 .value(QStringLiteral("runs"))
                                 .toObject();
    int imports = 0;
    for (const QJsonValue &run : runs) {
        if (run.toObject().value(QStringLiteral("action")).toString() == u"import_character")
            ++imports;
    }
    EXPECT_EQ(imports, 1);
}

TEST(CastPanelsProgramService, AFailedImportFreesEveryRowAndOneStillUnderWayKeepsOnlyItsOwn)
{
    ProgramOnStandIn stand;
    ASSERT_TRUE(stand.hub && stand.hub->accountScope());
    AppModel &model = *stand.program->model();
    const auto character = [](const char *uid, const char *name) {
        return QJsonObject{{QStringLiteral("uid"), QString::fromLatin1(uid)}, {QStringLiteral("name"), QString::fromLatin1(name)}};
    };
    stand.steer("/__storyboard", {{QStringLiteral("films"),
        QJsonArray{QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("film-a")}, {QStringLiteral("title"), QStringLiteral("Target")}},
            QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("film-b")}, {QStringLiteral("title"), QStringLiteral("Harbour")},
                {QStringLiteral("characters"), QJsonArray{character("b1", "Ada"), character("b2", "Bo")}}},
            QJsonObject{{QStringLiteral("storyboard_id"), QStringLiteral("film-c")}, {QStringLiteral("title"), QStringLiteral("Orchard")},
                {QStringLiteral("characters"), QJsonArray{character("c1", "Cy")}}}}}});
    model.openStoryboard().setSelectedStoryboardID(QStringLiteral("film-a"));
    CastLibraryState state(QStringLiteral("film-a"), CastLibraryServices::of(model));
    run(state.load());
    ASSERT_EQ(state.characters().size(), 3u);
    const JSONValue ada = state.characters().at(0);
    const JSONValue bo = state.characters().at(1);
    const JSONValue cy = state.characters().at(2);

    // Refused: the message, and every row usable again.
    stand.steer("/__storychat-actions",
        {{QStringLiteral("failing"), QJsonObject{{QStringLiteral("import_character"), QStringLiteral("Not now.")}}}});
    run(state.importCharacter(ada));
    ASSERT_TRUE(state.message().has_value());
    EXPECT_FALSE(state.importing().has_value());
    for (const JSONValue &each : {ada, bo, cy}) {
        EXPECT_TRUE(state.canImport(each));
        EXPECT_FALSE(state.resumes(each));
    }

    // Still running when the action stops following it: only that row goes on ("Resume checking").
    stand.steer("/__storychat-actions", {{QStringLiteral("failing"), QJsonObject{}}, {QStringLiteral("completeAfterPolls"), 200}});
    int dismissed = 0;
    QObject::connect(&state, &CastLibraryState::dismissRequested, [&] { ++dismissed; });
    run(state.importCharacter(bo));
    EXPECT_TRUE(state.requestUnderWay());
    EXPECT_EQ(state.importing(), cast::importKey(bo));
    EXPECT_TRUE(state.resumes(bo));
    EXPECT_TRUE(state.canImport(bo));
    EXPECT_FALSE(state.canImport(ada));
    EXPECT_FALSE(state.canImport(cy));
    run(state.importCharacter(cy));
    EXPECT_EQ(state.importing(), cast::importKey(bo));

    // Resumed once the turn can finish: the same request, one character added, the sheet asked to close.
    stand.steer("/__storychat-actions", {{QStringLiteral("completeAfterPolls"), 1}});
    run(state.importCharacter(bo));
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(state.importing().has_value());
    const QJsonObject runs = stand.shown("/__storychat-actions").value(QStringLiteral("runs")).toObject();
    int imports = 0;
    for (const QJsonValue &each : runs) {
        if (each.toObject().value(QStringLiteral("action")).toString() == u"import_character")
            ++imports;
    }
    EXPECT_EQ(imports, 1);
    const QJsonArray films = stand.shown("/__storyboard").value(QStringLiteral("films")).toArray();
    ASSERT_FALSE(films.isEmpty());
    const QJsonArray cast = films.at(0).toObject().value(QStringLiteral("characters")).toArray();
    ASSERT_EQ(cast.size(), 1);
    EXPECT_EQ(cast.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Bo"));
}
