// The script step's rows in the program as main() puts it together, on the seeded stand-in: a switch away from a
// scene with unsaved edits asks "Discard changes?" (Keep editing keeps them, Discard opens the other scene); a row's
// arrow moves its scene up on the service and the list follows; "Insert scene after" asks for a scene after that row.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditor.h"
#include "Tessary/storyboard/ui/script/ScriptSceneEditorModel.h"
#include "Tessary/storyboard/ui/script/ScriptStepScenes.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

QToolButton *rowButton(ScriptStepScenes &step, int row, const char *name)
{
    const QList<QWidget *> rows = step.rows();
    return row < rows.size() ? rows.at(row)->findChild<QToolButton *>(QString::fromLatin1(name)) : nullptr;
}

// The question up now (one closed before may still wait for its deletion).
QMessageBox *discardQuestion(QWidget *view)
{
    for (QMessageBox *box : view->findChildren<QMessageBox *>(QStringLiteral("scriptDiscardQuestion"))) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

QStringList order(const StoryboardProjects &projects)
{
    QStringList uids;
    for (const StoryboardScene &scene : projects.storyboardScenes())
        uids.append(scene.uid);
    return uids;
}

} // namespace

TEST(ScriptStepGuardProgramService, UnsavedEditsAreDroppedOnlyAfterTheQuestionAndAnArrowMovesTheSceneOnTheService)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    StoryboardProductionView *production = openSeededStoryboard(started, QStringLiteral("Rainy Street"));
    ASSERT_NE(production, nullptr);
    production->state().editStage([](ProductionState::Stage &stage) { stage.activeStage = QStringLiteral("script"); });
    ASSERT_TRUE(waitUntil([&] { return production->scriptStep() && production->scriptStep()->isVisible(); }));
    ScriptStepScenes &step = *production->scriptStep();
    ASSERT_EQ(step.rows().size(), 6);

    // The first scene, opened from its row, then edited.
    rowButton(step, 0, "scriptStepEdit")->click();
    ASSERT_NE(step.editor(), nullptr);
    ScriptSceneEditor *first = step.editor();
    ASSERT_TRUE(waitUntil([&] { return first->model().loaded(); }, std::chrono::seconds(30)));
    first->promptEditor()->setPlainText(QStringLiteral("Rain over the square."));
    ASSERT_TRUE(step.dirty());
    EXPECT_TRUE(production->state().guards().scriptDirty);
    EXPECT_FALSE(rowButton(step, 0, "scriptStepMoveUp")->isEnabled());

    // Another row: the question; Keep editing keeps the first scene open with its edit.
    rowButton(step, 1, "scriptStepEdit")->click();
    QMessageBox *question = discardQuestion(production);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Discard changes?"));
    question->reject();
    ASSERT_TRUE(waitUntil([&] { return !production->state().guards().scriptSwitch; }));
    EXPECT_EQ(step.editor(), first);
    EXPECT_EQ(first->promptEditor()->toPlainText(), QStringLiteral("Rain over the square."));
    EXPECT_EQ(step.openUID(), QStringLiteral("scene-street-1"));

    // Asked again and discarded: the second scene opens with a fresh editor; nothing was saved.
    const int edits = started.qa.toolCalls(QLatin1String("edit_scene"));
    rowButton(step, 1, "scriptStepEdit")->click();
    question = discardQuestion(production);
    ASSERT_NE(question, nullptr);
    QAbstractButton *discard = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == QStringLiteral("Discard changes"))
            discard = button;
    }
    ASSERT_NE(discard, nullptr);
    discard->click();
    ASSERT_TRUE(waitUntil([&] { return step.openUID() == projects->storyboardScenes().at(1).uid; }));
    EXPECT_NE(step.editor(), nullptr);
    EXPECT_FALSE(production->state().guards().scriptDirty);
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("edit_scene")), edits);
    // Its own row's button closes it at once (no edits).
    rowButton(step, 1, "scriptStepEdit")->click();
    ASSERT_TRUE(waitUntil([&] { return !step.openUID(); }));

    // The third scene moved up: the service's order follows and so does the list.
    const QStringList before = order(*projects);
    const int moves = started.qa.toolCalls(QLatin1String("move_scene"));
    rowButton(step, 2, "scriptStepMoveUp")->click();
    QStringList expected = before;
    expected.swapItemsAt(1, 2);
    ASSERT_TRUE(waitUntil([&] { return order(*projects) == expected; }, std::chrono::seconds(30)))
        << order(*projects).join(u',').toStdString();
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("move_scene")) - moves, 1);
    ASSERT_TRUE(waitUntil([&] { return step.rows().size() == 6; }));

    // "Insert scene after" on the second row asks for a scene after it.
    QMenu *menu = step.rowMenu(projects->storyboardScenes().at(1).uid);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions().at(1)->isEnabled());
    menu->actions().at(1)->trigger();
    ASSERT_TRUE(production->state().sheets().insertion.has_value());
    ASSERT_TRUE(production->state().sheets().insertion->after.has_value());
    EXPECT_EQ(production->state().sheets().insertion->after->uid, projects->storyboardScenes().at(1).uid);
    menu->deleteLater();
    production->state().editSheets([](ProductionState::Sheets &sheets) { sheets.insertion.reset(); });
    waitForQuietStandIn(started.qa);
}
