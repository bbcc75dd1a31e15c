// The priced road of a text to the film's director: the question's texts for a price, no price and a new film; a
// price the person's rule covers goes without a question and with the notice; a cancelled question gives the text
// back; "remember" stores the suggested ceiling and hands the request to the session; a failed price keeps the
// request for Retry, which asks again under the same operation id. The request status: Close, the review question
// and Stop. A new film, once its request finishes, is on its Idea stage, and keeps a stage picked on the rail while it
// is read again.
#include "Tessary/billing/Credits.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/storychat/StoryChatSession.h"
#include "Tessary/storychat/workspace/StoryChatRequestStatus.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatStageRail.h"
#include "Tessary/storychat/workspace/StoryChatThreadOpening.h"
#include "Tessary/storychat/workspace/StoryChatTranscript.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storychat/workspace/WorkspaceStepsFixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace tessary;
using namespace tessary::test;

namespace {

// The film "th-a" open; storychat_send_message prices with `price` (a reply's JSON), and a delivery is refused with
// `refusal` when one is set, else taken under a turn whose status is never read, so that the request stays with the
// session (the road's follow-up is not what these cases look at).
struct SendRoadFixture : WorkspaceStepsFixture {
    SendRoadFixture()
    {
        installApplicationUi(false);
        setFilms({{QStringLiteral("th-a"), QStringLiteral("sb-a")}});
        reply("storychat_read_thread", QStringLiteral(R"({"messages": []})"));
        server.handlers[QStringLiteral("storychat_send_message")] = [this](const StoryboardToolCall &call) {
            const JSONValue arguments(call.arguments);
            if (arguments["confirm"].asBool() == true) {
                ++deliveries;
                if (refusal.isEmpty())
                    return textResult(QStringLiteral(R"({"turn_id": "t-1"})"));
                return textResult(refusal, true);
            }
            opIDs << arguments["op_id"].asString().value_or(QString());
            priced.push_back(call.arguments);
            if (priceFails)
                return textResult(QStringLiteral("Pricing failed."), true);
            return textResult(price);
        };
        makeState({}, [this](StoryChatWorkspaceState &made) {
            opening = StoryChatThreadOpening::install(made);
            road = StoryChatSendRoad::install(made);
            road->ask = [this](PaidSendQuestion question) -> QCoro::Task<PaidSendChoice> {
                questions.push_back(question);
                if (holdAnswer) {
                    const std::shared_ptr<Completion<>> held = holdAnswer;
                    co_await held->wait();
                }
                co_return answer;
            };
        });
        run(opening->openThread(film(QStringLiteral("th-a"), QStringLiteral("sb-a"))));
        state->session()->setScope(scope());
    }

