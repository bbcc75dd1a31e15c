// The one paid call: how each kind of answer ends it, what stays on disk, Check again, a press while it travels,
// "Make another", and a lost call found again after a relaunch.
#include "ModelTestSupport.h"

#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/mcp/StoryboardObject.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/model/PaidCall.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <map>

using namespace tessary;
using namespace tessary::test;

namespace {

const JSONValue::Object kArguments{{QStringLiteral("confirm"), JSONValue(true)},
    {QStringLiteral("op_id"), JSONValue(QStringLiteral("op-1"))}, {QStringLiteral("expected_cost"), JSONValue(12.0)}};

// The road's request of a tool run: the paid members are the road of paid calls' own.
PaidCallRequest toolRequest()
{
    return PaidCallRequest{QStringLiteral("run_tool"), {}};
}

QDateTime when()
{
    return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);
}

struct PaidCallFixture : ModelFixture {
    std::unique_ptr<AppModel> model = makeModel();

    std::unique_ptr<PaidCall> quotedCall(const QString &key = QStringLiteral("sheet-1"))
    {
        auto call = std::make_unique<PaidCall>(&model->savedWork(), QStringLiteral("tool"), key);
        call->setQuote({12, QStringLiteral("op-1")});
        return call;
    }

    std::vector<ConfirmedCallReceipt> onDisk() { return model->savedWork().confirmedCallReceiptStore().load(); }
};

// Sends the call's confirmed call, whose answer is lost on the way.
PaidCallEnd lostSend(PaidCall &call)
{
    return run(call.send(toolRequest(),
        [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
            co_return;
        }));
}

struct Case {
    const char *name;
    std::function<void()> answer; // throws what the call ended with; returns for an answer
    PaidCallEnd end;
};

} // namespace

TEST(PaidCallOutcomes, EachAnswerEndsTheCallAsItSays)
{
    const JSONValue::Object other{{QStringLiteral("op_id"), JSONValue(QStringLiteral("op-2"))}};
    const JSONValue::Object otherCost{{QStringLiteral("charged_credits"), JSONValue(13.0)}};
    const JSONValue::Object same{{QStringLiteral("op_id"), JSONValue(QStringLiteral("op-1"))},
        {QStringLiteral("charged_credits"), JSONValue(12.0)}};
    const std::vector<Case> cases{
        {"answered", [] {}, PaidCallEnd::answered},
        {"answered, the answer naming its own op id and cost", [&] { checkPaidAnswer(same, QStringLiteral("op-1"), 12); },
            PaidCallEnd::answered},
        {"an error result", [] { throw PaidCallRefusal(QStringLiteral("Not enough credits")); }, PaidCallEnd::refused},
        {"an HTTP refusal", [] { throw MCPClientError::transport(402, QStringLiteral("not enough credits")); },
            PaidCallEnd::refused},
        {"a JSON-RPC error", [] { throw MCPClientError::rpc(RPCErrorPayload{-32602, QStringLiteral("bad"), {}}); },
            PaidCallEnd::refused},
        {"a sign-in asked for", [] { throw MCPClientError::unauthorized(); }, PaidCallEnd::refused},
        {"a refusal in an error result's words", [] { throw MCPClientError::transport(0, QStringLiteral("refused")); },
            PaidCallEnd::refused},
        {"a gateway that lost the reply", [] { throw MCPClientError::transport(502, QStringLiteral("Bad Gateway")); },
            PaidCallEnd::lost},
        {"a service failing mid-way", [] { throw MCPClientError::transport(503, QStringLiteral("unavailable")); },
            PaidCallEnd::lost},
        {"a lost connection", [] { throw MCPClientError::connectionLost(QStringLiteral("reset")); }, PaidCallEnd::lost},
        {"an unreadable answer", [] { throw MCPClientError::invalidResponse(); }, PaidCallEnd::lost},
        {"an unreadable storyboard answer", [] { throw unreadableStoryboardResponse(); }, PaidCallEnd::lost},
        {"a stream ended before its result", [] { throw MCPClientError::missingResult(); }, PaidCallEnd::lost},
        {"a time-out", [] { throw std::runtime_error("timed out"); }, PaidCallEnd::lost},
        {"another op id", [&] { checkPaidAnswer(other, QStringLiteral("op-1"), 12); }, PaidCallEnd::mismatched},
        {"another cost", [&] { checkPaidAnswer(otherCost, QStringLiteral("op-1"), 12); }, PaidCallEnd::mismatched},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaidCallFixture fixture;
        auto call = fixture.quotedCall();
        int sent = 0;
        bool receiptOnDiskWhenSent = false;
        const PaidCallEnd end = run(call->send(toolRequest(),
            [&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
                ++sent;
                receiptOnDiskWhenSent = fixture.onDisk().size() == 1 && fixture.onDisk().front().id == receipt.id;
                c.answer();
                co_return;
            }));
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(sent, 1);
        EXPECT_TRUE(receiptOnDiskWhenSent);
        const bool kept = end == PaidCallEnd::lost || end == PaidCallEnd::mismatched;
        EXPECT_EQ(fixture.onDisk().size(), kept ? 1u : 0u);
        EXPECT_EQ(fixture.model->savedWork().confirmedCallReceipts().size(), kept ? 1u : 0u);
        EXPECT_EQ(call->isLost(), kept);
        // A kept call keeps its price and operation id for Check again; a settled one is priced anew.
        EXPECT_EQ(call->quote().has_value(), kept);
        EXPECT_FALSE(call->canSend());
        if (end == PaidCallEnd::lost)
            EXPECT_EQ(call->lostText(), paidCallLostText());
        if (end == PaidCallEnd::mismatched)
            EXPECT_NE(call->lostText(), paidCallLostText());
        EXPECT_TRUE(fixture.model->savedWork().sendingReceiptIDs().isEmpty());
    }
}

TEST(PaidCallOutcomes, CheckAgainSendsTheSameCallAndSettlesIt)
{
    PaidCallFixture fixture;
    auto call = fixture.quotedCall();
    std::vector<JSONValue::Object> sent;
    bool lose = true;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        sent.push_back(receipt.arguments);
        if (lose)
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        co_return;
    };
    ASSERT_EQ(run(call->send(toolRequest(), sender)),
        PaidCallEnd::lost);
    // A new price does not replace the price of the lost call.
    call->setQuote({99, QStringLiteral("op-9")});
    EXPECT_EQ(call->quote(), (PaidCallQuote{12, QStringLiteral("op-1")}));
    lose = false;
    EXPECT_EQ(run(call->checkAgain(sender)), PaidCallEnd::answered);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_TRUE(fixture.onDisk().empty());
    EXPECT_EQ(call->state(), PaidCall::State::unpriced);
}

