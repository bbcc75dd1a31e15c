// The script being written and then reviewed, in the program as main() puts it together, signed in to the seeded
// stand-in: a film made on the storyboards destination while the stand-in's writer adds a scene every 2.5 s shows
// the progress of its script, then, once written and marked for review, the screenplay with its cast and the
// priced rewrite of the whole script. Confirming the rewrite charges it once, for the quoted price; "Continue to
// Production" ends the review.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootView.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/production/WebStyleLayout.h"
#include "Tessary/storyboard/ui/production/StoryboardWorkspaceView.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptProgress.h"
#include "Tessary/storyboard/ui/production/ProductionFailures.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/app/service/StoryboardFilmOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include "Tessary/platform/async/Sleeper.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The stand-in's charges of an action, from its paid-actions ledger.
QJsonArray chargesOf(const QAService &qa, const char *action)
{
    const QJsonObject ledger = QJsonDocument::fromJson(qa.controlRequest("GET", QStringLiteral("/__paid-actions")))
                                   .object()
                                   .value(QStringLiteral("ledger"))
                                   .toObject();
    QJsonArray charges;
    for (const QJsonValue &entry : ledger) {
        if (entry.toObject().value(QStringLiteral("action")).toString() == QLatin1String(action))
            charges.append(entry);
    }
    return charges;
}

} // namespace

