// A new film from a brief in the program as main() puts it together, on the seeded stand-in: a complete brief handed
// to the root (as the chat's hand-off does) shows "Start the film" in the composer's place; the start prices one reply
// and asks without a ceiling to remember; Send makes one film, and the screen ends on its Idea stage with the
// conversation's history open. The same brief started again from the same chat message makes no second film. When
// the price cannot be had, the question still comes, without a price, and Cancel makes nothing.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatNewFilm.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceView.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSet>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// Presses "Start the film" once the film screen offers it, then Send in the question; the question's send label.
QString startAndSend(const StartedProgramOnStandIn &started, std::optional<AccountDirector> *director = nullptr)
{
    RootView &root = started.window().root();
    if (!waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "no film screen";
        return {};
    }
    StoryChatWorkspaceView *workspace = nullptr;
    const bool ready = waitUntil([&] {
        workspace = root.findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->newFilmBar()->isVisible() && workspace->newFilmBar()->startButton()->isEnabled();
    }, std::chrono::seconds(30));
    if (!ready) {
        ADD_FAILURE() << "Start the film never offered";
        return {};
    }
    if (director)
        *director = workspace->state().agent();
    QTest::mouseClick(workspace->newFilmBar()->startButton(), Qt::LeftButton);
    if (!waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "no question";
        return {};
    }
    QMessageBox *question = workspace->paidSendQuestion();
    // Send, and no button that remembers a ceiling.
    EXPECT_EQ(question->buttons().size(), 2);
    QAbstractButton *send = question->buttons().front()->text() == u"Cancel" ? question->buttons().back()
                                                                            : question->buttons().front();
    const QString label = send->text();
    QTest::mouseClick(send, Qt::LeftButton);
    return label;
}

} // namespace

TEST(FilmStartProgramService, AHandedOverBriefBecomesOneFilmOnItsIdeaStageAndAStartAgainMakesNoSecond)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    AppModel &model = started.model();
    const std::optional<QString> scope = WorkspaceToolHub::of(model)->accountScope();
    ASSERT_TRUE(scope);
    StoryChatBrief brief;
    brief.draft.idea = QStringLiteral("A ferry crossing at night, one lamp on deck.");
    brief.draft.duration = QStringLiteral("30");
    brief.draft.aspectRatio = QStringLiteral("16:9");
    brief.draft.language = QStringLiteral("en");
    brief.draft.agentID = QStringLiteral("agent-seed-keeper");
    brief.draft.agentScope = scope;
    brief.draft.chatHandoff = ChatHandoffLink{QStringLiteral("chat-seed"), QStringLiteral("msg-handoff-1")};

    RootView &root = started.window().root();
    root.startBrief(brief);
    std::optional<AccountDirector> director;
    const QString label = startAndSend(started, &director);
    EXPECT_EQ(label, u"Send \u00b7 \u2248 4 cr");
    auto *workspace = root.findChild<StoryChatWorkspaceView *>();
    ASSERT_NE(workspace, nullptr);
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return state.selected().has_value() && !state.session()->pending(); },
        std::chrono::seconds(60)))
        << state.session()->error().value_or(state.error().value_or(QStringLiteral("no error"))).toStdString();
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::idea);
    // The film opens on its conversation once the request's last read of it is in.
    EXPECT_TRUE(waitUntil([&] { return state.dockPanel() == StoryChatDockPanel::history; }, std::chrono::seconds(20)))
        << "dock panel " << (state.dockPanel() ? int(*state.dockPanel()) : -1);
    const QString film = state.selected()->id;
    const auto createdOps = [&started] {
        const QJsonArray ops = QJsonDocument::fromJson(started.qa.controlRequest("GET", QStringLiteral("/__workspace")))
                                   .object()["createdOps"].toArray();
        QSet<QString> unique;
        for (const QJsonValue &op : ops)
            unique.insert(op.toString());
        return unique;
    };
    const QSet<QString> opsOnce = createdOps();
    EXPECT_EQ(opsOnce.size(), 1);
    // The chat message the brief came from is told which film it became, made by the director.
    const std::vector<QJsonObject> marks = started.qa.toolArguments(QLatin1String("chat_make_film"));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.front().value(QStringLiteral("chat_id")).toString(), u"chat-seed");
    EXPECT_EQ(marks.front().value(QStringLiteral("message_id")).toString(), u"msg-handoff-1");
    EXPECT_EQ(marks.front().value(QStringLiteral("storyboard_id")).toString(), state.selected()->project.id);
    EXPECT_EQ(marks.front().value(QStringLiteral("mode")).toString(), u"agent");

    // The same hand-off's brief again before the screen, as after a restart: the same operations, so the same film.
    ASSERT_TRUE(director);
    state.setSelected(std::nullopt);
    state.setDraft(brief.draft);
    state.setAgent(director);
    (void)startAndSend(started);
    ASSERT_TRUE(waitUntil([&] { return state.selected().has_value() && !state.session()->pending(); },
        std::chrono::seconds(60)));
    QTest::qWait(500);
    EXPECT_EQ(createdOps(), opsOnce);
    ASSERT_TRUE(state.selected());
    EXPECT_EQ(state.selected()->id, film);
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}