// A call sent without an operation id cannot tell the service it is a repeat: lost, it stays held with the text that
// it is not sent again, and Check again (now or after a relaunch) sends nothing, until the road settles it by reading.
TEST(PaidCallOutcomes, ALostCallWithoutAnOperationIDIsNeverSentAgain)
{
    PaidCallFixture fixture;
    auto call = std::make_unique<PaidCall>(&fixture.model->savedWork(), QStringLiteral("plan"), QStringLiteral("change"));
    call->setQuote({12.4, std::nullopt});
    int sent = 0;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        ++sent;
        throw MCPClientError::connectionLost(QStringLiteral("reset"));
        co_return;
    };
    PaidCallRequest request = toolRequest();
    request.takesOperationID = false;
    ASSERT_EQ(run(call->send(std::move(request), sender)), PaidCallEnd::lost);
    ASSERT_EQ(sent, 1);
    EXPECT_EQ(call->lostText(), paidCallUnrepeatableText());
    EXPECT_FALSE(paidCallRepeatable(*call->receipt()));
    EXPECT_EQ(run(call->checkAgain(sender)), PaidCallEnd::lost);
    EXPECT_EQ(sent, 1) << "not sent again";
    EXPECT_TRUE(call->isLost());
    EXPECT_EQ(fixture.onDisk().size(), 1u);

    // Found again by another opening of the road: held with the same text, and still not sent.
    call.reset();
    PaidCall again(&fixture.model->savedWork(), QStringLiteral("plan"), QStringLiteral("change"));
    ASSERT_TRUE(again.pickUpKept());
    EXPECT_EQ(again.lostText(), paidCallUnrepeatableText());
    EXPECT_EQ(run(again.checkAgain(sender)), PaidCallEnd::lost);
    EXPECT_EQ(sent, 1);
    // A read of the account shows what came of it: settled.
    again.settle();
    EXPECT_TRUE(fixture.onDisk().empty());
}

TEST(PaidCallOutcomes, ASecondPressWhileTheCallTravelsSendsNothing)
{
    PaidCallFixture fixture;
    auto call = fixture.quotedCall();
    int sent = 0;
    Completion<bool> release;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        ++sent;
        (void)co_await release.wait();
    };
    auto first = call->send(toolRequest(), sender);
    ASSERT_TRUE(call->isSending());
    EXPECT_EQ(run(call->send(toolRequest(), sender)),
        PaidCallEnd::onItsWay);
    EXPECT_EQ(run(call->checkAgain(sender)), PaidCallEnd::onItsWay);
    release.complete(true);
    EXPECT_EQ(run(std::move(first)), PaidCallEnd::answered);
    EXPECT_EQ(sent, 1);
}

TEST(PaidCallOutcomes, MakeAnotherLetsTheLostCallGoAndPricesAnew)
{
    PaidCallFixture fixture;
    auto call = fixture.quotedCall();
    std::vector<std::optional<QString>> opIDs;
    bool lose = true;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        opIDs.push_back(receipt.operationID);
        if (lose)
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        co_return;
    };
    ASSERT_EQ(run(call->send(toolRequest(), sender)),
        PaidCallEnd::lost);
    ASSERT_TRUE(call->makeAnother());
    EXPECT_EQ(call->state(), PaidCall::State::unpriced);
    // Still kept (Activity shows it), no longer this road's own call.
    EXPECT_EQ(fixture.onDisk().size(), 1u);
    EXPECT_FALSE(fixture.model->savedWork().keptReceipt(QStringLiteral("tool"), QStringLiteral("sheet-1")));
    call->setQuote({14, QStringLiteral("op-2")});
    lose = false;
    EXPECT_EQ(run(call->send(toolRequest(), sender)),
        PaidCallEnd::answered);
    EXPECT_EQ(opIDs, (std::vector<std::optional<QString>>{QStringLiteral("op-1"), QStringLiteral("op-2")}));
    EXPECT_EQ(fixture.onDisk().size(), 1u);
}