    void send(const char *text)
    {
        const qsizetype before = opIDs.size();
        state->setMessageText(QString::fromUtf8(text));
        ASSERT_TRUE(state->send(state->messageText()));
        ASSERT_TRUE(waitUntil([&] { return opIDs.size() > before; }));
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    StoryChatThreadOpening *opening = nullptr;
    StoryChatSendRoad *road = nullptr;
    std::vector<PaidSendQuestion> questions;
    PaidSendChoice answer = PaidSendChoice::cancel;
    QString price = QStringLiteral(R"({"confirm_required": true, "estimated_admission_credits": 37})");
    bool priceFails = false;
    QString refusal;
    QStringList opIDs;
    // The arguments of every price request.
    std::vector<JSONValue::Object> priced;
    // While set, the question stays open until it completes.
    std::shared_ptr<Completion<>> holdAnswer;
    int deliveries = 0;
};

StoryChatAttachment uploadedPicture(const char *id)
{
    StoryChatAttachment picture;
    picture.file = QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"));
    picture.uploadedID = QString::fromLatin1(id);
    return picture;
}

bool hasImages(const JSONValue::Object &arguments)
{
    return arguments.contains(QStringLiteral("uploaded_image_ids"));
}

} // namespace

TEST(StoryChatSendRoad, TheQuestionNamesThePriceAndOffersARuleOnlyForAPricedFilmMessage)
{
    const PaidSendQuestion priced = PaidSendQuestion::forEstimate(37, true, QStringLiteral("en"));
    EXPECT_EQ(priced.title, u"Send this request to the director?");
    EXPECT_EQ(priced.message, u"Charged per reply, usually about 37 cr.");
    EXPECT_EQ(priced.sendLabel, u"Send \u00b7 \u2248 37 cr");
    EXPECT_EQ(priced.rememberCeiling, 60.0);
    EXPECT_TRUE(priced.rememberLabel.contains(u"60"));
    const PaidSendQuestion unpriced = PaidSendQuestion::forEstimate(std::nullopt, true, QStringLiteral("en"));
    EXPECT_EQ(unpriced.sendLabel, u"Send and pay with credits");
    EXPECT_EQ(unpriced.message, u"Charged per reply; the cost depends on the work.");
    for (const PaidSendQuestion &none : {unpriced, PaidSendQuestion::forEstimate(0, true, QStringLiteral("en")),
             PaidSendQuestion::forEstimate(37, false, QStringLiteral("en"))})
        EXPECT_FALSE(none.rememberCeiling);
}

TEST(StoryChatSendRoad, ACancelledQuestionGivesTheTextBackAndRememberStoresTheCeilingAndSends)
{
    SendRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    ASSERT_NO_FATAL_FAILURE(fixture.send("Add a gull"));
    ASSERT_EQ(fixture.questions.size(), 1U);
    EXPECT_EQ(fixture.questions.front().sendLabel, u"Send \u00b7 \u2248 37 cr");
    EXPECT_EQ(state.messageText(), u"Add a gull");
    EXPECT_FALSE(state.quotingMessage());
    EXPECT_FALSE(state.session()->pending());
    ASSERT_EQ(fixture.opIDs.size(), 1);
    EXPECT_TRUE(fixture.opIDs.front().endsWith(u".message"));

    fixture.answer = PaidSendChoice::sendAndRemember;
    ASSERT_NO_FATAL_FAILURE(fixture.send("Add a gull"));
    ASSERT_TRUE(waitUntil([&] { return state.session()->pending().has_value(); }));
    EXPECT_EQ(state.session()->pending()->content, u"Add a gull");
    EXPECT_EQ(fixture.credits->spendRules().limits().at(SpendKind::directorMessage), 60.0);
    EXPECT_FALSE(state.quotingMessage());
    EXPECT_TRUE(state.messageText().isEmpty());
}

TEST(StoryChatSendRoad, APriceTheRuleCoversGoesWithoutAQuestionAndAFailedPriceIsRetriedUnderTheSameOperation)
{
    SendRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.priceFails = true;
    ASSERT_NO_FATAL_FAILURE(fixture.send("Make it night"));
    ASSERT_TRUE(state.quotingMessage());
    ASSERT_TRUE(state.quotingMessage()->failure);
    EXPECT_TRUE(fixture.questions.empty());
    ASSERT_TRUE(fixture.road->quotingIntent());

    // Retry under a rule that covers the price with the balance known: no question, the notice, the session has it.
    fixture.credits->spendRules().setLimit(40, SpendKind::directorMessage);
    fixture.credits->setStoryChatBalance(500);
    fixture.priceFails = false;
    fixture.road->retryPending();
    ASSERT_TRUE(waitUntil([&] { return state.session()->pending().has_value(); }));
    EXPECT_TRUE(fixture.questions.empty());
    ASSERT_EQ(fixture.opIDs.size(), 2);
    EXPECT_EQ(fixture.opIDs[0], fixture.opIDs[1]);
    EXPECT_EQ(state.session()->pending()->id + u".message", fixture.opIDs[1]);
    EXPECT_TRUE(fixture.credits->spendNotice().has_value());
}

TEST(StoryChatSendRoad, AMessageRefusedForCreditsOnDeliveryComesBackToBeBoughtForPricedAndAskedAgain)
{
    SendRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    fixture.refusal = QStringLiteral(R"({"error": "INSUFFICIENT_CREDITS", "detail": "Not enough credits: 60 credits are required."})");
    // Under a covering rule the first send goes without a question, and the service refuses its delivery.
    fixture.credits->spendRules().setLimit(40, SpendKind::directorMessage);
    fixture.credits->setStoryChatBalance(38);
    ASSERT_NO_FATAL_FAILURE(fixture.send("Make it night"));
    ASSERT_TRUE(waitUntil([&] { return fixture.deliveries == 1 && !state.session()->running(); }));
    EXPECT_TRUE(fixture.questions.empty());

    // The request comes back to the bubble with Buy credits; nothing stays with the session to be carried on.
    ASSERT_TRUE(waitUntil([&] { return state.quotingMessage() && state.quotingMessage()->failure; }));
    EXPECT_EQ(state.quotingMessage()->failureKind, GenerationFailure::Kind::credits);
    EXPECT_EQ(state.quotingMessage()->requiredCredits, 60.0);
    EXPECT_EQ(state.quotingMessage()->content, u"Make it night");
    EXPECT_FALSE(state.session()->pending());
    EXPECT_FALSE(state.session()->savedIntentData(*fixture.scope()));
    ASSERT_TRUE(fixture.road->quotingIntent());
    // Given back under a new id: its message is priced and sent under a new operation, the refused one spent.
    const QString opID = fixture.road->quotingIntent()->id + u".message";
    ASSERT_EQ(fixture.opIDs.size(), 1);
    const QString refusedID = fixture.opIDs.front();
    EXPECT_NE(refusedID, opID);
    // Resuming has nothing to carry on.
    run(fixture.road->resumePendingRequest());
    EXPECT_EQ(fixture.deliveries, 1);

    // Buy credits: the need is the refusal's amount; after the purchase the message is priced again under its new
    // operation and the question shows, rule or not. Nothing is delivered before the answer.
    fixture.answer = PaidSendChoice::cancel;
    fixture.road->buyCreditsForPending(*state.quotingMessage());
    EXPECT_EQ(fixture.credits->purchaseNeed(), 60.0);
    EXPECT_TRUE(fixture.questions.empty());
    fixture.credits->setStoryChatBalance(538);
    ASSERT_TRUE(waitUntil([&] { return fixture.questions.size() == 1; }));
    EXPECT_EQ(fixture.opIDs, (QStringList{refusedID, opID}));
    EXPECT_EQ(fixture.questions.front().sendLabel, u"Send · ≈ 37 cr");
    EXPECT_EQ(fixture.deliveries, 1);
    // Cancel gives the text back.
    EXPECT_FALSE(state.quotingMessage());
    EXPECT_EQ(state.messageText(), u"Make it night");

    // A purchase that arrives after the request was given up starts nothing.
    fixture.road->buyCreditsForPending(PendingChatMessage{});
    EXPECT_EQ(fixture.credits->purchaseNeed(), 539.0);
    fixture.credits->setStoryChatBalance(1000);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(fixture.opIDs.size(), 2);
    EXPECT_EQ(fixture.deliveries, 1);
}

TEST(StoryChatSendRoad, AnAnswerOrRegenerateGoesAloneAndLeavesTheDraftAndItsPictureWhereTheyAre)
{
    SendRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    state.setMessageText(QStringLiteral("my draft"));
    state.setAttachments({uploadedPicture("img-1")});

    // Asked about and cancelled: the composer is as it was, the answer is not written into it.
    ASSERT_TRUE(state.send(QStringLiteral("Keep"), StoryChatTextSource::button));
    EXPECT_EQ(state.messageText(), u"my draft");
    ASSERT_TRUE(waitUntil([&] { return fixture.questions.size() == 1 && !state.quotingMessage(); }));
    ASSERT_EQ(fixture.priced.size(), 1U);
    EXPECT_EQ(JSONValue(fixture.priced[0])["content"].asString(), u"Keep");
    EXPECT_FALSE(hasImages(fixture.priced[0]));
    EXPECT_EQ(state.messageText(), u"my draft");
    ASSERT_EQ(state.attachments().size(), 1U);

    // Sent: the request carries the answer without pictures, and the draft is still the person's.
    fixture.answer = PaidSendChoice::send;
    ASSERT_TRUE(state.send(QStringLiteral("Keep"), StoryChatTextSource::button));
    ASSERT_TRUE(waitUntil([&] { return state.session()->pending().has_value(); }));
    EXPECT_EQ(state.session()->pending()->content, u"Keep");
    EXPECT_FALSE(state.session()->pending()->imageIDs);
    EXPECT_EQ(state.messageText(), u"my draft");
    EXPECT_EQ(state.attachments().size(), 1U);
    EXPECT_FALSE(hasImages(fixture.priced.back()));
}

TEST(StoryChatSendRoad, TheComposersOwnSendTakesItsTextAndItsUploadedPicture)
{
    SendRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    state.setAttachments({uploadedPicture("img-1")});
    ASSERT_NO_FATAL_FAILURE(fixture.send("my draft"));
    ASSERT_EQ(fixture.priced.size(), 1U);
    EXPECT_EQ(JSONValue(fixture.priced[0])["uploaded_image_ids"].at(0).asString(), u"img-1");
    EXPECT_TRUE(state.attachments().empty());
    // Its Cancel gives the text back (the picture is not put back).
    EXPECT_EQ(state.messageText(), u"my draft");
}

TEST(StoryChatSendRoad, TheBubbleBelongsToItsFilmAndAccountAndNeverStaysWithoutAWayOut)
{
    struct Case {
        const char *name;
        std::function<void(SendRoadFixture &)> act;
        int prices;
        std::size_t questions;
    };
    const StoryChatConversation other = WorkspaceStepsFixture::film(QStringLiteral("th-b"), QStringLiteral("sb-b"));
    const std::vector<Case> cases{
        {"a failed price discarded", [](SendRoadFixture &fixture) {
             fixture.priceFails = true;
             ASSERT_NO_FATAL_FAILURE(fixture.send("Make it night"));
             ASSERT_TRUE(fixture.state->quotingMessage() && fixture.state->quotingMessage()->failure);
             EXPECT_FALSE(fixture.state->canSend());
             fixture.road->discardPending();
         }, 1, 0},
        {"the account switched while the price is asked", [](SendRoadFixture &fixture) {
             const auto gate = fixture.hold("storychat_send_message");
             fixture.state->setMessageText(QStringLiteral("Make it night"));
             ASSERT_TRUE(fixture.state->send(fixture.state->messageText()));
             for (int turn = 0; turn < 20; ++turn)
                 QCoreApplication::processEvents();
             EXPECT_TRUE(fixture.opIDs.isEmpty());
             fixture.signIn("acct-2");
             EXPECT_FALSE(fixture.state->quotingMessage());
             gate->complete();
             for (int turn = 0; turn < 20; ++turn)
                 QCoreApplication::processEvents();
         }, 1, 0},
        {"the account switched while the question is open", [](SendRoadFixture &fixture) {
             fixture.holdAnswer = std::make_shared<Completion<>>();
             fixture.answer = PaidSendChoice::send;
             ASSERT_NO_FATAL_FAILURE(fixture.send("Make it night"));
             ASSERT_EQ(fixture.questions.size(), 1U);
             fixture.signIn("acct-2");
             fixture.holdAnswer->complete();
             for (int turn = 0; turn < 20; ++turn)
                 QCoreApplication::processEvents();
         }, 1, 1},
        {"the film switched while its settings load", [other](SendRoadFixture &fixture) {
             const auto gate = fixture.hold("storychat_read_production");
             fixture.state->setMessageText(QStringLiteral("Make it night"));
             ASSERT_TRUE(fixture.state->send(fixture.state->messageText()));
             fixture.state->setSelected(other);
             gate->complete();
             for (int turn = 0; turn < 20; ++turn)
                 QCoreApplication::processEvents();
         }, 0, 0},
        {"a failed price, then another film opened", [other](SendRoadFixture &fixture) {
             fixture.priceFails = true;
             ASSERT_NO_FATAL_FAILURE(fixture.send("Make it night"));
             fixture.state->setSelected(other);
         }, 1, 0},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        SendRoadFixture fixture;
        StoryChatWorkspaceState &state = *fixture.state;
        ASSERT_NO_FATAL_FAILURE(each.act(fixture));
        EXPECT_EQ(fixture.opIDs.size(), each.prices);
        EXPECT_EQ(fixture.questions.size(), each.questions);
        EXPECT_EQ(fixture.deliveries, 0);
        EXPECT_FALSE(state.session()->pending());
        // No bubble and no kept request anywhere; the text is back in the composer.
        EXPECT_FALSE(state.quotingMessage());
        EXPECT_FALSE(fixture.road->quotingIntent());
        const std::optional<QString> open =
            state.selected() ? std::optional<QString>(state.selected()->id) : std::nullopt;
        EXPECT_FALSE(storyChatPendingBubbleMessage(state.quotingMessage(), state.quotingThreadID(),
            state.session()->pending(), state.session()->error(), open));
        EXPECT_EQ(state.messageText(), u"Make it night");
        // A film still open takes a new text at once.
        if (state.selected() && state.accountScope()) {
            state.session()->setScope(state.accountScope());
            EXPECT_TRUE(state.canSend());
        }
    }
}

TEST(StoryChatRequestStatus, AnEndedRequestOffersCloseAReviewAsksFirstAndStopAsksTheServiceToEndTheTurn)
{
    SendRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    QWidget window;
    auto *status = new StoryChatRequestStatus(state, &window);
    window.resize(700, 200);
    window.show();
    EXPECT_FALSE(status->isVisible()) << "no request";
    fixture.reply("storychat_cancel_turn", QStringLiteral(R"({"cancel_requested": true})"));

    struct Case {
        const char *turn;
        bool review;
        QString closeText;
    };
    const Case cases[] = {
        {R"({"status":"failed","error_code":"THREAD_BUSY"})", false, QStringLiteral("Close completed request")},
        {R"({"status":"cancelled","error_code":"INTERNAL"})", true, QStringLiteral("Close completed request")},
    };
    for (const Case &each : cases) {
        StoryChatIntent intent;
        intent.scope = *fixture.scope();
        intent.content = QStringLiteral("Add a gull");
        intent.threadID = QStringLiteral("th-a");
        intent.messageTurnID = QStringLiteral("turn-9");
        state.session()->submit(intent);
        const QString answer = QString::fromUtf8(each.turn);
        run(state.session()->perform([answer](QString, JSONValue::Object) -> QCoro::Task<JSONValue::Object> {
            co_return *JSONValue::parse(answer.toUtf8()).asObject();
        }));
        const RequestStatusParts parts = RequestStatusParts::of(*state.session());
        EXPECT_TRUE(parts.shown && parts.stop && parts.close && !parts.resume && !parts.spinner) << each.turn;
        EXPECT_EQ(parts.review, each.review) << each.turn;
        ASSERT_TRUE(status->isVisible());
        EXPECT_TRUE(status->errorLabel()->isVisible());
        EXPECT_EQ(status->reviewButton()->isVisible(), each.review);
        EXPECT_EQ(status->closeOrResumeButton()->text(), each.closeText);

        // Stop sends the service's cancel for the message turn.
        const int cancels = fixture.sent("storychat_cancel_turn");
        QTest::mouseClick(status->stopButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return fixture.sent("storychat_cancel_turn") == cancels + 1; }));

