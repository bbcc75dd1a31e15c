// A new film with a director, as a person makes it in the program's own window on the seeded stand-in: the Films
// row, an idea typed on the director's line, "Start a film with …", the brief sheet's portrait format, Continue and
// "Open the film", "Start the film" in the film workspace and Send at the quoted price. The director's reply is priced
// once and delivered once, only after Send, under the operation it was priced with, and charged that price once; the
// new film's conversation shows the person's brief and the director's answer, the top bar names the film's format,
// and its Script step shows the three scenes the director wrote. Then the film is made step by step, each paid start
// charged once, only after its confirmation and at the price shown: the frames, the director's clips ("Shoot all"),
// the assembled film; "Edit the cut" opens its clips in a Studio project of the film's portrait format, where the
// first clip is trimmed on the timeline and the cut is exported to a chosen MP4 file, read with ffprobe (H.264 and
// AAC, 1080 × 1920, as long as the trimmed cut) and measured at the project's loudness.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootTopBar.h"
#include "Tessary/app/RootView.h"
#include "Tessary/directors/DirectorBriefView.h"
#include "Tessary/directors/DirectorShowcaseView.h"
#include "Tessary/directors/DirectorsHomeView.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storychat/StoryChatLists.h"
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
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/editlab/document/EditLabDocument.h"
#include "Tessary/editlab/document/EditLabFilmExport.h"
#include "Tessary/editstudio/projects/EditTheCutCard.h"
#include "Tessary/editstudio/projects/EditTheCutRun.h"
#include "Tessary/editstudio/kit/LabControls.h"
#include "Tessary/editstudio/studio/EditLabView.h"
#include "Tessary/editstudio/timeline/EditStudioTimeline.h"
#include "Tessary/editstudio/timeline/TimelineContent.h"
#include "Tessary/storyboard/ui/production/AssemblyStep.h"
#include "Tessary/storychat/workspace/StoryChatStatusPanel.h"
#include "tests/app/journeys/SignInFromWelcome.h"
#include "tests/editlab/support/FilmChecks.h"
#include "tests/support/ScriptedFileChooser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace tessary;
using namespace tessary::test;
using namespace tessary::test::journeys;
using namespace std::chrono_literals;

