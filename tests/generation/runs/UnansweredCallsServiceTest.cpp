// Paid calls whose answer never arrived, on the stand-in: the confirmed call is written down before it goes out,
// a lost answer (or a quit while it is awaited) keeps it, and "Check again" or the next launch sends exactly the same
// call again under the same operation id, so the work is charged once and its job followed to the end.
#include "tests/generation/runs/RunsServiceSupport.h"

#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/generation/runs/CreateAnswers.h"

#include "Tessary/model/LibraryState.h"
#include "Tessary/model/LocalStores.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/PaidFollowers.h"
#include "Tessary/model/SavedWork.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <csignal>

#include <sys/resource.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using std::chrono::seconds;

const QString kLostText = QStringLiteral("The answer from Stand-in was lost on the way. The work may have started and been "
                                         "charged; Check again asks for it without paying twice.");

// A priced video run on the stand-in, quoted and waiting for its confirmation; returns the quote's operation id.
QString quotedVideo(RunsServiceFixture &runs)
{
    runs.videoDraft();
    runs.runs->startGeneration(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, seconds(20)));
    return runs.model().generationState().quote->operationID.value_or(QString());
}

// The operation ids of the confirmed video calls that reached the stand-in, in order.
QStringList confirmedOperationIDs(const RunsServiceFixture &runs)
{
    QStringList ids;
    for (const auto &arguments : runs.toolCalls("generate_video")) {
        if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
            ids.append(arguments.value(QStringLiteral("op_id")).toString());
    }
    return ids;
}

qint64 totalCharges(const RunsServiceFixture &runs)
{
    return runs.generationState().value(QStringLiteral("totalCharges")).toInteger();
}

// The kept receipts, in memory and in the file beside the recovery queue (which must agree).
std::vector<ConfirmedCallReceipt> keptReceipts(RunsServiceFixture &runs)
{
    auto &savedWork = runs.model().savedWork();
    EXPECT_EQ(savedWork.confirmedCallReceiptStore().load(), savedWork.confirmedCallReceipts());
    EXPECT_EQ(QFileInfo(savedWork.confirmedCallReceiptStore().fileURL()).dir(),
        QFileInfo(savedWork.pendingGenerationStore().fileURL()).dir());
    return savedWork.confirmedCallReceipts();
}

// A new program over the same account folder: a new model with its features, launched as the program launches it.
void relaunch(RunsServiceFixture &runs)
{
    runs.fixture.features.reset();
    runs.fixture.model.reset();
    runs.connections = &runs.fixture.start();
    runs.runs = GenerationRuns::attach(runs.model());
    if (!runs.model().provider(runs.provider.id)) {
        auto list = runs.model().providers();
        list.push_back(runs.provider);
        runs.model().setProviders(list);
    }
    run(runs.model().restoreSavedWork());
}

// The job of the resent call is queued, followed and delivered: the library holds its one asset, nothing is left.
void expectTrackedToTheEnd(RunsServiceFixture &runs)
{
    ASSERT_TRUE(waitUntil([&] { return runs.model().library().assets().size() == 1; }, seconds(20)))
        << runs.model().generationState().text.toStdString() << " / " << runs.model().activityText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().pendingGenerations().empty(); }, seconds(20)));
    EXPECT_TRUE(runs.model().savedWork().pendingGenerationStore().load().empty());
    EXPECT_TRUE(keptReceipts(runs).empty()) << "an answer was read: the receipt is gone";
    const QJsonObject jobs = runs.generationState().value(QStringLiteral("jobs")).toObject();
    ASSERT_EQ(jobs.size(), 1) << "the resent call got back the job it had started";
    EXPECT_TRUE(runs.model().library().assets().front().generationID.has_value()) << "delivered by tracking";
}

// The relaunch with the paid calls' account named by `account` from the start (the hook the program's sign-in fills).
void relaunchSignedIn(RunsServiceFixture &runs, const std::shared_ptr<std::optional<QString>> &account)
{
    runs.fixture.features.reset();
    runs.fixture.model.reset();
    runs.connections = &runs.fixture.start();
    runs.model().hooks().paidCallAccount = [account] { return *account; };
    runs.runs = GenerationRuns::attach(runs.model());
    if (!runs.model().provider(runs.provider.id)) {
        auto list = runs.model().providers();
        list.push_back(runs.provider);
        runs.model().setProviders(list);
    }
    run(runs.model().restoreSavedWork());
}

} // namespace