TEST(ScriptProgressProgramService, AFilmBeingWrittenShowsItsProgressThenItsReviewAndTheRewriteIsChargedOnce)
{
    StartedProgramOnStandIn started;
    // The service writes a scene every 2.5 s of real time: the film's watch waits real passes too, as it does for a
    // person, so that it neither gives up before the script is written nor depends on how fast this machine is.
    started.prepare = [](AppEnvironment &environment) {
        environment.sleeper = std::shared_ptr<Sleeper>(&systemSleeper(), [](Sleeper *) {});
    };
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &service) {
        service.controlRequest("POST", QStringLiteral("/__storyboard"), R"({"scriptWriting": {"scenes": 2, "everyMs": 2500}})");
        service.controlRequest("POST", QStringLiteral("/__storychat-actions"), R"({"completeAfterPolls": 1})");
    }));
    QAService &qa = started.qa;
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ASSERT_NE(projects, nullptr);
    Defaults &defaults = *model.environment().defaults;
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_NE(requests, nullptr);
    ASSERT_TRUE(listStoryboards(started));

    // A new film: the service starts writing its script; the creation marks it for review, as the wizard does.
    ASSERT_TRUE(QCoro::waitFor(projects->createStoryboard(
        JSONValue::Object{{QStringLiteral("title"), JSONValue(QStringLiteral("Night Radio"))}},
        QStringLiteral("op-night-radio"), {})));
    const std::optional<QString> film = projects->selectedStoryboardID();
    ASSERT_TRUE(film.has_value());
    defaults.setValue(scriptReviewKey(*film), true);
    const StoryboardProject *made = projects->selectedStoryboardProject();
    ASSERT_NE(made, nullptr);
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, *made});

    StoryboardWorkspaceView *workspace = nullptr;
    StoryboardProductionView *production = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
            production = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
            return production && production->scriptProgress() && production->scriptProgress()->isVisible();
        },
        std::chrono::seconds(30)));
    StoryboardScriptProgress &progress = *production->scriptProgress();
    // Written so far: no scene yet, or the first (the watch reads on meanwhile); the dots, as the total is not said,
    // and the title in quotes, in place of the working area and the review.
    EXPECT_TRUE(progress.headline()->text() == QStringLiteral("AI is writing your script…")
        || progress.headline()->text() == QStringLiteral("Generating scenes 1/1…"))
        << progress.headline()->text().toStdString();
    EXPECT_TRUE(progress.dots()->isVisible());
    EXPECT_FALSE(progress.bar()->isVisible());
    EXPECT_EQ(progress.titleLabel()->text(), QStringLiteral("“Night Radio”"));
    EXPECT_FALSE(production->stagePlaceholder()->isVisible());
    EXPECT_TRUE(production->scriptPreview() == nullptr || !production->scriptPreview()->isVisible());

    // The watch reads the film again until its script is written; then the review takes the place.
    ASSERT_TRUE(waitUntil(
        [&] {
            StoryboardScriptPreview *preview = production->scriptPreview();
            return preview && preview->isVisible() && preview->cards().size() == 2;
        },
        std::chrono::seconds(60)));
    EXPECT_FALSE(progress.isVisible());
    StoryboardScriptPreview &preview = *production->scriptPreview();
    EXPECT_EQ(preview.sceneCountLabel()->text(), QStringLiteral("2 scenes"));
    EXPECT_EQ(preview.lengthLabel()->text(), QStringLiteral("0m 11s"));
    EXPECT_EQ(preview.titleLabel()->text(), QStringLiteral("Night Radio"));
    ASSERT_TRUE(waitUntil([&] { return preview.castChips().size() == 2; }));

    // The rewrite of the whole script, priced on coming on screen, confirmed for 60 credits: one charge.
    ASSERT_TRUE(waitUntil([&] { return preview.regenerateButton()->isEnabled(); }, std::chrono::seconds(30)))
        << preview.regenerateButton()->toolTip().toStdString();
    EXPECT_EQ(preview.regenerateButton()->toolTip(), QStringLiteral("Writes a new script on this project · 60 cr"));
    preview.regenerateButton()->click();
    QPushButton *confirm = preview.dialogButton(QStringLiteral("Confirm · 60 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return chargesOf(qa, "regenerate_script").size() == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return !preview.state().script()->busy(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(preview.state().script()->error().has_value())
        << preview.state().script()->error().value_or(QString()).toStdString();
    const QJsonArray charges = chargesOf(qa, "regenerate_script");
    ASSERT_EQ(charges.size(), 1);
    EXPECT_EQ(charges.at(0).toObject().value(QStringLiteral("credits")).toDouble(), 60);
    int confirmed = 0;
    for (const QJsonObject &sent : qa.toolArguments(QLatin1String("storychat_production_action"))) {
        if (sent.value(QStringLiteral("action")).toString() == QLatin1String("regenerate_script")
            && sent.value(QStringLiteral("confirm")).toBool()) {
            ++confirmed;
            EXPECT_EQ(sent.value(QStringLiteral("expected_cost")).toDouble(), 60);
        }
    }
    EXPECT_EQ(confirmed, 1);

    // Continue to Production: the mark goes and the working area comes back.
    preview.continueButton()->click();
    EXPECT_FALSE(defaults.contains(scriptReviewKey(*film)));
    EXPECT_FALSE(preview.isVisible());
    // The stand-alone view's working area is its web-style editor.
    ASSERT_NE(production->webLayout(), nullptr);
    EXPECT_TRUE(production->webLayout()->isVisible());
    EXPECT_FALSE(production->stagePlaceholder()->isVisible());

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    QTest::qWait(500);
}

// A film whose script the service could not write, on the storyboards destination: the failure card names the
// service's reason, read from the film's settings; "Try again" asks the price of writing the script again and, once
// confirmed, the service charges it once.
TEST(ScriptProgressProgramService, AFailedScriptShowsTheServicesReasonAndTryAgainIsChargedOnceConfirmed)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start([](QAService &service) {
        service.controlRequest("POST", QStringLiteral("/__storyboard"),
            R"({"scriptWriting": {"everyMs": 200, "fail": true, "error": "The premise needs a second character."}})");
    }));
    QAService &qa = started.qa;
    AppModel &model = started.model();
    RootView &root = started.window().root();
    StoryboardProjects *projects = StoryboardProjects::of(model);
    ShellRequests *requests = ShellRequests::of(model);
    ASSERT_TRUE(listStoryboards(started));
    ASSERT_TRUE(QCoro::waitFor(projects->createStoryboard(
        JSONValue::Object{{QStringLiteral("title"), JSONValue(QStringLiteral("Lone Keeper"))}},
        QStringLiteral("op-lone-keeper"), {})));
    const StoryboardProject *made = projects->selectedStoryboardProject();
    ASSERT_NE(made, nullptr);
    requests->setProjectViewRequest(ProjectViewRequest{ProjectView::storyboard, *made});

    StoryboardProductionView *production = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto *workspace = qobject_cast<StoryboardWorkspaceView *>(root.detail());
            production = workspace && workspace->showsProduction() ? workspace->production() : nullptr;
            return production && production->scriptFailureActions() && production->scriptFailureActions()->isVisible()
                && production->scriptError().has_value();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(production->scriptProgress()->failureText()->text(), QStringLiteral("The premise needs a second character."));
    PaidProductionButton *retry = production->scriptFailureActions()->retryButton();
    retry->button()->click();
    ASSERT_TRUE(waitUntil([&] { return retry->confirmationDialog() != nullptr; }, std::chrono::seconds(30)));
    QAbstractButton *confirm = retry->dialogButton(QStringLiteral("Confirm · 60 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return chargesOf(qa, "regenerate_script").size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(chargesOf(qa, "regenerate_script").at(0).toObject().value(QStringLiteral("credits")).toDouble(), 60);

    requests->requestTool(AppTool::home);
    projects->closeStoryboard();
    QTest::qWait(500);
}
