// The director's decision cards on the film screen of the program as main() puts it together, on the seeded stand-in
// whose lighthouse film ends with a stop of the director: the banner opens the dock's card, the priced option is
// asked about with its whole price, and once confirmed the stand-in resolves it once (one charge) and receives the
// command as one new message to the director; the dock closes with the last card. The director's answer is noticed
// from another stage of the film, and "Open chat" goes back to the conversation.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatDock.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiScreenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kThread = QStringLiteral("th-seed-lighthouse");

// The lighthouse thread again, now ending with a stop whose recommended option costs 12.5 credits.
void addADecisionToTheLighthouse(QAService &qa)
{
    const auto steer = [&qa](const char *path, const QJsonObject &body) {
        qa.steer(path, body);
    };
    steer("/__workspace", QJsonObject{{"filmThreads", QJsonArray{QJsonObject{{"thread_id", kThread},
        {"storyboard_id", "6789a1c0f1e2d3c4b5a69788"}, {"title", "The Lighthouse Keeper"},
        {"messages", QJsonArray{
            QJsonObject{{"id", "lh-1"}, {"role", "user"}, {"content", "A keeper waits out a storm."}},
            QJsonObject{{"id", "lh-stop"}, {"role", "assistant"}, {"content", ""}, {"card_type", "agent_stop"}},
        }}}}}});
    steer("/__directors", QJsonObject{{"cards", QJsonObject{{"lh-stop", QJsonObject{{"card_type", "agent_stop"},
        {"metadata", QJsonObject{{"title", "Reshoot the storm?"}, {"scene_number", 3},
            {"options", QJsonArray{
                QJsonObject{{"label", "Reshoot"}, {"cost_credits", 12.5}, {"primary", true},
                    {"result_command", "Reshoot the storm scene in the rain"}},
                QJsonObject{{"label", "Keep it"}, {"cost_credits", 0}}}}}}}}}}});
}

} // namespace

TEST(FilmDecisionsProgramService, APricedDecisionIsConfirmedChargedOnceAndItsCommandReachesTheDirectorOnce)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start(addADecisionToTheLighthouse));
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    RootView &root = started.window().root();
    root.openFilm(kThread);
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    StoryChatDock *dock = workspace->dock();
    ASSERT_TRUE(waitUntil([&] { return dock->banner()->isVisible(); }, std::chrono::seconds(30)));
    EXPECT_EQ(dock->bannerLabel()->text(), u"1 decision from the director");
    const auto shown = [&started](const char *path) {
        return QJsonDocument::fromJson(started.qa.controlRequest("GET", QString::fromLatin1(path))).object();
    };
    const qsizetype messagesBefore = shown("/__storychat-session")["messages"].toObject().size();

    QTest::mouseClick(dock->banner(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dock->cards().size() == 1 && dock->panel()->isVisible(); }));
    StoryChatDecisionCapsule *reshoot = dock->cards().front()->optionButtons().front();
    EXPECT_EQ(reshoot->price(), u"\u00b7 12.5 cr");
    QTest::mouseClick(reshoot, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->decisionQuestion() != nullptr; }, std::chrono::seconds(10)));
    QMessageBox *question = workspace->decisionQuestion();
    EXPECT_EQ(question->text(), u"Choose this option?");
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : question->buttons()) {
        if (button->text() == u"Reshoot \u00b7 12.5 cr")
            confirm = button;
    }
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);

    // Resolved once with its one charge; the command goes to the director as one message; the dock closes.
    ASSERT_TRUE(waitUntil([&] { return shown("/__storychat-session")["messages"].toObject().size() > messagesBefore; },
        std::chrono::seconds(60)));
    QTest::qWait(300);
    const QJsonObject directors = shown("/__directors");
    ASSERT_EQ(directors["resolutions"].toArray().size(), 1);
    EXPECT_EQ(directors["resolutions"].toArray().first().toObject()["option_index"].toInt(), 0);
    ASSERT_EQ(directors["charges"].toArray().size(), 1);
    EXPECT_EQ(directors["charges"].toArray().first().toObject()["credits"].toDouble(), 12.5);
    const QJsonObject messages = shown("/__storychat-session")["messages"].toObject();
    ASSERT_EQ(messages.size(), messagesBefore + 1);
    QStringList contents;
    for (const QJsonValue &message : messages)
        contents << message.toObject()["content"].toString();
    EXPECT_TRUE(contents.contains(QStringLiteral("Reshoot the storm scene in the rain")));
    EXPECT_TRUE(state.decisions()->open().empty());
    EXPECT_FALSE(state.dockPanel());
    EXPECT_FALSE(dock->banner()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !state.session()->pending(); }, std::chrono::seconds(60)));

    // The director's answer, noticed from another stage of the film; "Open chat" goes back to the conversation.
    ASSERT_TRUE(waitUntil([&] { return state.session()->answered().has_value(); }, std::chrono::seconds(30)));
    EXPECT_FALSE(dock->answeredNotice()->isVisible()) << "the conversation shows it";
    state.saveStage(StoryChatStage::frames);
    ASSERT_TRUE(waitUntil([&] { return dock->answeredNotice()->isVisible(); }));
    EXPECT_EQ(dock->answeredLabel()->text(), u"The director answered: Here is the plan.");
    saveUiScreenshot(*workspace, QStringLiteral("FilmAnsweredNotice"));
    QTest::mouseClick(dock->openAnsweredButton(), Qt::LeftButton);
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::idea);
    EXPECT_FALSE(state.session()->answered());
    EXPECT_FALSE(dock->answeredNotice()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}