TEST(UnansweredCallsService, AKeptCallOfAnotherAccountIsNeitherOfferedNorSentUntilThatAccountSignsInAgain)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    auto account = std::make_shared<std::optional<QString>>(QStringLiteral("account-a"));
    runs.model().hooks().paidCallAccount = [account] { return *account; };
    const QString operationID = quotedVideo(runs);
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 2}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    std::vector<ConfirmedCallReceipt> receipts = keptReceipts(runs);
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].account, QStringLiteral("account-a")) << "the receipt names the account it was sent under";
    EXPECT_EQ(receipts[0].roadKey, QStringLiteral("create|") + runs.provider.id.toString(QUuid::WithoutBraces) + u'|' + rawValue(CreationKind::video));
    EXPECT_EQ(receipts[0].arguments.at(QStringLiteral("expected_cost")).asNumber(), 40.0);
    EXPECT_EQ(receipts[0].arguments.at(QStringLiteral("op_id")).plainText(), operationID);

    // Another account signs in: the call is not offered, holds nothing and is not sent.
    const GenerationDraft draft = runs.model().draft();
    const auto expectNothingOfA = [&](int sentBefore) {
        EXPECT_TRUE(runs.runs->keptReceipts(runs.provider.id).empty());
        EXPECT_FALSE(runs.runs->standingReceipt(runs.provider.id, draft).has_value());
        EXPECT_FALSE(runs.runs->isCheckingAgain(runs.provider.id));
        EXPECT_FALSE(runs.runs->checkAgain()) << "nothing of this account is kept";
        EXPECT_TRUE(runs.model().savedWork().sendingReceiptIDs().isEmpty());
        EXPECT_EQ(confirmedOperationIDs(runs).size(), sentBefore) << "nothing was sent under the other account";
    };
    *account = QStringLiteral("account-b");
    runs.model().savedWork().followPaidCallAccount();
    expectNothingOfA(1);
    EXPECT_EQ(keptReceipts(runs), receipts) << "kept for its own account";

    // A again: its call is offered, and Check again sends it under its own operation id (still lost once more).
    *account = QStringLiteral("account-a");
    runs.model().savedWork().followPaidCallAccount();
    ASSERT_EQ(runs.runs->keptReceipts(runs.provider.id).size(), 1u);
    ASSERT_TRUE(runs.runs->checkAgain());
    ASSERT_TRUE(waitUntil([&] { return confirmedOperationIDs(runs).size() == 2; }, seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().sendingReceiptIDs().isEmpty(); }, seconds(20)));
    EXPECT_EQ(keptReceipts(runs), receipts);

    // Quit while B is signed in: the launch sends nothing of A's.
    *account = QStringLiteral("account-b");
    relaunchSignedIn(runs, account);
    expectNothingOfA(2);
    EXPECT_EQ(keptReceipts(runs), receipts);

    // A signs in again: the kept call goes once, under A's operation id, and its one charge brings the piece.
    *account = QStringLiteral("account-a");
    runs.model().savedWork().followPaidCallAccount();
    expectTrackedToTheEnd(runs);
    EXPECT_EQ(confirmedOperationIDs(runs), QStringList(3, operationID));
    EXPECT_EQ(totalCharges(runs), 1);
}

TEST(UnansweredCallsService, ALostAnswerIsKeptOnceAndCheckAgainResendsTheSameCall)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    const QString operationID = quotedVideo(runs);
    ASSERT_FALSE(operationID.isEmpty());
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 2}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    EXPECT_EQ(runs.model().generationState().text, kLostText);
    EXPECT_EQ(runs.model().activityText(), kLostText);
    EXPECT_EQ(totalCharges(runs), 1);
    EXPECT_TRUE(runs.model().savedWork().pendingGenerations().empty());

    auto receipts = keptReceipts(runs);
    ASSERT_EQ(receipts.size(), 1u);
    const auto sent = runs.toolCalls("generate_video").back();
    EXPECT_EQ(receipts[0].providerID, runs.provider.id);
    EXPECT_EQ(receipts[0].toolName, QStringLiteral("generate_video"));
    EXPECT_EQ(receipts[0].operationID, operationID);
    EXPECT_EQ(QJsonDocument::fromJson(JSONValue(receipts[0].arguments).serialized()).object(), sent)
        << "the arguments exactly as sent";

    // Still no answer: the receipt stays as it was, nothing more is charged.
    ASSERT_TRUE(runs.runs->checkAgain());
    ASSERT_TRUE(waitUntil([&] { return confirmedOperationIDs(runs).size() == 2; }, seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return runs.model().savedWork().sendingReceiptIDs().isEmpty(); }, seconds(20)));
    EXPECT_EQ(runs.model().generationState().text, kLostText);
    EXPECT_EQ(keptReceipts(runs), receipts);
    EXPECT_EQ(totalCharges(runs), 1);

    // The answer arrives: the job of that one charge is followed to its end.
    ASSERT_TRUE(runs.runs->checkAgain());
    expectTrackedToTheEnd(runs);
    EXPECT_EQ(confirmedOperationIDs(runs), QStringList(3, operationID));
    EXPECT_EQ(runs.toolCalls("generate_video").back(), sent) << "sent again exactly as the first time";
    EXPECT_EQ(totalCharges(runs), 1);
    EXPECT_FALSE(runs.runs->checkAgain()) << "nothing is kept any more";
    EXPECT_EQ(confirmedOperationIDs(runs).size(), 3);
}