TEST(FilmStartProgramService, APriceThatCannotBeHadIsAskedWithoutOneAndCancelMakesNoFilm)
{
    StartedProgramOnStandIn started;
    ASSERT_NO_FATAL_FAILURE(started.start());
    if (auto *consent = started.window().findChild<QMessageBox *>(QStringLiteral("usageConsent")))
        QTest::mouseClick(consent->escapeButton(), Qt::LeftButton);
    const std::optional<QString> scope = WorkspaceToolHub::of(started.model())->accountScope();
    ASSERT_TRUE(scope);
    (void)started.qa.controlRequest("POST", QStringLiteral("/__workspace"),
        QJsonDocument(QJsonObject{{QStringLiteral("estimateFails"), true}}).toJson());
    StoryChatBrief brief;
    brief.draft.idea = QStringLiteral("A ferry crossing at night, one lamp on deck.");
    brief.draft.duration = QStringLiteral("30");
    brief.draft.aspectRatio = QStringLiteral("16:9");
    brief.draft.language = QStringLiteral("en");
    brief.draft.agentID = QStringLiteral("agent-seed-keeper");
    brief.draft.agentScope = scope;
    RootView &root = started.window().root();
    root.startBrief(brief);
    ASSERT_TRUE(waitUntil([&] { return root.navigator().screen() == RootScreen::film(); }, std::chrono::seconds(30)));
    StoryChatWorkspaceView *workspace = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        workspace = root.findChild<StoryChatWorkspaceView *>();
        return workspace && workspace->newFilmBar()->isVisible() && workspace->newFilmBar()->startButton()->isEnabled();
    }, std::chrono::seconds(30)));
    const std::size_t pricesBefore = started.qa.toolArguments(QLatin1String("storychat_send_message")).size();
    QTest::mouseClick(workspace->newFilmBar()->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() != nullptr; }, std::chrono::seconds(30)));
    QMessageBox *question = workspace->paidSendQuestion();
    EXPECT_EQ(question->informativeText(), u"Charged per reply; the cost depends on the work.");
    QStringList labels;
    for (QAbstractButton *button : question->buttons())
        labels << button->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Send and pay with credits"))) << labels.join(u'|').toStdString();
    EXPECT_EQ(labels.size(), 2) << "no ceiling to remember";
    EXPECT_EQ(started.qa.toolArguments(QLatin1String("storychat_send_message")).size(), pricesBefore + 1);

    question->reject();
    StoryChatWorkspaceState &state = workspace->state();
    ASSERT_TRUE(waitUntil([&] { return workspace->paidSendQuestion() == nullptr; }));
    QTest::qWait(200);
    EXPECT_FALSE(state.session()->pending());
    EXPECT_EQ(started.qa.toolCalls(QLatin1String("storychat_create_thread")), 0);
    EXPECT_EQ(started.qa.toolArguments(QLatin1String("storychat_send_message")).size(), pricesBefore + 1);
    EXPECT_TRUE(workspace->newFilmBar()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !root.accountWorkRunning(); }, std::chrono::seconds(30)));
}