namespace film_journey {

// What the seeded account's assembly of a film costs.
constexpr double kAssemblyCredits = 20;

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

// The charges of the paid production actions (and the director's runs) of `action`, each once per op_id.
QJsonArray paidCharges(const QAService &qa, const char *action)
{
    QJsonArray charges;
    for (const QJsonValue &entry : shownControl(qa, "/__paid-actions").value(QStringLiteral("ledger")).toObject()) {
        if (entry[QStringLiteral("action")].toString() == QLatin1String(action))
            charges.append(entry);
    }
    return charges;
}

// The timeline's lane of the film's clips.
std::optional<qsizetype> mainLane(const editstudio::EditStudioTimeline &timeline)
{
    const QList<editstudio::TimelineLayout::Lane> &lanes = timeline.content().lanes();
    for (qsizetype index = 0; index < lanes.size(); ++index) {
        if (lanes[index].kind == editstudio::TimelineLayout::Kind::main)
            return index;
    }
    return std::nullopt;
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

TEST(FilmJourney, ABriefToADirectorBecomesAFilmWhoseCutIsTrimmedInTheStudioAndExportedAsAnMP4)
{
    RealTimeProgram started;
    // The person's answers to the save panels, and the folder they save into.
    const auto chooser = std::make_shared<ScriptedFileChooser>();
    QTemporaryDir exports;
    ASSERT_TRUE(exports.isValid());
    started.prepare = [chooser](AppEnvironment &environment) { environment.fileChooser = chooser; };
    // Signed in with the seeded account, as it is seeded. The test build signs in from the welcome (the service's
    // sign-in is on its https listener, under the test CA); the program `make run` builds reaches the stand-in
    // through the QA variables, as `make run` starts it.
#ifdef TESSARY_TEST_HOOKS
    WelcomeSignIn signIn;
    ASSERT_NO_FATAL_FAILURE(signInFromWelcome(started, signIn));
#else
    ASSERT_NO_FATAL_FAILURE(startInRealTime(started));
#endif
    StoryChatLists &lists = *StoryChatLists::of(started.model());
    QStringList seededFilms;
    for (const StoryChatConversation &film : lists.storyChatFilms())
        seededFilms.append(film.id);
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
    brief->formatCard(QStringLiteral("9:16"))->click();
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
    // Charged once, at the price the question named.
    const QJsonObject messages = shownControl(started.qa, "/__storychat-session").value(QStringLiteral("messages")).toObject();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.begin()->toObject().value(QStringLiteral("credits")).toDouble(), 4);
    EXPECT_EQ(messages.begin()->toObject().value(QStringLiteral("charges")).toInt(), 1);
    // The one delivery went to the new film's own thread, with the brief.
    const std::vector<QJsonObject> sends = started.qa.toolArguments(QLatin1String("storychat_send_message"));
    const auto delivery = std::find_if(sends.begin(), sends.end(),
        [](const QJsonObject &message) { return message.value("confirm").toBool(); });
    ASSERT_NE(delivery, sends.end());
    EXPECT_EQ(delivery->value("thread_id").toVariant().toString(), state.selected()->id);
    EXPECT_TRUE(delivery->value("content").toString().contains(idea));
    // The films: the new one, first, under its idea, then the four seeded ones; no other thread among them.
    ASSERT_TRUE(waitUntil([&] { return qsizetype(lists.storyChatFilms().size()) > seededFilms.size(); }, 30s))
        << "the new film is never listed";
    QStringList listedFilms;
    for (const StoryChatConversation &film : lists.storyChatFilms())
        listedFilms.append(film.id);
    EXPECT_EQ(listedFilms.join(u' ').toStdString(), (QStringList{state.selected()->id} + seededFilms).join(u' ').toStdString());
    EXPECT_EQ(lists.storyChatFilms().front().project.title.toStdString(), idea.toStdString());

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
    // The top bar names the film's own format.
    auto *topBar = window.findChild<RootTopBar *>();
    ASSERT_NE(topBar, nullptr);
    static const QRegularExpression portraitSubtitle(QStringLiteral("^3 scenes · 9:16( · [0-9]+:[0-9]{2})?$"));
    EXPECT_TRUE(waitUntil([&] {
        return topBar->filmSubtitleLabel()->isVisible() && portraitSubtitle.match(topBar->filmSubtitleLabel()->text()).hasMatch();
    }, 30s)) << topBar->filmSubtitleLabel()->text().toStdString();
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

    // Video: the Video row, "Shoot all" at the director's price, its question's "Shoot for …"; the director's run
    // is charged once, at the price shown, and every scene's clip comes.
    ASSERT_NO_FATAL_FAILURE(clickStage(*workspace, StoryChatStage::video));
    StepSummaryBar *videoBar = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        videoBar = summaryBarOf(*pane, QStringLiteral("videos"));
        return videoBar && videoBar->model().primary && videoBar->model().primary->id == u"shoot.all"
            && !videoBar->model().primary->disabled && videoBar->model().primary->price
            && videoBar->primaryButton()->isEnabled();
    }, 30s)) << (videoBar && videoBar->model().primary ? videoBar->model().primary->hint.toStdString() : "no bar");
    const std::optional<double> shootPrice = creditsIn(*videoBar->model().primary->price);
    ASSERT_TRUE(shootPrice.has_value()) << videoBar->model().primary->price->toStdString();
    QTest::mouseClick(videoBar->primaryButton(), Qt::LeftButton);
    auto *statusPanel = workspace->findChild<StoryChatStatusPanel *>();
    ASSERT_NE(statusPanel, nullptr);
    QMessageBox *shootQuestion = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        shootQuestion = statusPanel->shootAllQuestion();
        return shootQuestion && shootQuestion->isVisible();
    }, 30s));
    QAbstractButton *shoot = buttonStartingWith(*shootQuestion, QStringLiteral("Shoot for "));
    ASSERT_NE(shoot, nullptr) << shownTexts(*shootQuestion).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(creditsIn(shoot->text()), shootPrice) << shoot->text().toStdString();
    EXPECT_TRUE(paidCharges(started.qa, "agent_run").isEmpty()) << "nothing charged before the confirmation";
    QTest::mouseClick(shoot, Qt::LeftButton);
    window.activateWindow();
    EXPECT_TRUE(waitUntil([&] {
        return everyScene([](const StoryboardScene &scene) { return scene.hasVideo && scene.videoURL.has_value(); });
    }, 90s)) << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    const QJsonArray runCharges = paidCharges(started.qa, "agent_run");
    ASSERT_EQ(runCharges.size(), 1) << "the run charged once";
    EXPECT_EQ(runCharges[0][QStringLiteral("credits")].toDouble(), *shootPrice) << "at the price shown";
    EXPECT_EQ(shownControl(started.qa, "/__director-runs").value(QStringLiteral("started")).toArray().size(), 1);
    EXPECT_TRUE(failures(*workspace).isEmpty()) << failures(*workspace).join(QStringLiteral(" | ")).toStdString();

    // The final film: the Assembly row, "Assemble film" at the service's price, its Confirm; one charge, and the
    // step offers the finished film.
    ASSERT_NO_FATAL_FAILURE(clickStage(*workspace, StoryChatStage::assembly));
    AssemblyStep *assembly = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        assembly = production->assemblyStep();
        return assembly && assembly->isVisible() && assembly->assembleButtons().size() == 2;
    }, 30s));
    PaidProductionButton *assemble = assembly->assembleButtons().front();
    EXPECT_EQ(assemble->objectName(), QStringLiteral("assemble.film")) << "every scene is shot";
    ASSERT_TRUE(waitUntil([&] { return assemble->priceCredits() == kAssemblyCredits; }, 30s))
        << assemble->label().toStdString();
    EXPECT_TRUE(assemble->button()->text().contains(QStringLiteral("20 cr"))) << assemble->button()->text().toStdString();
    QTest::mouseClick(assemble->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return assemble->confirmationDialog() != nullptr; }, 30s));
    QAbstractButton *confirmAssembly = assemble->dialogButton(QStringLiteral("Confirm · 20 cr"));
    ASSERT_NE(confirmAssembly, nullptr);
    EXPECT_TRUE(paidCharges(started.qa, "export_film").isEmpty()) << "nothing charged before the confirmation";
    QTest::mouseClick(confirmAssembly, Qt::LeftButton);
    window.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return assembly->openFilmButton() && assembly->openFilmButton()->isVisible(); }, 90s))
        << assembly->exportStatus()->text().toStdString() << " | "
        << failures(*workspace).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(assembly->exportStatus()->text(), QStringLiteral("The film is assembled"));
    const QJsonArray assemblyCharges = paidCharges(started.qa, "export_film");
    ASSERT_EQ(assemblyCharges.size(), 1) << "the assembly charged once";
    EXPECT_EQ(assemblyCharges[0][QStringLiteral("credits")].toDouble(), kAssemblyCredits);

    // "Edit the cut": the film's three clips on the Studio's timeline.
    auto *cut = qobject_cast<editstudio::EditTheCutCard *>(assembly->editTheCutCard());
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(waitUntil([&] { return cut->shotClipCount() == 3; }, 30s)) << cut->shotClipCount();
    auto *editCut = cut->findChild<QPushButton *>(QStringLiteral("editTheCut.main"));
    ASSERT_NE(editCut, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editCut->isVisible() && editCut->isEnabled(); }, 30s));
    QTest::mouseClick(editCut, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root.face() == RootView::Face::studio; }, 60s))
        << cut->run()->status().toStdString();
    editstudio::EditLabView *studio = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        studio = window.findChild<editstudio::EditLabView *>();
        return studio && studio->isVisible() && studio->document() && studio->document()->recipe().segments.size() == 3
            && studio->document()->hasPreviewTimeline() && studio->document()->previewStatus().isEmpty();
    }, 60s));
    editlab::EditLabDocument &document = *studio->document();
    EXPECT_TRUE(document.isLinkedToFilm());
    // A project of the film's portrait format, as its Project tab shows it.
    ASSERT_TRUE(document.recipe().output.has_value());
    EXPECT_EQ(document.recipe().output->width.value_or(0), 1080);
    EXPECT_EQ(document.recipe().output->height.value_or(0), 1920);
    auto *sizes = studio->findChild<editstudio::LabChips *>(QStringLiteral("studio.inspector.project.sizes"));
    ASSERT_NE(sizes, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return std::any_of(sizes->chips().begin(), sizes->chips().end(), [](const editstudio::LabChip *chip) {
            return chip->isSelectedChip() && chip->option().label == u"9:16 · Vertical";
        });
    }, 10s));
    // Three clips of three seconds, once their lengths are read.
    EXPECT_TRUE(waitUntil([&] { return document.totalDuration() > 8.5; }, 30s)) << document.totalDuration();
    const double fullCut = document.totalDuration();
    EXPECT_NEAR(fullCut, 9, 0.1);

    // Trim the first clip: its right end dragged one second to the left on the timeline.
    auto *timeline = studio->findChild<editstudio::EditStudioTimeline *>();
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(waitUntil([&] { return timeline->isVisible() && mainLane(*timeline).has_value(); }, 20s));
    editstudio::TimelineCanvas &canvas = *timeline->canvas();
    const double firstEnd = document.recipe().segments[0].end.value_or(fullCut / 3);
    const int lane = int(*mainLane(*timeline));
    const QPoint grip = QPointF(canvas.viewX(firstEnd) - 5, canvas.viewLaneTop(lane) + 10).toPoint();
    const int second = int(std::lround(canvas.pps()));
    QTest::mousePress(canvas.viewport(), Qt::LeftButton, {}, grip);
    ASSERT_TRUE(canvas.trimming().has_value()) << "the clip's right grip";
    QTest::mouseMove(canvas.viewport(), grip - QPoint(second / 2, 0));
    QTest::mouseMove(canvas.viewport(), grip - QPoint(second, 0));
    QTest::mouseRelease(canvas.viewport(), Qt::LeftButton, {}, grip - QPoint(second, 0));
    ASSERT_TRUE(waitUntil([&] { return document.totalDuration() < fullCut - 0.5; }, 10s)) << document.totalDuration();
    const double trimmedCut = document.totalDuration();
    EXPECT_NEAR(trimmedCut, fullCut - 1, 0.1);

    // Export an MP4 to the chosen file: the film as it is cut, with its picture and its sound.
    const QString chosen = QDir(exports.path()).filePath(QStringLiteral("The keeper's cut.mp4"));
    chooser->answers.push_back(chosen);
    auto *exportButton = studio->findChild<QAbstractButton *>(QStringLiteral("studio.topbar.render"));
    ASSERT_NE(exportButton, nullptr);
    ASSERT_TRUE(waitUntil([&] { return exportButton->isVisible() && exportButton->isEnabled(); }, 20s));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    editlab::EditLabFilmExport *filmExport = editlab::EditLabFilmExport::of(document);
    ASSERT_TRUE(waitUntil([&] { return filmExport->lastReport().has_value() && !filmExport->exporting(); }, 180s))
        << filmExport->exportStage().toStdString() << " | " << document.failure().value_or(QString()).toStdString();
    ASSERT_TRUE(QFileInfo::exists(chosen)) << exports.path().toStdString();
    const QJsonObject probe = testmedia::probeOf(chosen);
    QStringList codecs;
    double pictureSeconds = 0;
    double frame = 0;
    QSize pictureSize;
    for (const QJsonValue &stream : probe.value(QStringLiteral("streams")).toArray()) {
        codecs << stream[QStringLiteral("codec_type")].toString() + u'/' + stream[QStringLiteral("codec_name")].toString();
        if (stream[QStringLiteral("codec_type")].toString() == u"video") {
            pictureSize = QSize(stream[QStringLiteral("width")].toInt(), stream[QStringLiteral("height")].toInt());
            pictureSeconds = stream[QStringLiteral("duration")].toString().toDouble();
            const QStringList rate = stream[QStringLiteral("avg_frame_rate")].toString().split(u'/');
            if (rate.size() == 2 && rate[0].toDouble() > 0)
                frame = rate[1].toDouble() / rate[0].toDouble();
        }
    }
    codecs.sort();
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("audio/aac"), QStringLiteral("video/h264")}));
    EXPECT_EQ(pictureSize, QSize(1080, 1920)) << "the film's portrait format";
    ASSERT_GT(frame, 0);
    EXPECT_NEAR(pictureSeconds, trimmedCut, frame + 1e-6) << "the trimmed cut, within a frame";
    EXPECT_NEAR(probe[QStringLiteral("format")][QStringLiteral("duration")].toString().toDouble(), trimmedCut, 2 * frame + 0.03);
    // At the loudness the film's project asks for.
    const std::optional<double> loudness = document.recipe().loudness;
    ASSERT_TRUE(loudness.has_value());
    EXPECT_NEAR(testmedia::oracleLoudness(chosen), *loudness, 0.5);
    EXPECT_EQ(chooser->count(ScriptedFileChooser::Panel::save), 1) << "the film's file only: the project is saved already";
    EXPECT_EQ(paidCharges(started.qa, "agent_run").size(), 1);
    EXPECT_EQ(paidCharges(started.qa, "export_film").size(), 1);
    EXPECT_EQ(sceneStarts(started.qa).size(), 3) << "the Studio's export is made on this computer, charged nothing";
}
