// A new film with a director, as a person makes it in the program's own window on the seeded stand-in: the Films
// row, an idea typed on the director's line, "Start a film with …", the brief sheet's Continue and "Open the film",
// "Start the film" in the film workspace and Send at the quoted price. The director's reply is priced once and
// delivered once, only after Send; the new film's conversation shows the person's brief and the director's answer,
// and its Script step shows the three scenes the director wrote.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/directors/DirectorBriefView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatStagePane.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/SheetDialog.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/ProductionState.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBar.h"
#include "tests/app/journeys/ProgramInRealTime.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;
using namespace std::chrono_literals;

namespace film_journey {

// How many times the director's reply was priced (asked without confirm) and delivered (confirm true).
std::pair<int, int> pricedAndDelivered(const QAService &qa)
{
    int priced = 0;
    int delivered = 0;
    for (const QJsonObject &message : qa.toolArguments(QLatin1String("storychat_send_message")))
        ++(message.value("confirm").toBool() ? delivered : priced);
    return {priced, delivered};
}

// What a stand-in's control route shows now.
QJsonObject shownControl(const QAService &qa, const char *route)
{
    return QJsonDocument::fromJson(qa.controlRequest("GET", QString::fromLatin1(route))).object();
}

// The scene renders started so far, each with its scene, kind, op_id and the credits charged.
QJsonArray sceneStarts(const QAService &qa)
{
    return shownControl(qa, "/__scene-starts").value(QStringLiteral("starts")).toArray();
}

// The credits a price text names ("· 12 cr", "Confirm · 4 cr").
std::optional<double> creditsIn(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("([0-9]+(?:[.,][0-9]+)?) cr"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).replace(u',', u'.').toDouble();
}

QAbstractButton *buttonStartingWith(const QMessageBox &question, const QString &text)
{
    for (QAbstractButton *button : question.buttons()) {
        if (button->text().startsWith(text))
            return button;
    }
    return nullptr;
}

// Presses the stage rail's row of `stage`, and waits for the pane to show that step of the film.
void clickStage(StoryChatWorkspaceView &workspace, StoryChatStage stage)
{
    StoryChatStageRow *found = nullptr;
    for (StoryChatStageRow *row : workspace.stageRail()->rows()) {
        if (row->stage() == stage)
            found = row;
    }
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(found, Qt::LeftButton);
    const std::optional<QString> step = embeddedProductionStep(stage);
    ASSERT_TRUE(step.has_value());
    StoryChatStagePane *pane = workspace.stagePane();
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && pane->productionView()
            && pane->productionView()->isVisible() && pane->productionView()->options().embeddedStage == *step;
    }, std::chrono::seconds(30)));
}

// The production view's summary bar, shown, while the view is on `stage`'s step.
StepSummaryBar *summaryBarOf(const StoryChatStagePane &pane, const QString &stage)
{
    StoryboardProductionView *production = pane.productionView();
    if (!production || production->state().stage().activeStage != stage)
        return nullptr;
    auto *bar = production->findChild<StepSummaryBar *>(QStringLiteral("productionSummaryBar"));
    return bar && bar->isVisible() ? bar : nullptr;
}

QString fieldValue(const StepSummaryBar &bar, const QString &id)
{
    for (const StepSummaryBarModel::Field &field : bar.model().fields) {
        if (field.id == id)
            return field.value;
    }
    return {};
}

} // namespace film_journey

using namespace film_journey;