TEST(UnansweredCallsService, AKeptCallHoldsANewPaidStartOfTheSameWorkUnlessAnotherIsChosen)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    quotedVideo(runs);
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    ASSERT_EQ(keptReceipts(runs).size(), 1u);
    const size_t calls = runs.toolCalls("generate_video").size();

    // The same draft again: nothing is asked or sent, the lost answer is said again.
    runs.model().setGenerationState(GenerationState::idle());
    runs.runs->startGeneration(std::nullopt);
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    EXPECT_EQ(runs.model().generationState().text, kLostText);
    EXPECT_EQ(runs.toolCalls("generate_video").size(), calls);

    // A confirmation of a quote of the same work made before the receipt was kept sends nothing either.
    GenerationQuote quote;
    quote.tool = MCPTool{QStringLiteral("generate_video"), std::nullopt, JSONValue()};
    quote.providerID = runs.provider.id;
    quote.draft = runs.model().draft();
    quote.expectedCost = 40;
    runs.model().setGenerationState(GenerationState::needsConfirmation(quote));
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    EXPECT_EQ(runs.model().generationState().text, kLostText);
    EXPECT_EQ(runs.toolCalls("generate_video").size(), calls);
    EXPECT_EQ(totalCharges(runs), 1);

    // "Make another": a second piece of the same work, quoted and charged once more.
    runs.runs->startGeneration(std::nullopt, GenerationRuns::KeptReceiptChoice::makeAnother);
    ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, seconds(20)));
    runs.runs->confirmQuote();
    ASSERT_TRUE(waitUntil([&] { return confirmedOperationIDs(runs).size() == 2; }, seconds(20)));
    EXPECT_TRUE(waitUntil([&] { return totalCharges(runs) == 2; }, seconds(20)));
    ASSERT_EQ(keptReceipts(runs).size(), 1u) << "the first call's receipt is still kept, for Activity";
    EXPECT_NE(confirmedOperationIDs(runs)[0], confirmedOperationIDs(runs)[1]);
    EXPECT_TRUE(isSetAsidePaidReceipt(keptReceipts(runs).front())) << "set aside on disk, not only in memory";
    // Set aside, it is sent by nothing: the page offers no Check again of it, and neither Check again nor Activity
    // sends it.
    EXPECT_TRUE(runs.runs->keptReceipts(runs.provider.id).empty());
    EXPECT_TRUE(runs.runs->keptReceipts(runs.provider.id, CreationKind::video).empty());
    EXPECT_FALSE(runs.runs->checkAgain());
    EXPECT_EQ(run(runs.runs->checkKeptCall(keptReceipts(runs).front().id)), paidCallSetAsideText());
    EXPECT_EQ(confirmedOperationIDs(runs).size(), 2);

    // The choice outlives a quit: the next launch does not send the call set aside (it is never sent again), and a
    // new start of the same work is priced, not held by it.
    relaunch(runs);
    ASSERT_EQ(keptReceipts(runs).size(), 1u);
    runs.videoDraft();
    runs.runs->startGeneration(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, seconds(20)))
        << runs.model().generationState().text.toStdString();
    EXPECT_TRUE(runs.model().savedWork().sendingReceiptIDs().isEmpty());
    EXPECT_EQ(confirmedOperationIDs(runs).size(), 2) << "nothing sent by the launch";
    EXPECT_EQ(totalCharges(runs), 2);
    EXPECT_FALSE(runs.runs->checkAgain());
    EXPECT_EQ(confirmedOperationIDs(runs).size(), 2);
}

// A lost line goes once its call is settled or set aside: the run's failure and the latest update stop saying that a
// call is held once none is, and stay while another still is. A page shows only a held call of its own kind.
TEST(UnansweredCallsService, ALostLineGoesWhenItsCallIsSetAsideAndEachPageHoldsItsOwnKind)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    quotedVideo(runs);
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    ASSERT_EQ(runs.model().activityText(), kLostText);
    ASSERT_EQ(keptReceipts(runs).size(), 1u);
    const ConfirmedCallReceipt video = keptReceipts(runs).front();
    EXPECT_TRUE(runs.runs->isKeptCallText(kLostText));
    EXPECT_FALSE(runs.runs->isKeptCallText(QStringLiteral("Refused by the rules")));
    // Its own page holds it; another page's does not.
    EXPECT_EQ(runs.runs->keptReceipts(runs.provider.id, CreationKind::video).size(), 1u);
    EXPECT_TRUE(runs.runs->keptReceipts(runs.provider.id, CreationKind::image).empty());
    EXPECT_FALSE(runs.runs->checkAgain(CreationKind::image)) << "nothing of the Image page's";
    EXPECT_TRUE(runs.model().savedWork().sendingReceiptIDs().isEmpty());

    // Another call held beside it: setting the first aside takes the line said of it, though another is held; the
    // other stays held on its own page.
    ConfirmedCallReceipt other = video;
    other.id = QUuid::createUuid();
    other.roadKey = QStringLiteral("create|other");
    runs.model().savedWork().keepReceipt(other);
    EXPECT_EQ(runs.model().activityText(), kLostText) << "its call is still held";
    ASSERT_TRUE(setAsidePaidReceipt(&runs.model().savedWork(), video));
    EXPECT_TRUE(runs.model().activityText().isEmpty()) << runs.model().activityText().toStdString();
    EXPECT_EQ(runs.model().generationState().which, GenerationState::Case::idle);
    EXPECT_EQ(runs.runs->keptReceipts(runs.provider.id, CreationKind::video).size(), 1u);
    // The last one set aside: nothing is held, nothing says so.
    ASSERT_TRUE(setAsidePaidReceipt(&runs.model().savedWork(), other));
    EXPECT_TRUE(runs.model().activityText().isEmpty()) << runs.model().activityText().toStdString();
    EXPECT_EQ(runs.model().generationState().which, GenerationState::Case::idle);
    EXPECT_FALSE(runs.runs->checkAgain(CreationKind::video));
    EXPECT_EQ(confirmedOperationIDs(runs).size(), 1) << "neither is sent again";
}

