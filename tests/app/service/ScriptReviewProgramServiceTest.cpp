// The script review in the program as main() puts it together, signed in to the seeded stand-in: the storyboard
// "Rainy Street" marked for review opens on the storyboards destination as a screenplay of scene cards. Writing one
// scene again sends one free production action, drops its receipt once the turn completes and shows the new text
// after the reload; a failing rewrite says why under the cards. Editing a scene's length in place (the editor starts
// from the scene read in full) sends one edit_scene carrying only the length.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneCard.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptSceneEditor.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kReviewedFilm = QStringLiteral("6789a1c0f1e2d3c4b5a6978c");

const StoryboardScene *reviewedScene(const StoryboardProjects &projects, const char *uid)
{
    for (const StoryboardScene &scene : projects.storyboardScenes()) {
        if (scene.uid == QLatin1String(uid))
            return &scene;
    }
    return nullptr;
}

StoryboardScriptSceneCard *reviewCard(const StoryboardScriptPreview &preview, const char *uid)
{
    for (StoryboardScriptSceneCard *card : preview.cards()) {
        if (card->scene().uid == QLatin1String(uid))
            return card;
    }
    return nullptr;
}

// The production actions sent for one action (the review also prices the rewrite of the whole script on showing).
int actionCalls(const QAService &qa, const char *action)
{
    int count = 0;
    for (const QJsonObject &sent : qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (sent.value(QStringLiteral("action")).toString() == QLatin1String(action))
            ++count;
    }
    return count;
}

QStringList freeReceiptKeys(const Defaults &defaults)
{
    QStringList keys;
    for (const QString &key : defaults.keys()) {
        if (key.startsWith(QLatin1String("scene.free.")))
            keys << key;
    }
    return keys;
}

} // namespace

