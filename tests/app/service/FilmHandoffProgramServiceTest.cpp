// The film hand-off card in the program as main() puts it together, signed in to the seeded stand-in by the QA
// variables: the card the chat card place makes for a chat idea of the stand-in creates a storyboard once the
// person confirmed the price the stand-in quoted (the confirmed call repeats the operation), links the message to
// it, reads the chat again (the hand-off now made) and the main window opens the film.
#include "Tessary/app/MainWindow.h"
#include "Tessary/app/Program.h"
#include "Tessary/app/RootNavigator.h"
#include "Tessary/app/RootView.h"
#include "Tessary/chat/core/ChatMessages.h"
#include "Tessary/films/FilmHandoffCard.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/ConfigurationSource.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "Tessary/storychat/ChatServices.h"
#include "Tessary/ui/ShellRequests.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

void steerHandoffStandIn(const QAService &qa, const char *path, const QJsonObject &body)
{
    qa.steer(path, body);
}

QJsonObject handoffStandInState(const QAService &qa, const char *path)
{
    return QJsonDocument::fromJson(qa.controlRequest("GET", QString::fromLatin1(path))).object();
}

// The message of the chat as chat_read gives it now.
QCoro::Task<std::optional<GeneralChat::Message>> readHandoffMessage(ChatServices &services, QString chatID, QString messageID)
{
    // Plain strings: GCC 12 cannot take a string literal's array into a coroutine's frame.
    JSONValue::Object arguments;
    arguments[QString::fromLatin1("chat_id")] = JSONValue(chatID);
    const JSONValue::Object answer =
        co_await services.callChatTool(QString::fromLatin1("chat_read"), std::move(arguments), ChatToolTimeouts::standard);
    for (const GeneralChat::Message &message : GeneralChat::ThreadPage::fromJSON(JSONValue(answer)).messages) {
        if (message.id == messageID)
            co_return message;
    }
    co_return std::nullopt;
}

} // namespace

TEST(FilmHandoffProgramService, AChatIdeaBecomesAStoryboardAfterTheQuoteIsConfirmedAndTheFilmOpens)
{
    QAService qa;
    qa.reset();
    qa.seed();
    steerHandoffStandIn(qa, "/__storyboard", {{QStringLiteral("createCost"), 25}});
    steerHandoffStandIn(qa, "/__generalchat",
        {{QStringLiteral("filmHandoff"),
            QJsonObject{{QStringLiteral("chat_id"), QStringLiteral("chat-1")}, {QStringLiteral("message_id"), QStringLiteral("c1-m6")},
                {QStringLiteral("handoff"),
                    QJsonObject{{QStringLiteral("title"), QStringLiteral("The Map in the Nets")},
                        {QStringLiteral("idea"), QStringLiteral("A fisherman's daughter finds a map in the nets.")},
                        {QStringLiteral("duration_seconds"), 45}, {QStringLiteral("aspect_ratio"), QStringLiteral("16:9")}}}}}});
    const RuntimeFolder runtime;
    QTemporaryDir folder;
    AppEnvironment environment = AppEnvironment::forTests(folder.path());
    environment.configurationSource = std::make_shared<StoreConfigurationSource>();
    Program program(environment);
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.window()));
    model.setRequiresWelcome(false);
    model.setShowsFirstFilmIntro(false);
    RootView &root = program.window().root();
    ASSERT_TRUE(waitUntil([&] { return WorkspaceToolHub::of(model)->accountScope().has_value(); },
        std::chrono::seconds(30)));
    ChatServices &services = *ChatServices::of(model);

    // The chat's message carries the idea; the chat card place makes its card with the window's actions.
    std::optional<GeneralChat::Message> message = run(readHandoffMessage(services, QStringLiteral("chat-1"), QStringLiteral("c1-m6")));
    ASSERT_TRUE(message.has_value());
    ASSERT_TRUE(message->filmHandoff.has_value());
    QPointer<FilmHandoffCard> card;
    int rereads = 0;
    const ChatCardContext context{*message, [&]() -> QCoro::Task<> {
        ++rereads;
        const std::optional<GeneralChat::Message> again =
            co_await readHandoffMessage(services, QString::fromLatin1("chat-1"), QString::fromLatin1("c1-m6"));
        if (card && again && again->filmHandoff)
            card->state().setHandoff(*again->filmHandoff);
    }};
    card = qobject_cast<FilmHandoffCard *>(root.makeChatCard(QStringLiteral("filmHandoff"), QStringLiteral("chat-1"), context, nullptr));
    ASSERT_NE(card, nullptr);
    std::unique_ptr<FilmHandoffCard> owned(card.data());
    card->show();
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("The Map in the Nets"));
    EXPECT_EQ(card->summaryLabel()->text(), QStringLiteral("45 s · 16:9"));

    // In the storyboard editor: the stand-in quotes 25 credits, the person confirms.
    card->storyboardOption()->click();
    card->mainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return card->confirmation() != nullptr; }, std::chrono::seconds(20)));
    QAbstractButton *confirm = card->confirmationButton(QStringLiteral("Confirm · 25 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return card->state().isMade() && !card->state().working(); }, std::chrono::seconds(30)));

    // Two calls of one operation: the quote, then the confirmed creation with the quoted price; one film made.
    const std::vector<QJsonObject> calls = qa.toolArguments(QLatin1String("create_film"));
    ASSERT_EQ(calls.size(), 2u);
    for (const QJsonObject &call : calls) {
        EXPECT_EQ(call[QStringLiteral("op_id")], QJsonValue(QStringLiteral("film-handoff-c1-m6")));
        EXPECT_EQ(call[QStringLiteral("target_duration")], QJsonValue(45));
        EXPECT_EQ(call[QStringLiteral("scenes_count")], QJsonValue(5));
        EXPECT_EQ(call[QStringLiteral("aspect_ratio")], QJsonValue(QStringLiteral("16:9")));
    }
    EXPECT_FALSE(calls[0].contains(QStringLiteral("confirm")));
    EXPECT_EQ(calls[1][QStringLiteral("confirm")], QJsonValue(true));
    EXPECT_EQ(calls[1][QStringLiteral("expected_cost")], QJsonValue(25));
    EXPECT_EQ(handoffStandInState(qa, "/__storyboard")[QStringLiteral("creations")].toArray().size(), 1);

    // The message is linked to the new film, the chat read again shows it made, and the window shows the film.
    const QJsonArray links = handoffStandInState(qa, "/__generalchat")[QStringLiteral("links")].toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].toObject()[QStringLiteral("storyboard_id")], QJsonValue(QStringLiteral("1000")));
    EXPECT_EQ(links[0].toObject()[QStringLiteral("mode")], QJsonValue(QStringLiteral("storyboard")));
    EXPECT_EQ(rereads, 1);
    EXPECT_EQ(card->state().handoff().storyboardID, QStringLiteral("1000"));
    EXPECT_TRUE(card->openButton()->isVisibleTo(card));
    EXPECT_EQ(card->openButton()->text(), QStringLiteral("Open in Storyboard"));
    EXPECT_EQ(StoryboardProjects::of(model)->selectedStoryboardID(), QStringLiteral("1000"));
    EXPECT_TRUE(root.navigator().screen().is(AppTool::storyboards));
}