TEST(UnansweredCallsService, TheNextLaunchResendsAKeptCall)
{
    const struct {
        const char *name;
        bool quitWhileWaiting; // else the answer was lost before the program closed
    } cases[] = {{"after a lost answer", false}, {"after a quit between the call and its answer", true}};
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
        const QString operationID = quotedVideo(runs);
        if (testCase.quitWhileWaiting) {
            runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("generationDelayMs"), 3000}});
            runs.runs->confirmQuote();
            // The stand-in took the work (and charged it) and has not answered yet.
            ASSERT_TRUE(waitUntil([&] { return totalCharges(runs) == 1; }, seconds(20)));
            EXPECT_FALSE(runs.runs->checkAgain()) << "a call on its way is not sent a second time";
        } else {
            runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
            runs.runs->confirmQuote();
            ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
        }
        ASSERT_EQ(keptReceipts(runs).size(), 1u);
        runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("generationDelayMs"), 0}});

        relaunch(runs);
        expectTrackedToTheEnd(runs);
        EXPECT_EQ(confirmedOperationIDs(runs), QStringList(2, operationID));
        EXPECT_EQ(totalCharges(runs), 1);

        // Sent once per launch: a later launch finds nothing to send.
        relaunch(runs);
        EXPECT_TRUE(keptReceipts(runs).empty());
        EXPECT_EQ(confirmedOperationIDs(runs).size(), 2);
    }
}

TEST(UnansweredCallsService, AnAnswerNamingAnotherRequestIsNotTakenInAndKeepsTheReceipt)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    const QString operationID = quotedVideo(runs);
    ASSERT_FALSE(operationID.isEmpty());
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("misnameConfirmedReplies"), 1}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    EXPECT_EQ(runs.model().generationState().text,
        QStringLiteral("The answer names another request than the one sent. Check again asks for the one sent."));
    EXPECT_TRUE(runs.model().savedWork().pendingGenerations().empty()) << "its job is not followed";
    EXPECT_TRUE(runs.model().library().assets().empty());
    ASSERT_EQ(keptReceipts(runs).size(), 1u);
    EXPECT_EQ(totalCharges(runs), 1);

    // Check again: this time the answer is the call's own, and its one charge is followed to the end.
    ASSERT_TRUE(runs.runs->checkAgain());
    expectTrackedToTheEnd(runs);
    EXPECT_EQ(confirmedOperationIDs(runs), QStringList(2, operationID));
    EXPECT_EQ(totalCharges(runs), 1);
}

TEST(UnansweredCallsService, AnAnsweredRefusalIsNotKept)
{
    // The service answered (here with an HTTP refusal): the call is settled, nothing is kept to be sent again. (A
    // status of 500 or more is the server failing on its side, which may have done the work: that one is kept.)
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    quotedVideo(runs);
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("mcpStatus"), 400}});
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("mcpStatus"), 0}});
    EXPECT_NE(runs.model().generationState().text, kLostText);
    EXPECT_TRUE(keptReceipts(runs).empty());
    EXPECT_FALSE(runs.runs->checkAgain());
}

TEST(UnansweredCallsService, WithoutAReceiptNothingIsSent)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    quotedVideo(runs);
    // The receipts file cannot be written: a folder stands where it would go.
    const QString path = runs.model().savedWork().confirmedCallReceiptStore().fileURL();
    ASSERT_TRUE(QDir().mkpath(path));
    runs.runs->confirmQuote();
    ASSERT_TRUE(runs.waitForState(GenerationState::Case::failed));
    EXPECT_TRUE(runs.model().generationState().text.startsWith(
        QStringLiteral("Vemaris could not keep a receipt of this paid request, so it was not sent and nothing was charged: ")))
        << runs.model().generationState().text.toStdString();
    EXPECT_TRUE(confirmedOperationIDs(runs).isEmpty());
    EXPECT_EQ(totalCharges(runs), 0);
    EXPECT_TRUE(runs.model().savedWork().confirmedCallReceipts().empty());
    QDir(path).removeRecursively();
}

TEST(UnansweredCallsService, AReceiptTheDiskCannotTakeSendsNothing)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    const QString operationID = quotedVideo(runs);
    ASSERT_FALSE(operationID.isEmpty());
    const QString path = runs.model().savedWork().confirmedCallReceiptStore().fileURL();
    const QByteArray before = QFileInfo::exists(path) ? test::fileBytes(path) : QByteArray();
    // A full disk, as far as files go: no file of this process may grow past a few bytes (SIGXFSZ ignored, so the
    // write fails with EFBIG). A receipt is far smaller than a write buffer, which once hid the failure.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit tight{rlim_t(16), saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    runs.runs->confirmQuote();
    const bool failed = runs.waitForState(GenerationState::Case::failed);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(runs.model().generationState().text.startsWith(
        QStringLiteral("Vemaris could not keep a receipt of this paid request, so it was not sent and nothing was charged: ")))
        << runs.model().generationState().text.toStdString();
    EXPECT_FALSE(confirmedOperationIDs(runs).contains(operationID));
    EXPECT_EQ(totalCharges(runs), 0);
    EXPECT_TRUE(runs.model().savedWork().confirmedCallReceipts().empty());
    EXPECT_EQ(QFileInfo::exists(path) ? test::fileBytes(path) : QByteArray(), before);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden),
        QStringList()) << "no temporary file is left";
}