TEST(FilmJourney, ABriefToADirectorBecomesAFilmWithItsConversationAndScriptAfterOnePricedSend)
{
    RealTimeProgram started;
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
    MainWindow &window = started.window();
    RootView &root = window.root();
    const QString idea = QStringLiteral("A lighthouse keeper waits in the fog for the last boat.");

    // The Films row: the directors' showcase with its idea line.
    auto *filmsRow = window.findChild<QAbstractButton *>(QStringLiteral("sidePanelRow.films"));
    ASSERT_NE(filmsRow, nullptr);
    QTest::mouseClick(filmsRow, Qt::LeftButton);
    DirectorsHomeView *home = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        home = window.findChild<DirectorsHomeView *>();
        return home && home->isVisible() && home->state() == DirectorsHomeState::list && home->showcase()
            && home->showcase()->currentDirector();
    }, 30s));
    DirectorShowcaseView *showcase = home->showcase();
    QTest::mouseClick(showcase->ideaField(), Qt::LeftButton);
    QTest::keyClicks(showcase->ideaField(), idea);
    ASSERT_TRUE(showcase->startButton()->isEnabled());
    EXPECT_TRUE(showcase->startButton()->text().startsWith(QStringLiteral("Start a film with ")))
        << showcase->startButton()->text().toStdString();
    QTest::mouseClick(showcase->startButton(), Qt::LeftButton);

    // The brief sheet: Continue to its review, then "Open the film".
    DirectorBriefView *brief = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        brief = home->briefSheet() ? qobject_cast<DirectorBriefView *>(home->briefSheet()->view()) : nullptr;
        return brief && brief->isVisible();
    }, 10s));
    EXPECT_EQ(brief->draft().idea, idea);
    brief->formatCard(QStringLiteral("16:9"))->click();
    ASSERT_TRUE(brief->primaryButton()->isEnabled());
    QTest::mouseClick(brief->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return brief->isReviewing(); }, 5s));
    EXPECT_EQ(brief->primaryButton()->text(), QStringLiteral("Open the film"));
    QTest::mouseClick(brief->primaryButton(), Qt::LeftButton);

    // The film workspace, making the new film: "Start the film" asks the reply's price before anything is sent.
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, 20s));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = window.findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->isVisible() && workspace->state().makingNewFilm();
    }, 20s));
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatNewFilmBar *bar = workspace->newFilmBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->startButton()->isEnabled(); }, 30s))
        << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    QTest::mouseClick(bar->startButton(), Qt::LeftButton);
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = workspace->paidSendQuestion()) != nullptr && question->isVisible(); }, 30s));
    QAbstractButton *send = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (question->buttonRole(button) == QMessageBox::AcceptRole)
            send = button;
    }
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->text(), QStringLiteral("Send · ≈ 4 cr"));
    EXPECT_EQ(pricedAndDelivered(started.qa), std::make_pair(1, 0)) << "priced, and nothing delivered before Send";
    QTest::mouseClick(send, Qt::LeftButton);
    window.activateWindow();

    // The new film opens on its conversation: the person's brief and the director's answer, not another thread's.
    ASSERT_TRUE(waitUntil([&] { return state.selected().has_value() && !state.session()->pending(); }, 60s))
        << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(state.messages().begin(), state.messages().end(),
            [](const StoryChatMessage &message) { return message.role == u"assistant"; });
    }, 30s));
    const auto userSaid = [&](const QString &text) {
        return std::any_of(state.messages().begin(), state.messages().end(),
            [&](const StoryChatMessage &message) { return message.role == u"user" && message.content.contains(text); });
    };
    EXPECT_TRUE(userSaid(idea));
    EXPECT_FALSE(userSaid(QStringLiteral("Make it rain.")));
    EXPECT_TRUE(std::any_of(state.messages().begin(), state.messages().end(), [](const StoryChatMessage &message) {
        return message.role == u"assistant" && message.content.contains(QStringLiteral("Here is the plan."));
    }));
    EXPECT_EQ(pricedAndDelivered(started.qa), std::make_pair(1, 1)) << "one reply, delivered once after Send";
    // The one delivery went to the new film's own thread, with the brief.
    const std::vector<QJsonObject> sends = started.qa.toolArguments(QLatin1String("storychat_send_message"));
    const auto delivery = std::find_if(sends.begin(), sends.end(),
        [](const QJsonObject &message) { return message.value("confirm").toBool(); });
    ASSERT_NE(delivery, sends.end());
    EXPECT_EQ(delivery->value("thread_id").toVariant().toString(), state.selected()->id);
    EXPECT_TRUE(delivery->value("content").toString().contains(idea));

    // The Script step shows the director's three scenes, and no failure.
    StoryChatStageRow *scriptRow = nullptr;
    for (StoryChatStageRow *row : workspace->stageRail()->rows()) {
        if (row->stage() == StoryChatStage::scenes)
            scriptRow = row;
    }
    ASSERT_NE(scriptRow, nullptr);
    QTest::mouseClick(scriptRow, Qt::LeftButton);
    StoryChatStagePane *pane = workspace->stagePane();
    ASSERT_TRUE(waitUntil([&] {
        return pane->content() == StoryChatPaneContent::production && pane->productionView()
            && pane->productionView()->isVisible() && pane->productionView()->options().embeddedStage == u"script";
    }, 30s));
    EXPECT_TRUE(waitUntil([&] { return state.idea()->scenes().size() == 3; }, 30s))
        << "scenes " << state.idea()->scenes().size();
    EXPECT_TRUE(waitUntil([&] { return shows(*workspace, QStringLiteral("A wide shot opens on the place")); }, 30s))
        << shownTexts(*workspace).mid(0, 40).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(failures(*workspace).isEmpty()) << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(pricedAndDelivered(started.qa), std::make_pair(1, 1));
    EXPECT_TRUE(shownControl(started.qa, "/__workspace").value(QStringLiteral("unpricedDeliveries")).toArray().isEmpty())
        << "the reply was delivered under the operation it was priced with";

    // Frames: the Frames row, the step's "Draw 3 missing frames" with its price, the estimate confirmed; each
    // scene's frame is started once, and the starts together cost the price shown.
    ASSERT_NO_FATAL_FAILURE(clickStage(*workspace, StoryChatStage::frames));
    StoryboardProductionView *production = pane->productionView();
    StepSummaryBar *framesBar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        framesBar = summaryBarOf(*pane, QStringLiteral("frames"));
        return framesBar && framesBar->model().primary && !framesBar->model().primary->disabled
            && framesBar->primaryButton()->isEnabled();
    }, 30s)) << (framesBar ? framesBar->model().note.value_or(QString()).toStdString() : "no bar");
    const StepSummaryBarModel::Action draw = *framesBar->model().primary;
    EXPECT_EQ(draw.label, QStringLiteral("Draw 3 missing frames"));
    const std::optional<double> framesPrice = creditsIn(draw.price.value_or(QString()));
    ASSERT_TRUE(framesPrice.has_value()) << draw.price.value_or(QString()).toStdString();
    EXPECT_TRUE(sceneStarts(started.qa).isEmpty()) << "nothing started before the confirmation";
    QTest::mouseClick(framesBar->primaryButton(), Qt::LeftButton);
    QMessageBox *estimate = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        estimate = production->confirmations().box(ProductionConfirmation::estimate);
        return estimate && estimate->isVisible();
    }, 20s));
    QAbstractButton *go = buttonStartingWith(*estimate, QStringLiteral("Continue with this estimate"));
    ASSERT_NE(go, nullptr) << shownTexts(*estimate).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(sceneStarts(started.qa).isEmpty()) << "nothing started before the confirmation";
    QTest::mouseClick(go, Qt::LeftButton);
    window.activateWindow();
    StoryboardProjects *projects = StoryboardProjects::of(started.model());
    const auto everyScene = [&](const std::function<bool(const StoryboardScene &)> &done) {
        const std::vector<StoryboardScene> &scenes = projects->storyboardScenes();
        return scenes.size() == 3 && std::all_of(scenes.begin(), scenes.end(), done);
    };
    EXPECT_TRUE(waitUntil([&] {
        return everyScene([](const StoryboardScene &scene) { return scene.imageURL.has_value(); });
    }, 90s)) << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(waitUntil([&] {
        StepSummaryBar *bar = summaryBarOf(*pane, QStringLiteral("frames"));
        return bar && fieldValue(*bar, QStringLiteral("drawn")) == u"3 of 3";
    }, 30s));
    const QJsonArray frameStarts = sceneStarts(started.qa);
    double framesCharged = 0;
    QSet<QString> frameScenes;
    for (const QJsonValue &start : frameStarts) {
        EXPECT_EQ(start[QStringLiteral("kind")].toString(), QStringLiteral("image"));
        framesCharged += start[QStringLiteral("charged")].toDouble();
        frameScenes.insert(start[QStringLiteral("scene")].toString());
    }
    EXPECT_EQ(frameStarts.size(), 3) << "one start per scene";
    EXPECT_EQ(frameScenes.size(), 3);
    EXPECT_EQ(framesCharged, *framesPrice) << "the starts cost the price shown";
    EXPECT_TRUE(shownControl(started.qa, "/__scene-starts").value(QStringLiteral("violations")).toArray().isEmpty());
    EXPECT_TRUE(failures(*workspace).isEmpty()) << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
}