TEST(PaidCallOutcomes, ALostCallIsFoundAgainAfterARelaunch)
{
    PaidCallFixture fixture;
    {
        auto call = fixture.quotedCall();
        ASSERT_EQ(lostSend(*call), PaidCallEnd::lost);
    }
    fixture.model.reset();
    fixture.model = fixture.makeModel();
    fixture.model->savedWork().restoreQueues();
    PaidCall other(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-2"));
    EXPECT_FALSE(other.pickUpKept());
    PaidCall again(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1"));
    ASSERT_TRUE(again.pickUpKept());
    EXPECT_TRUE(again.isLost());
    EXPECT_EQ(again.quote(), (PaidCallQuote{12, QStringLiteral("op-1")}));
    std::optional<JSONValue::Object> sent;
    EXPECT_EQ(run(again.checkAgain([&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        sent = receipt.arguments;
        co_return;
    })),
        PaidCallEnd::answered);
    EXPECT_EQ(sent, kArguments);
    EXPECT_TRUE(fixture.onDisk().empty());
}

// A held call is said again, wherever it is picked up (its page opened anew, after a relaunch), as its last answer
// left it: answered without naming the work it started, or lost on the way. Which it was is kept with its receipt.
TEST(PaidCallOutcomes, AHeldCallIsSaidAgainAsItsLastAnswerLeftIt)
{
    PaidCallFixture fixture;
    const auto namesNothing = [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        throw PaidAnswerMismatch(paidAnswerNamesNothingText());
        co_return;
    };
    const auto lost = [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        throw MCPClientError::connectionLost(QStringLiteral("reset"));
        co_return;
    };
    {
        auto call = fixture.quotedCall();
        ASSERT_EQ(run(call->send(toolRequest(), namesNothing)), PaidCallEnd::mismatched);
        EXPECT_EQ(call->lostText(), paidAnswerNamesNothingText());
    }
    struct Step {
        const char *name;
        PaidCall::Sender sender;
        QString said;
    };
    const std::vector<Step> steps{
        {"picked up after an answer naming nothing", {}, paidAnswerNamesNothingText()},
        {"its check lost on the way", lost, paidCallLostText()},
        {"its check answered naming nothing again", namesNothing, paidAnswerNamesNothingText()},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.sender) {
            PaidCall checking(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1"));
            ASSERT_TRUE(checking.pickUpKept());
            (void)run(checking.checkAgain(step.sender));
        }
        fixture.model.reset();
        fixture.model = fixture.makeModel();
        fixture.model->savedWork().restoreQueues();
        ASSERT_EQ(fixture.onDisk().size(), 1u);
        EXPECT_EQ(paidCallHeldText(fixture.onDisk().front()), step.said);
        PaidCall again(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1"));
        ASSERT_TRUE(again.pickUpKept());
        EXPECT_EQ(again.lostText(), step.said);
        EXPECT_EQ(again.receipt()->arguments, kArguments) << "sent again as it was";
    }
}

// A quote that names, after a relaunch, the operation id an answered call went out under: that request again goes
// under it; another request goes under a new one where the tool takes one, and is not sent where it takes none. Each
// relaunch sends one more call under a new id, and the ids of every earlier run still count.
TEST(PaidCallOutcomes, AnOperationIDSentBeforeARelaunchNamesItsRequestOnly)
{
    PaidCallFixture fixture;
    const auto asking = [](const char *prompt, bool takesOperationID) {
        PaidCallRequest request{QStringLiteral("run_tool"), {{QStringLiteral("prompt"), JSONValue(QString::fromLatin1(prompt))}}};
        request.takesOperationID = takesOperationID;
        return request;
    };
    std::vector<JSONValue::Object> sent;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        sent.push_back(receipt.arguments);
        co_return;
    };
    {
        auto call = fixture.quotedCall();
        ASSERT_EQ(run(call->send(asking("A lantern", true), sender)), PaidCallEnd::answered);
    }
    ASSERT_TRUE(fixture.onDisk().empty()) << "answered: no receipt stands for it";

    const struct {
        const char *name;
        const char *prompt;
        bool takesOperationID;
        PaidCallEnd end;
        std::optional<QString> operationID; // none: a new one
    } cases[] = {
        {"the same request", "A lantern", true, PaidCallEnd::answered, QStringLiteral("op-1")},
        {"another request, a tool that takes op_id", "A heron", true, PaidCallEnd::answered, std::nullopt},
        {"another request, a tool that takes none", "A heron", false, PaidCallEnd::refused, QStringLiteral("op-1")},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Pressed as soon as the program is up, before its launch restored the saved work.
        fixture.model.reset();
        fixture.model = fixture.makeModel();
        sent.clear();
        auto call = fixture.quotedCall(QStringLiteral("sheet-2"));
        ASSERT_EQ(run(call->send(asking(testCase.prompt, testCase.takesOperationID), sender)), testCase.end);
        if (testCase.end == PaidCallEnd::refused) {
            EXPECT_TRUE(sent.empty()) << "refused before it was sent";
            EXPECT_EQ(paidCallRefusalText(call->lastFailure()), paidCallQuoteOfAnotherRequestText());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        const std::optional<QString> operationID = sent.front().at(QStringLiteral("op_id")).plainText();
        if (testCase.operationID)
            EXPECT_EQ(operationID, testCase.operationID);
        else
            EXPECT_NE(operationID, QStringLiteral("op-1"));
    }
}

TEST(PaidCallOneWork, EveryCallOfOneWorkHoldsTheLostOneAndOneCheckSettlesItEverywhere)
{
    PaidCallFixture fixture;
    // Two buttons of one piece of work, both priced: one sends, and its answer is lost.
    auto batch = fixture.quotedCall(QStringLiteral("ref:tram"));
    auto card = fixture.quotedCall(QStringLiteral("ref:tram"));
    card->setQuote({12, QStringLiteral("op-card")});
    auto otherWork = fixture.quotedCall(QStringLiteral("ref:umbrella"));
    int followed = 0;
    QObject::connect(card.get(), &PaidCall::followedElsewhere, [&] { ++followed; });
    ASSERT_EQ(lostSend(*batch), PaidCallEnd::lost);
    EXPECT_TRUE(card->isLost());
    EXPECT_EQ(card->receipt()->id, batch->receipt()->id);
    EXPECT_EQ(card->quote(), (PaidCallQuote{12, QStringLiteral("op-1")})) << "the card holds the call sent, not its own price";
    EXPECT_EQ(card->lostText(), paidCallLostText());
    EXPECT_TRUE(otherWork->canSend());
    EXPECT_GE(followed, 1);

    // Checked from the card: while it travels the batch shows it on its way and sends nothing itself.
    std::vector<std::optional<QString>> sent;
    Completion<bool> answer;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
        sent.push_back(receipt.operationID);
        (void)co_await answer.wait();
    };
    auto checking = card->checkAgain(sender);
    EXPECT_TRUE(batch->isSending());
    EXPECT_EQ(run(batch->checkAgain(sender)), PaidCallEnd::onItsWay);
    answer.complete(true);
    EXPECT_EQ(run(std::move(checking)), PaidCallEnd::answered);
    EXPECT_EQ(sent, (std::vector<std::optional<QString>>{QStringLiteral("op-1")}));
    // Settled everywhere: nothing held, nothing kept.
    EXPECT_FALSE(batch->isLost());
    EXPECT_FALSE(batch->isSending());
    EXPECT_FALSE(batch->receipt().has_value());
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
    EXPECT_TRUE(otherWork->canSend());
}

TEST(PaidCallOneWork, MakeAnotherFromOneButtonLetsTheOthersGoToo)
{
    PaidCallFixture fixture;
    auto first = fixture.quotedCall();
    auto second = fixture.quotedCall();
    ASSERT_EQ(lostSend(*first), PaidCallEnd::lost);
    ASSERT_TRUE(second->isLost());
    ASSERT_TRUE(second->makeAnother());
    EXPECT_FALSE(first->isLost());
    EXPECT_FALSE(second->isLost());
    // The set-aside call stays listed; a new button of that work finds nothing held.
    EXPECT_EQ(fixture.onDisk().size(), 1u);
    EXPECT_FALSE(fixture.quotedCall()->pickUpKept());
}

TEST(PaidCallAccounts, AHeldCallIsOfferedOnlyWhileItsAccountIsSignedIn)
{
    PaidCallFixture fixture;
    std::optional<QString> account = QStringLiteral("account-a");
    fixture.model->hooks().paidCallAccount = [&] { return account; };
    auto held = fixture.quotedCall();
    ASSERT_EQ(lostSend(*held), PaidCallEnd::lost);
    ASSERT_EQ(fixture.onDisk().size(), 1u);
    EXPECT_EQ(fixture.onDisk().front().account, QStringLiteral("account-a"));

    // Another account: the road opened anew finds nothing, and the call held from before is never sent through it.
    account = QStringLiteral("account-b");
    PaidCall opened(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1"));
    EXPECT_FALSE(opened.pickUpKept());
    EXPECT_FALSE(fixture.model->savedWork().keptReceipt(QStringLiteral("tool"), QStringLiteral("sheet-1")));
    int sent = 0;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        ++sent;
        co_return;
    };
    EXPECT_EQ(run(held->checkAgain(sender)), PaidCallEnd::refused);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(paidCallRefusalText(held->lastFailure()), paidCallOfAnotherAccountText());
    EXPECT_FALSE(held->isLost());
    // Still kept, for Activity and for that account.
    EXPECT_EQ(fixture.onDisk().size(), 1u);
    // Signed out: nothing is offered either.
    account.reset();
    EXPECT_FALSE(PaidCall(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1")).pickUpKept());

    // Its own account signed in again: offered, and checked once under its operation id.
    account = QStringLiteral("account-a");
    PaidCall back(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1"));
    ASSERT_TRUE(back.pickUpKept());
    EXPECT_EQ(back.quote(), (PaidCallQuote{12, QStringLiteral("op-1")}));
    EXPECT_EQ(run(back.checkAgain(sender)), PaidCallEnd::answered);
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(fixture.onDisk().empty());
}

TEST(PaidCallAccounts, AReceiptThatNamesNoAccountIsOfferedToNone)
{
    // Written before receipts named their account: whichever account signs in, it is not that account's to send.
    PaidCallFixture fixture;
    ConfirmedCallReceipt legacy;
    legacy.id = QUuid::createUuid();
    legacy.createdAt = when();
    legacy.toolName = QStringLiteral("run_tool");
    legacy.arguments = kArguments;
    legacy.operationID = QStringLiteral("op-1");
    legacy.expectedCost = 12;
    legacy.road = QStringLiteral("tool");
    legacy.roadKey = QStringLiteral("sheet-1");
    fixture.model->savedWork().confirmedCallReceiptStore().save({legacy});
    fixture.model->savedWork().setConfirmedCallReceipts({legacy});
    fixture.model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("account-a")); };
    EXPECT_FALSE(fixture.model->savedWork().isOfCurrentAccount(legacy));
    EXPECT_FALSE(PaidCall(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1")).pickUpKept());
    EXPECT_EQ(fixture.onDisk().size(), 1u);
}

TEST(PaidCallAccounts, NothingIsSentWhileNoAccountIsSignedIn)
{
    PaidCallFixture fixture;
    fixture.model->hooks().paidCallAccount = [] { return std::optional<QString>(); };
    auto call = fixture.quotedCall();
    int sent = 0;
    const PaidCallEnd end = run(call->send(PaidCallRequest{QStringLiteral("run_tool"), {}},
        [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
            ++sent;
            co_return;
        }));
    EXPECT_EQ(end, PaidCallEnd::refused);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(paidCallRefusalText(call->lastFailure()), paidCallSignedOutText());
    EXPECT_TRUE(fixture.onDisk().empty());
}

TEST(PaidCallRequests, TheRoadOfPaidCallsWritesThePaidMembersFromTheQuoteShown)
{
    struct RequestCase {
        const char *name;
        PaidCallQuote quote;
        bool sendsExpectedCost;
        bool takesOperationID;
    };
    const std::vector<RequestCase> cases{
        {"a fractional price with the quote's op id", {12.5, QStringLiteral("op-7")}, true, true},
        {"a price of 12.4 and a new op id", {12.4, std::nullopt}, true, true},
        {"a variable price sends its admission", {40, QStringLiteral("op-8"), 120}, true, true},
        {"a tool that takes no expected cost nor op id", {62.5, std::nullopt}, false, false},
        // The quote of that very request named one: it goes, and the call may be asked for again under it.
        {"a tool that lists no op id, its quote naming one", {12.4, QStringLiteral("op-9")}, true, false},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        PaidCallFixture fixture;
        fixture.model->hooks().paidCallAccount = [] { return std::optional<QString>(QStringLiteral("account-a")); };
        PaidCall call(&fixture.model->savedWork(), QStringLiteral("scene.shoot"), QStringLiteral("film-1/scene-2"));
        call.setQuote(c.quote);
        // The road's own arguments may carry stale paid members: they are the paid road's to write.
        PaidCallRequest request{QStringLiteral("shoot_scene"),
            {{QStringLiteral("scene"), JSONValue(QStringLiteral("scene-2"))}, {QStringLiteral("confirm"), JSONValue(false)},
                {QStringLiteral("expected_cost"), JSONValue(1.0)}, {QStringLiteral("op_id"), JSONValue(QStringLiteral("old"))}},
            c.sendsExpectedCost, c.takesOperationID};
        request.details.kind = CreationKind::video;
        std::optional<ConfirmedCallReceipt> sent;
        const PaidCallEnd end = run(call.send(std::move(request),
            [&](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
                sent = receipt;
                co_return;
            },
            PaidWorkPlace{QStringLiteral("film-1"), QStringLiteral("scene-2"), std::nullopt}));
        EXPECT_EQ(end, PaidCallEnd::answered);
        ASSERT_TRUE(sent);
        const JSONValue::Object &arguments = sent->arguments;
        EXPECT_EQ(arguments.at(QStringLiteral("confirm")).asBool(), std::optional<bool>(true));
        EXPECT_EQ(arguments.at(QStringLiteral("scene")).plainText(), QStringLiteral("scene-2"));
        if (c.sendsExpectedCost)
            EXPECT_EQ(arguments.at(QStringLiteral("expected_cost")).asNumber(), std::optional<double>(c.quote.cost));
        else
            EXPECT_EQ(arguments.count(QStringLiteral("expected_cost")), 0u);
        if (c.quote.opID)
            EXPECT_EQ(arguments.at(QStringLiteral("op_id")).plainText(), c.quote.opID);
        else if (c.takesOperationID)
            EXPECT_NE(arguments.at(QStringLiteral("op_id")).plainText(), QStringLiteral("old"));
        else
            EXPECT_EQ(arguments.count(QStringLiteral("op_id")), 0u);
        // Repeatable exactly when an operation id went with it.
        EXPECT_EQ(paidCallRepeatable(*sent), arguments.count(QStringLiteral("op_id")) == 1u);
        // A cost that is not sent is not confirmed either.
        EXPECT_EQ(sent->expectedCost, c.sendsExpectedCost ? std::optional(c.quote.cost) : std::nullopt);
        EXPECT_EQ(sent->account, QStringLiteral("account-a"));
        EXPECT_EQ(sent->road, QStringLiteral("scene.shoot"));
        EXPECT_EQ(sent->roadKey, QStringLiteral("film-1/scene-2"));
        EXPECT_EQ(sent->film, QStringLiteral("film-1"));
        EXPECT_EQ(sent->scene, QStringLiteral("scene-2"));
        EXPECT_EQ(sent->kind, CreationKind::video);
        // The receipt reads back as written, work included.
        EXPECT_EQ(ConfirmedCallReceipt::fromJSON(sent->toJSON()), sent);
    }
}

TEST(PaidCallRequests, TheMembersGoUnderTheNamesTheServiceGivesThem)
{
    PaidCallRequest request{QStringLiteral("generate_image"), {{QStringLiteral("prompt"), JSONValue(QStringLiteral("a fox"))}}};
    request.confirmField = QStringLiteral("approved");
    request.costField = QStringLiteral("max_credits");
    request.operationIDField = QString();
    const PaidWork work = *PaidWork::of(QStringLiteral("account-a"), QStringLiteral("image"));
    const ConfirmedCallReceipt receipt =
        confirmedCallReceipt(request, PaidCallQuote{12.4, QStringLiteral("op-9")}, work, when());
    EXPECT_EQ(receipt.arguments,
        (JSONValue::Object{{QStringLiteral("prompt"), JSONValue(QStringLiteral("a fox"))},
            {QStringLiteral("approved"), JSONValue(true)}, {QStringLiteral("max_credits"), JSONValue(12.4)}}));
    EXPECT_EQ(receipt.account, QStringLiteral("account-a"));
    EXPECT_EQ(receipt.roadKey, QStringLiteral("image"));
}

TEST(PaidCallRequests, TheFigureShownIsTheValueSent)
{
    struct PriceCase {
        PaidCallQuote quote;
        const char *shown;
    };
    const std::vector<PriceCase> cases{
        {{12.4}, "12.4 cr"},
        {{12.5}, "12.5 cr"},
        {{62.5}, "62.5 cr"},
        {{13}, "13 cr"},
        {{40, std::nullopt, 120}, "from 40 cr, up to 120 cr"},
        // A ceiling that is no higher than the admission is no variable price.
        {{40, std::nullopt, 40}, "40 cr"},
    };
    for (const PriceCase &c : cases)
        EXPECT_EQ(paidPriceCreditsText(c.quote, QStringLiteral("en")), QString::fromLatin1(c.shown));
    EXPECT_FALSE(PaidWork::of(QString(), QStringLiteral("key")));
    EXPECT_FALSE(PaidWork::of(QStringLiteral("account"), QString()));
}

TEST(PaidCallOutcomes, AReceiptThatCannotBeWrittenSendsNothing)
{
    PaidCallFixture fixture;
    auto call = fixture.quotedCall();
    // The receipts file's place taken by a folder: it cannot be written.
    const QString path = fixture.model->folders().accountFolder() + QStringLiteral("/") + QString::fromLatin1(kConfirmedCallReceiptsFileName);
    ASSERT_TRUE(QDir().mkpath(path));
    int sent = 0;
    EXPECT_EQ(run(call->send(toolRequest(),
                  [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
                      ++sent;
                      co_return;
                  })),
        PaidCallEnd::refused);
    EXPECT_EQ(sent, 0);
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
}

TEST(PaidCallPieces, AnOperationIDIsTheQuotesElseANewOneWhereTheToolTakesOne)
{
    EXPECT_EQ(paidCallOperationID(QStringLiteral("op-q"), true), QStringLiteral("op-q"));
    EXPECT_EQ(paidCallOperationID(QStringLiteral("op-q"), false), QStringLiteral("op-q"));
    EXPECT_EQ(paidCallOperationID(std::nullopt, false), std::nullopt);
    const std::optional<QString> made = paidCallOperationID(std::nullopt, true);
    ASSERT_TRUE(made);
    EXPECT_FALSE(QUuid::fromString(*made).isNull()) << made->toStdString();
    EXPECT_EQ(*made, made->toUpper());
    EXPECT_NE(paidCallOperationID(std::nullopt, true), made) << "a new one each time";
}

// "Make another" takes effect only once the set-aside call is on disk: while the disk refuses, the call stays held
// (the next launch would otherwise find it as the sheet's own call and send it), the road is told, and a later Make
// another with the disk back sets it aside for good.
TEST(PaidCallPieces, MakeAnotherLeavesTheLostCallHeldWhileItsSetAsideCannotBeWritten)
{
    PaidCallFixture fixture;
    auto call = fixture.quotedCall();
    ASSERT_EQ(lostSend(*call), PaidCallEnd::lost);
    const ConfirmedCallReceipt held = *call->receipt();
    const QString path = fixture.model->savedWork().confirmedCallReceiptStore().fileURL();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    int changes = 0;
    QObject::connect(call.get(), &PaidCall::changed, [&changes] { ++changes; });

    EXPECT_FALSE(call->makeAnother());
    EXPECT_TRUE(call->isLost());
    EXPECT_EQ(call->receipt(), held);
    EXPECT_EQ(call->lostText(), QStringLiteral("It could not be set aside: the disk refused the save. Nothing new was sent."));
    EXPECT_EQ(call->heldButton(), HeldCallButton::checkAgain);
    EXPECT_GE(changes, 1) << "the road shows the new line";
    const auto &kept = fixture.model->savedWork().confirmedCallReceipts();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(isSetAsidePaidReceipt(kept.front())) << "nothing set aside in memory only";
    PaidCall reopened(&fixture.model->savedWork(), QStringLiteral("tool"), QStringLiteral("sheet-1"));
    EXPECT_TRUE(reopened.pickUpKept()) << "still the sheet's own held call";

    // The disk back: set aside, on disk.
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_TRUE(call->makeAnother());
    EXPECT_FALSE(call->isLost());
    const std::vector<ConfirmedCallReceipt> stored = fixture.model->savedWork().confirmedCallReceiptStore().load();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(isSetAsidePaidReceipt(stored.front()));
}

// The one rule of kept calls, at the one place that sends a receipt: a receipt that went out before goes again only
// while it is kept, of the account signed in now, not set aside and under its operation id; anything else is not
// sent (one without an operation id stays held, the others are let go, their receipts left as they are). A call set
// aside, or one without an operation id, is put away once looked for; one that can still be checked is not.
TEST(PaidCallPieces, AReceiptSentBeforeGoesAgainOnlyWhereTheRuleOfKeptCallsLetsIt)
{
    PaidCallFixture fixture;
    SavedWork &saved = fixture.model->savedWork();
    std::optional<QString> account = QStringLiteral("account-a");
    fixture.model->hooks().paidCallAccount = [&account] { return account; };
    const auto lostReceipt = [&](const QString &key) {
        PaidCall call(&saved, QStringLiteral("tool"), key);
        call.setQuote({12.4, QStringLiteral("op-") + key});
        EXPECT_EQ(lostSend(call), PaidCallEnd::lost);
        return *call.receipt();
    };
    const ConfirmedCallReceipt held = lostReceipt(QStringLiteral("held"));
    const ConfirmedCallReceipt setAside = lostReceipt(QStringLiteral("aside"));
    ASSERT_TRUE(setAsidePaidReceipt(&saved, setAside));
    const ConfirmedCallReceipt answered = lostReceipt(QStringLiteral("answered"));
    saved.forgetReceipt(answered.id);
    ConfirmedCallReceipt unrepeatable;
    {
        PaidCall call(&saved, QStringLiteral("tool"), QStringLiteral("bare"));
        call.setQuote({12.4, std::nullopt});
        PaidCallRequest request = toolRequest();
        request.takesOperationID = false;
        EXPECT_EQ(run(call.send(std::move(request),
                      [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
                          throw MCPClientError::connectionLost(QStringLiteral("reset"));
                          co_return;
                      })),
            PaidCallEnd::lost);
        unrepeatable = *call.receipt();
    }
    const struct {
        const char *name;
        ConfirmedCallReceipt receipt; // the copy a sender holds (set aside or not when it took it)
        std::optional<QString> signedIn;
        KeptCallBar bar;
        PaidCallEnd end;
        bool holds;
        // The button every screen shows over it.
        HeldCallButton button;
    } cases[] = {
        {"under another account", held, QStringLiteral("account-b"), KeptCallBar::anotherAccount, PaidCallEnd::refused, false,
            HeldCallButton::none},
        {"held, of this account (sent, answered, forgotten)", held, QStringLiteral("account-a"), KeptCallBar::none,
            PaidCallEnd::answered, true, HeldCallButton::checkAgain},
        {"set aside since the copy was taken", setAside, QStringLiteral("account-a"), KeptCallBar::setAside,
            PaidCallEnd::refused, false, HeldCallButton::lookInMyWork},
        {"answered elsewhere", answered, QStringLiteral("account-a"), KeptCallBar::gone, PaidCallEnd::refused, false,
            HeldCallButton::none},
        {"without an operation id", unrepeatable, QStringLiteral("account-a"), KeptCallBar::withoutOperationID,
            PaidCallEnd::lost, true, HeldCallButton::lookInMyWork},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        account = c.signedIn;
        EXPECT_EQ(keptCallBar(&saved, c.receipt), c.bar);
        EXPECT_EQ(paidReceiptHolds(&saved, c.receipt), c.holds);
        EXPECT_EQ(heldCallButton(&saved, c.receipt), c.button);
        const std::vector<ConfirmedCallReceipt> before = saved.confirmedCallReceipts();
        int sent = 0;
        const PaidCallOutcome outcome = run(sendPaidReceipt(&saved, c.receipt, [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
            ++sent;
            co_return;
        }));
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(sent, c.bar == KeptCallBar::none ? 1 : 0);
        if (c.bar != KeptCallBar::none)
            EXPECT_EQ(saved.confirmedCallReceipts(), before) << "nothing kept or forgotten by a call not sent";
        EXPECT_TRUE(saved.sendingReceiptIDs().isEmpty());
    }
    EXPECT_EQ(paidCallRefusalText(run(sendPaidReceipt(&saved, setAside, [](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        co_return;
    })).failure), paidCallSetAsideText());

    // Put away: the set-aside call and the one without an operation id go; one that may be checked stays.
    account = QStringLiteral("account-a");
    const ConfirmedCallReceipt checkable = lostReceipt(QStringLiteral("checkable"));
    EXPECT_FALSE(putAwayPaidReceipt(&saved, checkable.id));
    EXPECT_NE(saved.receiptWithID(checkable.id), nullptr);
    EXPECT_TRUE(putAwayPaidReceipt(&saved, setAside.id));
    EXPECT_TRUE(putAwayPaidReceipt(&saved, unrepeatable.id));
    EXPECT_EQ(saved.receiptWithID(setAside.id), nullptr);
    EXPECT_EQ(saved.receiptWithID(unrepeatable.id), nullptr);
    EXPECT_EQ(fixture.onDisk().size(), 1u);
}

// A first sending is no sending again: a new call without an operation id goes once, and only once.
TEST(PaidCallPieces, ANewCallWithoutAnOperationIDGoesOnceAndIsNeverSentAgain)
{
    PaidCallFixture fixture;
    SavedWork &saved = fixture.model->savedWork();
    ConfirmedCallReceipt receipt = confirmedCallReceipt(PaidCallRequest{QStringLiteral("run_tool"), {}, true, false},
        PaidCallQuote{4.5}, *PaidWork::of(QStringLiteral("local"), QStringLiteral("bare")), when());
    ASSERT_FALSE(paidCallRepeatable(receipt));
    saved.keepReceipt(receipt);
    int sent = 0;
    const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
        ++sent;
        throw MCPClientError::connectionLost(QStringLiteral("reset"));
        co_return;
    };
    EXPECT_EQ(run(sendPaidReceipt(&saved, receipt, sender)).end, PaidCallEnd::lost);
    EXPECT_EQ(run(sendPaidReceipt(&saved, receipt, sender)).end, PaidCallEnd::lost);
    EXPECT_EQ(sent, 1);
    EXPECT_NE(saved.receiptWithID(receipt.id), nullptr) << "still held";
}

// The button a road shows over its held call is the rule's: Check again over one that may be sent again; over one
// that is never sent again Look in My work, and Put away, which lets it go as a change elsewhere would (the road
// prices anew), with its receipt gone from the store; without a store, from the road alone.
TEST(PaidCallOutcomes, ALostCallThatIsNeverSentAgainIsLookedForInMyWorkAndPutAway)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "kept in the saved work" : "kept by the road alone");
        PaidCallFixture fixture;
        SavedWork *saved = stored ? &fixture.model->savedWork() : nullptr;
        int sent = 0;
        const PaidCall::Sender sender = [&](const ConfirmedCallReceipt &) -> QCoro::Task<> {
            ++sent;
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
            co_return;
        };
        const auto lostCall = [&](const QString &key, bool operationID) {
            auto call = std::make_unique<PaidCall>(saved, QStringLiteral("tool"), key);
            call->setQuote({12.4, operationID ? std::optional(QStringLiteral("op-") + key) : std::nullopt});
            PaidCallRequest request = toolRequest();
            request.takesOperationID = operationID;
            EXPECT_EQ(run(call->send(std::move(request), sender)), PaidCallEnd::lost);
            return call;
        };

        auto checkable = lostCall(QStringLiteral("checkable"), true);
        EXPECT_EQ(checkable->heldButton(), HeldCallButton::checkAgain);
        EXPECT_EQ(heldCallButtonTitle(checkable->heldButton()), QStringLiteral("Check again"));
        EXPECT_FALSE(checkable->putAway()) << "one that may be checked is not put away";
        EXPECT_TRUE(checkable->isLost());

        auto bare = lostCall(QStringLiteral("bare"), false);
        EXPECT_EQ(bare->heldButton(), HeldCallButton::lookInMyWork);
        EXPECT_EQ(heldCallButtonTitle(bare->heldButton()), QStringLiteral("Look in My work"));
        ASSERT_EQ(sent, 2);
        EXPECT_EQ(run(bare->checkAgain(sender)), PaidCallEnd::lost);
        EXPECT_EQ(sent, 2) << "nothing sent";
        if (stored) {
            // Put away while the disk refuses (the receipts file's place taken by a folder): it stays held and kept,
            // as the next launch would find it, and its line says why.
            const QString path = fixture.model->savedWork().confirmedCallReceiptStore().fileURL();
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QDir().mkpath(path));
            EXPECT_FALSE(bare->putAway());
            EXPECT_TRUE(bare->isLost());
            EXPECT_EQ(bare->lostText(), QStringLiteral("It could not be put away: the disk refused the save. It stays listed."));
            EXPECT_EQ(fixture.model->savedWork().confirmedCallReceipts().size(), 2u);
            ASSERT_TRUE(QDir(path).removeRecursively());
        }
        int followed = 0;
        QObject::connect(bare.get(), &PaidCall::followedElsewhere, [&followed] { ++followed; });
        EXPECT_TRUE(bare->putAway());
        EXPECT_EQ(followed, 1);
        EXPECT_FALSE(bare->isLost());
        EXPECT_FALSE(bare->receipt().has_value());
        EXPECT_EQ(bare->heldButton(), HeldCallButton::none);
        EXPECT_EQ(sent, 2);
        if (stored) {
            ASSERT_EQ(fixture.onDisk().size(), 1u) << "only the checkable one is kept";
            EXPECT_EQ(fixture.onDisk().front().id, checkable->receipt()->id);
        }
    }
}