TEST(UnansweredCallsService, ActivitysCheckAgainSendsAPaidRoadsKeptCallItselfAndSaysWhatBecameOfIt)
{
    const struct {
        const char *name;
        QJsonObject scenario; // for the call sent again
        QString said;
        size_t keptAfter;
    } cases[] = {
        // Its work named: handed to the road's follower, and being made until the follower says where it is.
        {"it went through", {}, QStringLiteral("Scene shot is being made: 40 cr were charged."), 0},
        {"refused", QJsonObject{{QStringLiteral("refuseConfirmedCalls"), 1}}, {}, 0},
        {"still lost", QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}},
            QStringLiteral("Still no answer. It may have been charged; Check again asks for it without paying twice."), 1},
        // Answers that started nothing: nothing more was charged, and the card goes (its road prices anew).
        {"its price changed", QJsonObject{{QStringLiteral("answerConfirmedCallWith"),
             QJsonObject{{QStringLiteral("price_changed"), true}, {QStringLiteral("estimated_credits"), 20}}}},
            QStringLiteral("Vemaris did not start it; nothing was charged. Its price is now 20 cr: its button asks for "
                           "it before anything is charged."), 0},
        {"not accepted", QJsonObject{{QStringLiteral("answerConfirmedCallWith"), QJsonObject{{QStringLiteral("accepted"), false}}}},
            QStringLiteral("Vemaris did not start it; nothing was charged."), 0},
        // A failed status did not go through: its reason, and nothing of a charge.
        {"a failed status", QJsonObject{{QStringLiteral("answerConfirmedCallWith"),
             QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                 {QStringLiteral("error"), QStringLiteral("the engine refused the prompt")}}}},
            QStringLiteral("It did not go through: the engine refused the prompt."), 0},
        // An answer that names nothing (a status alone) may still have been charged: the call stays held.
        {"an empty answer", QJsonObject{{QStringLiteral("answerConfirmedCallWith"), QJsonObject{}}},
            QStringLiteral("Vemaris answered without naming the work it started. It may have been charged; Check "
                           "again asks for it without paying twice."), 1},
        {"a status alone", QJsonObject{{QStringLiteral("answerConfirmedCallWith"),
             QJsonObject{{QStringLiteral("status"), QStringLiteral("queued")}}}},
            QStringLiteral("Vemaris answered without naming the work it started. It may have been charged; Check "
                           "again asks for it without paying twice."), 1},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
        auto account = std::make_shared<std::optional<QString>>(QStringLiteral("account-a"));
        runs.model().hooks().paidCallAccount = [account] { return *account; };
        const QString operationID = quotedVideo(runs);
        const GenerationQuote quote = *runs.model().generationState().quote;
        runs.model().setShowingQuote(false);

        // A paid road's own call (not the Create screen's), its answer lost: its button is gone with its sheet.
        auto paid = std::make_unique<PaidCall>(&runs.model().savedWork(), QStringLiteral("scene.shoot"), QStringLiteral("sb-1|scene-1"));
        paid->setQuote({*quote.expectedCost, quote.operationID});
        const std::shared_ptr<MCPClient> client = runs.model().clients().at(runs.provider.id);
        const PaidCall::Sender sender = [client](const ConfirmedCallReceipt &receipt) -> QCoro::Task<> {
            (void)co_await client->callTool(receipt.toolName, receipt.arguments);
        };
        PaidCallRequest request{quote.tool.name, quote.arguments};
        request.details.providerID = runs.provider.id;
        runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
        ASSERT_EQ(run(paid->send(std::move(request), sender)), PaidCallEnd::lost);
        paid.reset();
        const std::vector<ConfirmedCallReceipt> kept = keptReceipts(runs);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].road, QStringLiteral("scene.shoot"));
        EXPECT_EQ(totalCharges(runs), 1);

        // Under another account nothing is sent, and it says why.
        *account = QStringLiteral("account-b");
        EXPECT_EQ(run(runs.runs->checkKeptCall(kept[0].id)), paidCallOfAnotherAccountText());
        // While none is signed in, it is not said to be another account's: it waits for the sign-in.
        *account = std::nullopt;
        const QString waiting = run(runs.runs->checkKeptCall(kept[0].id));
        EXPECT_EQ(waiting, paidCallNotSentHereText(&runs.model().savedWork()));
        EXPECT_TRUE(waiting.contains(QStringLiteral("until Vemaris is connected and signed in again"))) << waiting.toStdString();
        EXPECT_EQ(confirmedOperationIDs(runs).size(), 1);
        *account = QStringLiteral("account-a");

        // The road's follower, as the program sets it: given only an answer that names the work.
        PaidFollowers *followers = PaidFollowers::of(&runs.model().savedWork());
        std::vector<std::pair<ConfirmedCallReceipt, std::optional<JSONValue::Object>>> handed;
        followers->setFollower(QStringLiteral("scene.shoot"),
            [&handed](const ConfirmedCallReceipt &sent, const std::optional<JSONValue::Object> &answer) {
                handed.emplace_back(sent, answer);
            });
        runs.fixture.service.setScenario(testCase.scenario);
        const QString said = run(runs.runs->checkKeptCall(kept[0].id));
        const bool named = testCase.scenario.isEmpty();
        ASSERT_EQ(handed.size(), named ? 1u : 0u) << "only an answer naming the work goes to the follower";
        if (named) {
            EXPECT_EQ(handed.front().first.id, kept[0].id);
            EXPECT_TRUE(handed.front().second.has_value());
            EXPECT_TRUE(followers->following(kept[0].id));
            followers->ended(kept[0].id, QStringLiteral("Scene 1 is shot: it shows in its film."));
            EXPECT_EQ(runs.model().activityText(), QStringLiteral("Scene 1 is shot: it shows in its film."))
                << "Activity says where the work is once its follower ends";
            EXPECT_FALSE(followers->following(kept[0].id));
        }
        if (testCase.said.isEmpty())
            EXPECT_TRUE(said.startsWith(QStringLiteral("It was refused: ")) && said.endsWith(QStringLiteral(" Nothing was charged."))
                && !said.contains(u'{')) << said.toStdString();
        else
            EXPECT_EQ(said, testCase.said);
        EXPECT_EQ(confirmedOperationIDs(runs), QStringList(2, operationID)) << "the same call, under its operation id";
        EXPECT_EQ(totalCharges(runs), 1);
        EXPECT_EQ(keptReceipts(runs).size(), testCase.keptAfter);
        EXPECT_TRUE(runs.model().savedWork().sendingReceiptIDs().isEmpty());
    }

    // A call of a tool its service does not list is not sent there (it would be refused, and its receipt would go).
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 40}});
    ConfirmedCallReceipt elsewhere;
    elsewhere.id = QUuid::createUuid();
    elsewhere.createdAt = QDateTime::currentDateTimeUtc();
    elsewhere.providerID = runs.provider.id;
    elsewhere.providerName = QStringLiteral("Stand-in");
    elsewhere.toolName = QStringLiteral("run_tool_elsewhere");
    elsewhere.arguments = {{QStringLiteral("confirm"), JSONValue(true)}, {QStringLiteral("op_id"), JSONValue(QStringLiteral("op-1"))}};
    elsewhere.road = QStringLiteral("tool");
    elsewhere.roadKey = QStringLiteral("sheet-1");
    elsewhere.account = QStringLiteral("local");
    runs.model().savedWork().keepReceipt(elsewhere);
    EXPECT_TRUE(run(runs.runs->checkKeptCall(elsewhere.id)).startsWith(QStringLiteral("This request cannot be checked from here")));
    EXPECT_TRUE(runs.toolCalls("run_tool_elsewhere").empty());
    EXPECT_EQ(keptReceipts(runs).size(), 1u);

    // A call that carries no operation id is never sent again, whatever made it: it says where to read what came of
    // it (the plans sheet for a plan change), and stays kept.
    const struct {
        const char *road;
        QString said;
    } unrepeatable[] = {
        {"plan", QStringLiteral("A plan change is never asked for twice: Plans and credits reads your plan and shows "
                                "whether it went through.")},
        {nullptr, QStringLiteral("It may have been charged, and sent again it could be charged twice, so it is not "
                                 "sent again: look for what it made in My work, and at your balance, before making "
                                 "another.")},
    };
    for (const auto &testCase : unrepeatable) {
        SCOPED_TRACE(testCase.road ? testCase.road : "Create");
        ConfirmedCallReceipt unsent = elsewhere;
        unsent.id = QUuid::createUuid();
        unsent.toolName = QStringLiteral("generate_video");
        unsent.arguments = {{QStringLiteral("confirm"), JSONValue(true)}, {QStringLiteral("expected_cost"), JSONValue(12.4)}};
        unsent.road = testCase.road ? std::optional<QString>(QString::fromLatin1(testCase.road)) : std::nullopt;
        runs.model().savedWork().keepReceipt(unsent);
        EXPECT_EQ(run(runs.runs->checkKeptCall(unsent.id)), testCase.said);
        EXPECT_TRUE(runs.toolCalls("generate_video").empty());
        EXPECT_NE(runs.model().savedWork().receiptWithID(unsent.id), nullptr);
    }
}