TEST(ScriptReviewProgramService, RewritesOneSceneForFreeAndEditsALengthInPlace)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &service) {
        service.controlRequest("POST", QStringLiteral("/__storychat-actions"), R"({"completeAfterPolls": 2})");
    }));
    QAService &qa = started.qa;
    AppModel &model = started.model();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);
    Defaults &defaults = *model.environment().defaults;
    // The film whose script was just written is marked for review.
    defaults.setValue(scriptReviewKey(kReviewedFilm), true);

    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_NE(requests, nullptr);
    ASSERT_TRUE(listStoryboards(started));
    const std::vector<StoryboardProject> made = projects->storyboardProjects(ProjectOrigin::storyboard);
    ASSERT_EQ(made.front().id, kReviewedFilm);
    StoryboardProductionView *production = openInProduction(started, made.front(), [](StoryboardProductionView &shown) {
        return shown.scriptPreview() && shown.scriptPreview()->cards().size() == 6;
    });
    ASSERT_NE(production, nullptr);
    StoryboardScriptPreview &preview = *production->scriptPreview();
    EXPECT_TRUE(preview.isVisible());
    EXPECT_FALSE(production->stagePlaceholder()->isVisible());
    const QString before = reviewedScene(*projects, "scene-street-1")->imagePrompt;

    // Scene 1 written again: while it runs the other cards' rewrite is off and the card shows its progress.
    const int actionsBefore = actionCalls(qa, "regenerate_scene_text");
    reviewCard(preview, "scene-street-1")->regenerateButton()->click();
    EXPECT_EQ(preview.state().regenerating(), QStringLiteral("scene-street-1"));
    EXPECT_NE(reviewCard(preview, "scene-street-1")->progress(), nullptr);
    EXPECT_FALSE(reviewCard(preview, "scene-street-4")->regenerateButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !preview.state().regenerating(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(preview.state().failure().has_value());
    EXPECT_EQ(actionCalls(qa, "regenerate_scene_text") - actionsBefore, 1);
    QJsonObject rewrite;
    for (const QJsonObject &sent : qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (sent.value(QStringLiteral("action")).toString() == QLatin1String("regenerate_scene_text"))
            rewrite = sent;
    }
    EXPECT_EQ(rewrite.value(QStringLiteral("parameters")).toObject(), (QJsonObject{{QStringLiteral("scene_index"), 0}}));
    EXPECT_TRUE(freeReceiptKeys(defaults).isEmpty()) << freeReceiptKeys(defaults).join(u' ').toStdString();
    // The quiet reload that follows the rewrite may still be on its way.
    ASSERT_TRUE(waitUntil([&] {
        const StoryboardScene *scene = reviewedScene(*projects, "scene-street-1");
        return scene && scene->imagePrompt.startsWith(QLatin1String("Scene 1, written again (1)"));
    }, std::chrono::seconds(30)));
    const StoryboardScene *rewritten = reviewedScene(*projects, "scene-street-1");
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NE(rewritten->imagePrompt, before);
    ASSERT_TRUE(waitUntil([&] {
        StoryboardScriptSceneCard *card = reviewCard(preview, "scene-street-1");
        return card && card->actionLabel() && card->actionLabel()->text() == rewritten->imagePrompt;
    }));
    EXPECT_TRUE(reviewCard(preview, "scene-street-4")->regenerateButton()->isEnabled());

    // A rewrite the service refuses: its reason under the cards, nothing reloaded, the receipt kept for a retry.
    qa.controlRequest("POST", QStringLiteral("/__storychat-actions"),
        R"({"failing": {"regenerate_scene_text": "The writer is resting."}})");
    reviewCard(preview, "scene-street-2")->regenerateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !preview.state().regenerating(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(preview.state().failure().has_value());
    EXPECT_TRUE(preview.state().failure()->contains(QLatin1String("The writer is resting.")))
        << preview.state().failure()->toStdString();
    EXPECT_TRUE(preview.failureLabel()->isVisible());
    EXPECT_EQ(preview.failureLabel()->text(), *preview.state().failure());
    EXPECT_EQ(freeReceiptKeys(defaults).size(), 1);
    EXPECT_TRUE(freeReceiptKeys(defaults).value(0).endsWith(QLatin1String(".scene-street-2.regenerate_scene_text")));
    qa.controlRequest("POST", QStringLiteral("/__storychat-actions"), R"({"failing": {}})");

    // Scene 3's length in place: one edit_scene with only the length.
    const qint64 length = reviewedScene(*projects, "scene-street-3")->duration;
    const int editsBefore = qa.toolCalls(QLatin1String("edit_scene"));
    reviewCard(preview, "scene-street-3")->editButton()->click();
    ASSERT_TRUE(waitUntil([&] { return preview.editor() != nullptr; }));
    StoryboardScriptSceneEditor *editor = preview.editor();
    // The editor starts from the scene read in full, not from the list's brief of it.
    EXPECT_EQ(editor->imagePromptEditor()->toPlainText(),
        QStringLiteral("A tram passes; its windows light both faces for a moment."));
    EXPECT_EQ(editor->videoPromptEditor()->toPlainText(), QStringLiteral("Light sweeps left to right."));
    editor->durationStepper()->setValue(int(length + 2));
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return preview.editor() == nullptr; }, std::chrono::seconds(30)));
    EXPECT_EQ(qa.toolCalls(QLatin1String("edit_scene")) - editsBefore, 1);
    const std::vector<QJsonObject> edits = qa.toolArguments(QLatin1String("edit_scene"));
    ASSERT_FALSE(edits.empty());
    EXPECT_EQ(edits.back().value(QStringLiteral("scene")).toObject(),
        (QJsonObject{{QStringLiteral("uid"), QStringLiteral("scene-street-3")}}));
    EXPECT_EQ(edits.back().value(QStringLiteral("patch")).toObject(),
        (QJsonObject{{QStringLiteral("duration"), int(length + 2)}}));
    ASSERT_TRUE(waitUntil([&] {
        const StoryboardScene *scene = reviewedScene(*projects, "scene-street-3");
        StoryboardScriptSceneCard *card = reviewCard(preview, "scene-street-3");
        return scene && scene->duration == length + 2 && card
            && card->lengthPill()->text() == QString::number(length + 2) + u's';
    }, std::chrono::seconds(30)));

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    QTest::qWait(500);
}