// One reading of a confirmed call's answer per road, whoever sends the road's call (its own sender, Activity): only an
// answer that names the road's work goes through; a moved price or "accepted": false started nothing; a failed status
// did not go through; an answer naming no work may have been charged and keeps the call held. A turn road needs its
// turn (or a moved price with its figure), a start road its "started": a start that says neither is held too.
TEST(PaidCallPieces, EachRoadReadsAnAnswerByItsOwnRule)
{
    using Said = PaidAnswerReading::Said;
    const auto object = [](const char *json) { return *JSONValue::parse(QByteArray(json)).asObject(); };
    const struct {
        const char *answer;
        Said production; // a film's production action ("scene.paid"), a turn of its thread
        Said sceneStart; // a scene's frame or clip ("scene.start")
        Said tool;       // a tool run, named by its run or its result
        std::optional<double> newPrice;
    } cases[] = {
        {R"({"price_changed":true,"estimated_credits":20})", Said::priceMoved, Said::priceMoved, Said::priceMoved, 20},
        // A turn road confirms a moved price only with its figure: without one it cannot be read, and stays held.
        {R"({"price_changed":true})", Said::unreadable, Said::priceMoved, Said::priceMoved, std::nullopt},
        {R"({"confirm_required":true,"estimated_credits":"12.5"})", Said::unreadable, Said::priceMoved, Said::priceMoved, 12.5},
        {R"({"price_changed":true,"estimated_credits":-1,"turn_id":"t-1"})", Said::tookIt, Said::priceMoved, Said::priceMoved, std::nullopt},
        {R"({"accepted":false})", Said::notStarted, Said::notStarted, Said::notStarted, std::nullopt},
        // A turn it names is followed: its end says what came of it.
        {R"({"started":false,"turn_id":"t-1"})", Said::tookIt, Said::notStarted, Said::notStarted, std::nullopt},
        {R"({})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        // A tool run is named by its run or its result, never by a turn; a start only by its "started".
        {R"({"turn_id":"t-1"})", Said::tookIt, Said::unreadable, Said::unreadable, std::nullopt},
        // A status alone names no work: it may have been charged.
        {R"({"turn_id":null,"status":"queued"})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"started":true})", Said::unreadable, Said::tookIt, Said::unreadable, std::nullopt},
        {R"({"started":"true"})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"status":"failed","error":"the engine refused the prompt"})", Said::failed, Said::failed, Said::failed,
            std::nullopt},
        {R"({"run_id":"r-1","status":"running"})", Said::unreadable, Said::unreadable, Said::tookIt, std::nullopt},
        // An id of the wrong kind names no work: held, never followed (a number is an id's plain form).
        {R"({"turn_id":{"id":"t-1"}})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"turn_id":["t-1"]})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"turn_id":true})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"turn_id":"  "})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"turn_id":41})", Said::tookIt, Said::unreadable, Said::unreadable, std::nullopt},
        {R"({"run_id":{"id":"r-1"},"status":"running"})", Said::unreadable, Said::unreadable, Said::unreadable, std::nullopt},
    };
    ConfirmedCallReceipt sent;
    sent.operationID = QStringLiteral("op-1");
    sent.expectedCost = 12.4;
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.answer);
        for (const auto &[road, said] : {std::pair{"scene.paid", testCase.production},
                 std::pair{"scene.start", testCase.sceneStart}, std::pair{"tool", testCase.tool}}) {
            SCOPED_TRACE(road);
            sent.road = QString::fromLatin1(road);
            const PaidAnswerReading reading = readPaidAnswer(sent, object(testCase.answer));
            EXPECT_EQ(reading.said, said);
            EXPECT_EQ(reading.newPrice, said == Said::priceMoved ? testCase.newPrice : std::nullopt);
        }
    }
    // Media or words: taken by a road that takes any answer, never by a turn or a start.
    sent.road = QStringLiteral("tool");
    EXPECT_EQ(readPaidAnswer(sent, std::nullopt).said, Said::tookIt);
    sent.road = QStringLiteral("scene.paid");
    EXPECT_EQ(readPaidAnswer(sent, std::nullopt).said, Said::unreadable);
    // An answer for another request or another charge is no reading of this one.
    EXPECT_THROW((void)readPaidAnswer(sent, object(R"({"turn_id":"t-1","op_id":"op-2"})")), PaidAnswerMismatch);
    EXPECT_THROW((void)readPaidAnswer(sent, object(R"({"turn_id":"t-1","charged_credits":20})")), PaidAnswerMismatch);
}