TEST(UnansweredCallsService, AnAnswerThatStartedNothingOrNamesNothingToFollowIsSaidSoOnEveryCreatePage)
{
    enum class Where { confirmed, checkAgainOnThePage, checkAgainInActivity };
    const struct {
        const char *name;
        CreationKind kind;
        const char *tool;
    } pieces[] = {{"a picture", CreationKind::image, "generate_image"}, {"a clip", CreationKind::video, "generate_video"},
        {"a song", CreationKind::music, "generate_music"}};
    const struct {
        const char *name;
        const char *reply;
        bool startedNothing; // else work may have started, with nothing to follow
    } answers[] = {{"accepted false", "declined", true}, {"started false", "notStarted", true},
        {"accepted, nothing to follow", "neither", false}};
    const std::pair<const char *, Where> places[] = {{"the confirmed call", Where::confirmed},
        {"Check again on the run line", Where::checkAgainOnThePage}, {"Check again in Activity", Where::checkAgainInActivity}};
    for (const auto &piece : pieces) {
        // One program per page; each row makes its own piece (its own prompt), its figures read as they grow.
        RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 12.4}});
        const auto confirmedCalls = [&] {
            size_t count = 0;
            for (const QJsonObject &arguments : runs.toolCalls(piece.tool))
                count += arguments.value(QStringLiteral("confirm")) == QJsonValue(true) ? 1 : 0;
            return count;
        };
        const auto settledAnd = [&](size_t calls, const std::function<bool()> &more) {
            return waitUntil([&] {
                return confirmedCalls() == calls && runs.model().savedWork().sendingReceiptIDs().isEmpty() && more();
            }, seconds(20));
        };
        const auto failed = [&] { return runs.model().generationState().which == GenerationState::Case::failed; };
        int row = 0;
        for (const auto &answer : answers) {
            for (const auto &[placeName, where] : places) {
                SCOPED_TRACE(std::string(piece.name) + ", " + answer.name + ", " + placeName);
                const bool last = &answer == &answers[2] && where == Where::checkAgainInActivity;
                runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("generationReply"), QLatin1String(answer.reply)},
                    {QStringLiteral("dropConfirmedReplies"), where == Where::confirmed ? 0 : 1}});
                GenerationDraft draft = runs.model().draft();
                draft.kind = piece.kind;
                draft.toolName = QString::fromLatin1(piece.tool);
                draft.prompt = QStringLiteral("the harbour at dawn, take %1").arg(++row);
                if (piece.kind == CreationKind::video)
                    draft.model = QStringLiteral("veo-3");
                runs.model().setDraft(draft);
                const size_t callsBefore = confirmedCalls();
                const qint64 chargesBefore = totalCharges(runs);
                runs.runs->startGeneration(std::nullopt);
                ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, seconds(20)))
                    << runs.model().generationState().text.toStdString();
                runs.runs->confirmQuote();
                ASSERT_TRUE(settledAnd(callsBefore + 1, failed)) << runs.model().generationState().text.toStdString();
                QString said = runs.model().generationState().text;
                size_t sent = 1;
                if (where != Where::confirmed) {
                    // The first answer was lost: the call is held, and asked for again.
                    EXPECT_EQ(said, kLostText);
                    ASSERT_EQ(keptReceipts(runs).size(), 1u);
                    const QUuid held = keptReceipts(runs).front().id;
                    if (where == Where::checkAgainOnThePage) {
                        ASSERT_TRUE(runs.runs->checkAgain(piece.kind));
                        ASSERT_TRUE(settledAnd(callsBefore + 2, [&] { return failed() && runs.model().generationState().text != kLostText; }))
                            << runs.model().generationState().text.toStdString();
                        said = runs.model().generationState().text;
                    } else {
                        said = run(runs.runs->checkKeptCall(held));
                        EXPECT_EQ(confirmedCalls(), callsBefore + 2);
                    }
                    sent = 2;
                }
                EXPECT_FALSE(said.contains(u'{')) << said.toStdString();
                EXPECT_FALSE(said.contains(QStringLiteral("accepted"))) << said.toStdString();
                // What the page itself shows of it: the line under the prompt of the page pressed.
                const RunLine line = runLine(createRunLineInputs(runs.model(), piece.kind, false));
                const std::vector<ConfirmedCallReceipt> kept = keptReceipts(runs);
                if (answer.startedNothing) {
                    EXPECT_EQ(said, paidCallNotStartedText());
                    EXPECT_EQ(line.text, paidCallNotStartedText());
                    EXPECT_TRUE(kept.empty()) << "settled: nothing started";
                    EXPECT_EQ(totalCharges(runs), chargesBefore);
                    EXPECT_FALSE(line.offersCheckAgain);
                    EXPECT_FALSE(line.offersLookInMyWork);
                    EXPECT_EQ(confirmedCalls(), callsBefore + sent);
                    continue;
                }
                // May have started and been charged: kept, never sent again, looked for in My work.
                const QString nothingToFollow = createNothingToFollowText(QStringLiteral("Stand-in"));
                EXPECT_EQ(said, nothingToFollow);
                EXPECT_EQ(line.text, nothingToFollow);
                EXPECT_EQ(totalCharges(runs), chargesBefore + 1);
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_TRUE(paidReceiptHasNothingToFollow(kept.front()));
                EXPECT_EQ(heldCallButton(&runs.model().savedWork(), kept.front()), HeldCallButton::lookInMyWork);
                EXPECT_FALSE(line.offersCheckAgain);
                EXPECT_TRUE(line.offersLookInMyWork);
                EXPECT_EQ(line.keptCallID, kept.front().id);
                // Neither Check again, Activity nor a launch sends it again.
                EXPECT_FALSE(runs.runs->checkAgain(piece.kind));
                EXPECT_FALSE(run(runs.runs->checkKeptCall(kept.front().id)).contains(QStringLiteral("Check again")));
                if (last) {
                    relaunch(runs);
                    ASSERT_EQ(keptReceipts(runs).size(), 1u);
                    EXPECT_TRUE(paidReceiptHasNothingToFollow(keptReceipts(runs).front())) << "so after a relaunch too";
                }
                EXPECT_EQ(confirmedCalls(), callsBefore + sent);
                EXPECT_EQ(totalCharges(runs), chargesBefore + 1);
                EXPECT_TRUE(putAwayPaidReceipt(&runs.model().savedWork(), kept.front().id));
                EXPECT_TRUE(keptReceipts(runs).empty());
            }
        }
    }
}