        QTest::mouseClick(status->closeOrResumeButton(), Qt::LeftButton);
        if (each.review) {
            QMessageBox *question = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                question = window.findChild<QMessageBox *>(QStringLiteral("storyChatWorkspace.reviewed"));
                return question && question->isVisible();
            }));
            EXPECT_EQ(question->text(), u"Have you reviewed the result?");
            EXPECT_TRUE(state.session()->pending()) << "nothing is dropped before the answer";
            for (QAbstractButton *button : question->buttons()) {
                if (button->text().startsWith(u"I reviewed"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        ASSERT_TRUE(waitUntil([&] { return !state.session()->pending(); })) << each.turn;
        EXPECT_FALSE(status->isVisible());
    }
}

namespace {

// A new film's request answered in full by the service (its thread "th-new", its conversation "th-conv" on the
// storyboard "sb-7"), with the film listed and its conversation readable.
struct NewFilmRoadFixture : WorkspaceStepsFixture {
    NewFilmRoadFixture()
    {
        installApplicationUi(false);
        reply("storychat_action_schema",
            QStringLiteral(R"({"available":true,"input_schema":{"type":"object","properties":{"idea":{"type":"string"}},"required":["idea"]}})"));
        reply("storychat_create_thread", QStringLiteral(R"({"thread_id":"th-new"})"));
        reply("storychat_production_action", QStringLiteral(R"({"turn_id":41})"));
        reply("storychat_action_result", QStringLiteral(R"({"available":true,"content":"{\"storyboard_id\":\"sb-7\"}"})"));
        reply("storychat_ensure_thread", QStringLiteral(R"({"thread_id":"th-conv"})"));
        reply("storychat_send_message", QStringLiteral(R"({"turn_id":42})"));
        reply("storychat_turn_status", QStringLiteral(R"({"status":"completed","kind":"message","partial_text":"Done."})"));
        reply("storychat_read_thread",
            QStringLiteral(R"({"messages": [{"id": "m-1", "role": "assistant", "content": "Here is the plan."}]})"));
        setFilms({{QStringLiteral("th-conv"), QStringLiteral("sb-7")}});
        makeState({}, [this](StoryChatWorkspaceState &made) {
            opening = StoryChatThreadOpening::install(made);
            road = StoryChatSendRoad::install(made);
        });
        state->session()->setScope(scope());
    }

    // Starts the request as Send hands it over; the road carries it on to the film's opening.
    QCoro::Task<> startNewFilm()
    {
        StoryChatIntent intent;
        intent.id = QStringLiteral("REQ");
        intent.scope = scope().value_or(QString());
        intent.content = QStringLiteral("A keeper waits out a storm.");
        intent.parameters = JSONValue::Object{{QStringLiteral("idea"), JSONValue("A keeper waits out a storm.")}};
        state->session()->submit(intent);
        return road->resumePendingRequest();
    }

    StoryChatThreadOpening *opening = nullptr;
    StoryChatSendRoad *road = nullptr;
};

StoryChatStageRow *railRow(const StoryChatStageRail &rail, StoryChatStage stage)
{
    for (StoryChatStageRow *row : rail.rows()) {
        if (row->stage() == stage)
            return row;
    }
    return nullptr;
}

} // namespace

TEST(StoryChatSendRoad, ANewFilmOpensOnItsIdeaAndKeepsTheStagePickedOnTheRailWhileItIsReadAgain)
{
    NewFilmRoadFixture fixture;
    StoryChatWorkspaceState &state = *fixture.state;
    StoryChatStageRail rail(state);
    // The film already shows (its conversation read once) when the finished request reads it again.
    run(fixture.opening->openThread(WorkspaceStepsFixture::film(QStringLiteral("th-conv"), QStringLiteral("sb-7"))));
    ASSERT_EQ(state.navigationState()->threadID(), QStringLiteral("th-conv"));
    state.saveStage(StoryChatStage::frames);

    const std::shared_ptr<Completion<>> reading = fixture.hold("storychat_read_thread");
    bool finished = false;
    QCoro::connect(fixture.startNewFilm(), &state, [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return state.busy(); })) << "the film is read again";
    // Put on its Idea stage at once.
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::idea);
    EXPECT_TRUE(railRow(rail, StoryChatStage::idea)->isSelected());

    // The person picks Script on the rail while it is read: that is the stage it shows, keeps and opens on again.
    StoryChatStageRow *script = railRow(rail, StoryChatStage::scenes);
    ASSERT_NE(script, nullptr);
    QTest::mouseClick(script, Qt::LeftButton);
    reading->complete();
    fixture.gates.clear();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(state.selected()->id, QStringLiteral("th-conv"));
    EXPECT_EQ(state.navigationState()->threadID(), QStringLiteral("th-conv"));
    EXPECT_EQ(state.navigationState()->stage(), StoryChatStage::scenes);
    EXPECT_TRUE(script->isSelected());
    EXPECT_EQ(state.storedStage(QStringLiteral("th-conv")), StoryChatStage::scenes);
    EXPECT_EQ(state.dockPanel(), StoryChatDockPanel::history);
}
