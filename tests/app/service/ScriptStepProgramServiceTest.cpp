// The script step's scene editor in the program as main() puts it together, signed in to the seeded stand-in: on the
// storyboards destination, "Rainy Street" on its script stage, the first scene opened under its row is read in
// full; a longer length and a changed line go out as one edit_scene with those two keys and nothing else; opened
// again, a character added from the menu goes out as one set_scene_cast adding that name, with no edit_scene.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

const StoryboardScene *stepSceneOf(const StoryboardProjects &projects, const char *uid)
{
    for (const StoryboardScene &scene : projects.storyboardScenes()) {
        if (scene.uid == QLatin1String(uid))
            return &scene;
    }
    return nullptr;
}

} // namespace

TEST(ScriptStepProgramService, ALengthAndALineGoOutAsOneEditAndACharacterAsOneCastCall)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_NE(requests, nullptr);
    StoryboardProductionView *production = openStreet(started, [&](StoryboardProductionView &shown) {
        return shown.state().stage().didResolveInitialStage && projects->storyboardScenes().size() == 6;
    });
    ASSERT_NE(production, nullptr);

    // The script stage: its scenes, and the first one opened under its row.
    production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("script"); });
    ASSERT_TRUE(waitUntil([&] { return production->scriptStep() && production->scriptStep()->isVisible(); }));
    ScriptStepScenes &step = *production->scriptStep();
    EXPECT_EQ(step.rows().size(), 6);
    EXPECT_FALSE(production->stagePlaceholder()->isVisible());
    step.openScene(QStringLiteral("scene-street-1"));
    ASSERT_NE(step.editor(), nullptr);
    ScriptSceneEditor *editor = step.editor();
    ASSERT_TRUE(waitUntil([&] { return editor->model().loaded(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(editor->model().readError().has_value());
    EXPECT_TRUE(editor->promptEditor()->isVisible());
    EXPECT_EQ(editor->promptEditor()->toPlainText(),
        QStringLiteral("Rain over a narrow street at night; neon signs ripple in the puddles."));
    ASSERT_EQ(editor->lineEditors().size(), 1);

    // One longer second and a changed line: one edit_scene with exactly those.
    const int editsBefore = qa.toolCalls(QLatin1String("edit_scene"));
    const int castBefore = qa.toolCalls(QLatin1String("set_scene_cast"));
    editor->moreButton()->click();
    editor->lineEditors().front()->setPlainText(QStringLiteral("He said he would wait by the tram."));
    EXPECT_TRUE(step.dirty());
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return step.editor() == nullptr; }, std::chrono::seconds(30)))
        << (editor && editor->model().saveError() ? editor->model().saveError()->toStdString() : std::string());
    EXPECT_EQ(qa.toolCalls(QLatin1String("edit_scene")) - editsBefore, 1);
    EXPECT_EQ(qa.toolCalls(QLatin1String("set_scene_cast")) - castBefore, 0);
    const QJsonObject sent = qa.toolArguments(QLatin1String("edit_scene")).back();
    EXPECT_EQ(sent.value(QStringLiteral("scene")).toObject(),
        (QJsonObject{{QStringLiteral("uid"), QStringLiteral("scene-street-1")}}));
    EXPECT_EQ(sent.value(QStringLiteral("patch")).toObject(),
        (QJsonObject{{QStringLiteral("duration"), 6},
            {QStringLiteral("dialogue"), QJsonArray{QJsonObject{{QStringLiteral("speaker"), QStringLiteral("Mara")},
                                             {QStringLiteral("text"), QStringLiteral("He said he would wait by the tram.")}}}}}));
    ASSERT_TRUE(waitUntil([&] {
        const StoryboardScene *scene = stepSceneOf(*projects, "scene-street-1");
        return scene && scene->duration == 6;
    }, std::chrono::seconds(30)));

    // Opened again: Theo added from the menu is one cast call, and no edit.
    step.openScene(QStringLiteral("scene-street-1"));
    ASSERT_NE(step.editor(), nullptr);
    editor = step.editor();
    ASSERT_TRUE(waitUntil([&] { return editor->model().loaded(); }, std::chrono::seconds(30)));
    EXPECT_EQ(editor->lengthLabel()->text(), QStringLiteral("6 s"));
    QAction *theo = nullptr;
    for (QAction *action : editor->addCharacterButton()->menu()->actions()) {
        if (action->text() == QLatin1String("Theo"))
            theo = action;
    }
    ASSERT_NE(theo, nullptr);
    theo->trigger();
    editor->pressSave();
    ASSERT_TRUE(waitUntil([&] { return step.editor() == nullptr; }, std::chrono::seconds(30)))
        << (editor && editor->model().saveError() ? editor->model().saveError()->toStdString() : std::string());
    EXPECT_EQ(qa.toolCalls(QLatin1String("edit_scene")) - editsBefore, 1);
    ASSERT_EQ(qa.toolCalls(QLatin1String("set_scene_cast")) - castBefore, 1);
    const QJsonObject cast = qa.toolArguments(QLatin1String("set_scene_cast")).back();
    EXPECT_EQ(cast.value(QStringLiteral("mode")).toString(), QStringLiteral("add"));
    EXPECT_EQ(cast.value(QStringLiteral("scene")).toObject().value(QStringLiteral("uid")).toString(),
        QStringLiteral("scene-street-1"));
    ASSERT_TRUE(waitUntil([&] {
        const StoryboardScene *scene = stepSceneOf(*projects, "scene-street-1");
        return scene && scene->inFrame.contains(QStringLiteral("Theo"));
    }, std::chrono::seconds(30)));

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    QTest::qWait(500);
}