// Beside a call kept with nothing to follow, two newer calls of the Image page whose answers were lost: the page's line
// speaks of the one sent last (its lost words and its Check again), and that Check again sends that call alone, under
// its own operation id; the other stays held, listed in Activity.
TEST(UnansweredCallsService, ThePageSpeaksOfTheCallSentLastAndItsCheckAgainSendsThatCallAlone)
{
    RunsServiceFixture runs(QJsonObject{{QStringLiteral("generationPrice"), 12.4}});
    const auto confirmed = [&] {
        std::vector<QJsonObject> calls;
        for (const QJsonObject &arguments : runs.toolCalls("generate_image")) {
            if (arguments.value(QStringLiteral("confirm")) == QJsonValue(true))
                calls.push_back(arguments);
        }
        return calls;
    };
    const auto create = [&](const char *prompt, const char *reply, int dropped) {
        runs.fixture.service.setScenario(QJsonObject{{QStringLiteral("generationReply"), QLatin1String(reply)},
            {QStringLiteral("dropConfirmedReplies"), dropped}});
        GenerationDraft draft = runs.model().draft();
        draft.kind = CreationKind::image;
        draft.toolName = QStringLiteral("generate_image");
        draft.prompt = QString::fromLatin1(prompt);
        runs.model().setDraft(draft);
        const size_t before = confirmed().size();
        runs.runs->startGeneration(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return runs.model().showingQuote(); }, seconds(20)))
            << runs.model().generationState().text.toStdString();
        runs.runs->confirmQuote();
        ASSERT_TRUE(waitUntil([&] {
            return confirmed().size() == before + 1 && runs.model().savedWork().sendingReceiptIDs().isEmpty()
                && runs.model().generationState().which == GenerationState::Case::failed;
        }, seconds(20))) << runs.model().generationState().text.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(create("a lantern on the lake", "neither", 0));
    ASSERT_NO_FATAL_FAILURE(create("a heron on one leg", "media", 1));
    ASSERT_NO_FATAL_FAILURE(create("a fox in fresh snow", "media", 1));
    const std::vector<ConfirmedCallReceipt> kept = keptReceipts(runs);
    ASSERT_EQ(kept.size(), 3u);
    const auto keptFor = [&](const char *prompt) {
        const auto found = std::find_if(kept.begin(), kept.end(),
            [&](const ConfirmedCallReceipt &receipt) { return receipt.prompt == QLatin1String(prompt); });
        EXPECT_NE(found, kept.end()) << prompt;
        return found == kept.end() ? ConfirmedCallReceipt{} : *found;
    };
    const ConfirmedCallReceipt heron = keptFor("a heron on one leg");
    const ConfirmedCallReceipt fox = keptFor("a fox in fresh snow");

    const RunLine line = runLine(createRunLineInputs(runs.model(), CreationKind::image, false));
    EXPECT_EQ(line.text, kLostText) << "not the older call's sentence";
    EXPECT_TRUE(line.offersCheckAgain);
    EXPECT_FALSE(line.offersLookInMyWork);
    EXPECT_EQ(line.checkAgainCallID, fox.id) << "the call sent last";

    const size_t before = confirmed().size();
    ASSERT_TRUE(runs.runs->checkAgain(CreationKind::image, line.checkAgainCallID));
    ASSERT_TRUE(waitUntil([&] {
        return runs.model().savedWork().receiptWithID(fox.id) == nullptr
            && runs.model().savedWork().sendingReceiptIDs().isEmpty();
    }, seconds(20))) << runs.model().generationState().text.toStdString();
    const std::vector<QJsonObject> sent = confirmed();
    ASSERT_EQ(sent.size(), before + 1) << "one call, not every held one";
    EXPECT_EQ(sent.back().value(QStringLiteral("op_id")).toString(), fox.operationID.value_or(QString()));
    EXPECT_NE(runs.model().savedWork().receiptWithID(heron.id), nullptr) << "still held";
    const std::vector<GeneratedAsset> &assets = runs.model().library().assets();
    EXPECT_TRUE(std::any_of(assets.begin(), assets.end(),
        [](const GeneratedAsset &asset) { return asset.prompt == QLatin1String("a fox in fresh snow"); }));
    EXPECT_FALSE(std::any_of(assets.begin(), assets.end(),
        [](const GeneratedAsset &asset) { return asset.prompt == QLatin1String("a heron on one leg"); }));
}