// Every road of the table against the five answers a service may give instead of the work, and against the answer
// its own tool gives when it took the call (as the stand-in answers it): the reading, and how the call ends by it
// (the words said wherever it is read, held or settled).
TEST(PaidCallPieces, EveryRoadReadsTheFiveAnswersByOneRule)
{
    using Said = PaidAnswerReading::Said;
    const auto object = [](const char *json) { return *JSONValue::parse(QByteArray(json)).asObject(); };
    // What each road's tool answers when it took the call.
    const std::map<QString, const char *> taken{
        {QStringLiteral("scene.paid"), R"({"accepted":true,"turn_id":"t-1"})"},
        {QStringLiteral("storychat.message"), R"({"accepted":true,"turn_id":"t-1","op_id":"op-1"})"},
        {QStringLiteral("director.stop"), R"({"turn_id":"t-1"})"},
        {QStringLiteral("scene.start"), R"({"started":true})"},
        {QStringLiteral("scene.prepare"), R"({"started":true})"},
        {QStringLiteral("agent.run"), R"({"started":true,"op_id":"op-1"})"},
        {QStringLiteral("tool"), R"({"run_id":"r-1","status":"running"})"},
        {QStringLiteral("trend"), R"({"job_id":"j-1"})"},
        {QStringLiteral("music.action"), R"({"job_id":"j-1","status":"pending"})"},
        {QStringLiteral("music.voice"), R"({"id":"voice-3","status":"training"})"},
        {QStringLiteral("music.lyrics"), R"({"task_id":"k-1","status":"pending"})"},
        {QStringLiteral("chat.send"), R"({"turn_id":"t-1","message_id":"m-2","status":"running"})"},
        {QStringLiteral("chat.proposal"), R"({"started":true,"job_id":"job-1"})"},
        {QStringLiteral("storyboard.create"), R"({"storyboard_id":"sb-1"})"},
        {QStringLiteral("create.improvePrompt"), R"({"enhanced_prompt":"A heron at dawn"})"},
        {QStringLiteral("scene.shoot"), R"({"job_id":"j-1"})"},
        {QStringLiteral("plan"), R"({"action":"upgrade","note":"Upgraded"})"},
    };
    const QString failedText = QStringLiteral("It did not go through: the engine refused the prompt.");
    const QString heldText = paidAnswerNamesNothingText();
    const QString notStartedText = paidCallNotStartedText();
    const QString movedText = QStringLiteral("Vemaris did not start it; nothing was charged. Its price is now 15 cr: its "
                                             "button asks for it before anything is charged.");
    struct Expected {
        Said said;
        QString text; // the refusal's whole sentence, or the held call's
    };
    for (const QString &road : paidAnswerRoads()) {
        SCOPED_TRACE(road.toStdString());
        ASSERT_TRUE(taken.count(road)) << "every road of the table has its own answer here";
        const PaidAnswerRule &rule = paidAnswerRule(road);
        // A voice in training is found by its name: its status names it.
        const bool statusNamesWork = rule.members.contains(QStringLiteral("status"));
        struct Case {
            std::string answer;
            Expected expected;
        };
        std::vector<Case> cases{
            {taken.at(road), {Said::tookIt, {}}},
            {R"({})", {Said::unreadable, heldText}},
            {R"({"status":"accepted"})", statusNamesWork ? Expected{Said::tookIt, {}} : Expected{Said::unreadable, heldText}},
            {R"({"status":"failed","error":"the engine refused the prompt"})", {Said::failed, failedText}},
            {R"({"accepted":false})", {Said::notStarted, notStartedText}},
            {R"({"price_changed":true,"estimated_credits":15})", {Said::priceMoved, movedText}},
        };
        // Every member the rule reads as naming the work, in a shape its follower cannot read (an object, a list, a
        // flag; a number where a word or a flag is due): no work named, held under its op id, whatever the road.
        QStringList naming = rule.members;
        if (rule.work == PaidAnswerRule::Work::started)
            naming << QStringLiteral("started");
        naming.removeAll(QStringLiteral("result"));
        for (const QString &name : naming) {
            const std::string key = name.toStdString();
            const bool id = name == QLatin1String("id") || name.endsWith(QLatin1String("_id")) || name == QLatin1String("ticket");
            const bool flag = name == QLatin1String("started") || name == QLatin1String("ready");
            for (const char *shape : {R"({"id":"t-1"})", R"(["t-1"])", flag ? R"("true")" : "true", "7"}) {
                // A number is an id's plain form: it names the work, as its follower reads it.
                const bool number = QByteArray(shape) == "7";
                cases.push_back({"{\"" + key + "\":" + shape + "}",
                    number && id ? Expected{Said::tookIt, {}} : Expected{Said::unreadable, heldText}});
            }
        }
        ConfirmedCallReceipt sent;
        sent.road = road;
        sent.operationID = QStringLiteral("op-1");
        sent.expectedCost = 12;
        for (const Case &testCase : cases) {
            SCOPED_TRACE(testCase.answer);
            const PaidAnswerReading reading = readPaidAnswer(sent, object(testCase.answer.c_str()));
            EXPECT_EQ(reading.said, testCase.expected.said);
            QString said;
            bool held = false;
            try {
                endUnlessTaken(reading);
            } catch (const PaidCallRefusal &refusal) {
                EXPECT_TRUE(refusal.saysAll());
                said = refusal.message();
            } catch (const PaidAnswerMismatch &mismatch) {
                said = mismatch.message();
                held = true;
            }
            EXPECT_EQ(said, testCase.expected.text);
            EXPECT_EQ(held, testCase.expected.said == Said::unreadable) << "only an answer naming nothing stays held";
        }
    }
    // A failure's reason is the service's own, from its error object or its detail; without one the sentence stands
    // alone. A repeat of an operation id taken before is no failure.
    ConfirmedCallReceipt sent;
    sent.road = QStringLiteral("tool");
    for (const auto &[answer, reason] : {std::pair{R"({"status":"FAILED","detail":"Out of capacity"})", "Out of capacity"},
             std::pair{R"({"error":{"message":"No faces found"}})", "No faces found"},
             std::pair{R"({"status":"failed"})", ""}}) {
        SCOPED_TRACE(answer);
        const PaidAnswerReading reading = readPaidAnswer(sent, object(answer));
        EXPECT_EQ(reading.said, Said::failed);
        EXPECT_EQ(reading.reason, QString::fromUtf8(reason));
    }
    EXPECT_EQ(paidCallFailedText(QString()), QStringLiteral("It did not go through."));
    EXPECT_EQ(readPaidAnswer(sent, object(R"({"error":"DUPLICATE","run_id":"r-1"})")).said, Said::tookIt);
    EXPECT_EQ(readPaidAnswer(sent, object(R"({"error":"","run_id":"r-1"})")).said, Said::tookIt);
}
