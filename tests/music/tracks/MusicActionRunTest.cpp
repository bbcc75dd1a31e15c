// A paid action on a track, followed from its price to its end over a fake music service and a test clock: the
// quote (a price that does not read fails with its text), the confirmed start with the quote's price and operation
// id, a new price asked again under the new operation id, the job followed every 5 s to a new track (the library
// read again, also when nobody watches the run any more), to https result files, to a failure, or to the end of its
// 120 polls; and the open-time lookup of files the service made earlier.
#include "Tessary/music/tracks/MusicActionForm.h"
#include "Tessary/music/tracks/MusicActionRun.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidAnswers.h"
#include "Tessary/platform/async/TestSleeper.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <deque>

using namespace tessary;
using namespace tessary::test;

namespace {

using Case = MusicActionRun::Stage::Case;

// A music service that answers each action call and each result poll from its queues (an error once they run out)
// and keeps every call.
struct FakeMusicService {
    struct ActionCall {
        QString action;
        JSONValue::Object arguments;
        std::optional<MusicConfirmation> confirmation;
    };
    struct ResultCall {
        QString jobID;
        std::optional<QString> operation;
    };

    MusicActionRun::Services services()
    {
        MusicActionRun::Services made;
        made.runAction = [this](QString action, JSONValue::Object arguments,
                             std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
            actionCalls.push_back({action, arguments, confirmation});
            if (actionReplies.empty())
                throw MCPClientError::transport(0, QStringLiteral("Insufficient credits: 40 required"));
            const QByteArray reply = actionReplies.front();
            actionReplies.pop_front();
            co_return *JSONValue::parse(reply).asObject();
        };
        made.result = [this](QString jobID, std::optional<QString> operation) -> QCoro::Task<JSONValue::Object> {
            resultCalls.push_back({jobID, operation});
            if (resultReplies.empty())
                co_return *JSONValue::parse(standingResult).asObject();
            const QByteArray reply = resultReplies.front();
            resultReplies.pop_front();
            if (reply.isEmpty())
                throw MCPClientError::transport(0, QStringLiteral("lost"));
            co_return *JSONValue::parse(reply).asObject();
        };
        made.reloadLibrary = [this]() -> QCoro::Task<> {
            ++libraryReloads;
            co_return;
        };
        made.sleeper = sleeper;
        return made;
    }

    GeneratedAsset track(const char *remoteID = "remote-1")
    {
        GeneratedAsset made;
        made.id = QUuid::createUuid();
        made.kind = MediaKind::audio;
        made.title = QStringLiteral("Harbour Lights");
        if (remoteID)
            made.remoteID = QString::fromLatin1(remoteID);
        return made;
    }

    TestClock clock;
    std::shared_ptr<TestSleeper> sleeper = std::make_shared<TestSleeper>(clock);
    std::deque<QByteArray> actionReplies;
    std::deque<QByteArray> resultReplies; // an empty entry: that poll fails
    QByteArray standingResult = R"({"status": "running"})";
    std::vector<ActionCall> actionCalls;
    std::vector<ResultCall> resultCalls;
    int libraryReloads = 0;
};

JSONValue::Object coverArguments()
{
    MusicActionFormValues values;
    values.prompt = QStringLiteral("Softer");
    return musicActionArguments(MusicTrackAction::cover, values, QStringLiteral("remote-1"));
}

} // namespace

TEST(MusicActionRun, AQuotedConfirmedCoverIsFollowedToANewTrackAndTheLibraryIsReadAgain)
{
    FakeMusicService service;
    service.actionReplies = {R"({"confirm_required": true, "cost_credits": "12", "op_id": 4411})",
        R"({"job_id": 77, "operation": "ignored", "status": "queued"})"};
    service.resultReplies = {R"({"status": "running", "progress": 0})", "", R"({"status": "running", "progress": 42.9})",
        R"({"status": "done", "ready": "true"})", R"({"status": "done", "ready": true})"};
    MusicActionRun job(service.track(), MusicTrackAction::cover, service.services());
    QStringList waitingTexts;
    QObject::connect(&job, &MusicActionRun::stageChanged, [&] {
        if (job.stage().which == Case::waiting)
            waitingTexts << job.stage().text;
    });

    run(job.askPrice(coverArguments()));
    ASSERT_EQ(job.stage().which, Case::quoted);
    EXPECT_EQ(job.stage().cost, 12.0);
    EXPECT_EQ(job.stage().opID, QStringLiteral("4411"));
    ASSERT_EQ(service.actionCalls.size(), 1u);
    EXPECT_EQ(service.actionCalls[0].action, QStringLiteral("cover"));
    EXPECT_FALSE(service.actionCalls[0].confirmation.has_value());

    run(job.start());
    ASSERT_TRUE(waitUntil([&] { return job.stage().which == Case::newTrack; }));
    ASSERT_EQ(service.actionCalls.size(), 2u);
    EXPECT_EQ(service.actionCalls[1].confirmation, (MusicConfirmation{12.0, QStringLiteral("4411")}));
    // The confirmed call as the paid road built it: the form's arguments, the price and the quote's operation id.
    const JSONValue::Object &confirmed = service.actionCalls[1].arguments;
    EXPECT_EQ(JSONValue(musicCallArguments(confirmed, false)).serialized(), JSONValue(coverArguments()).serialized());
    EXPECT_EQ(confirmed.at(QStringLiteral("confirm")), JSONValue(true));
    EXPECT_EQ(confirmed.at(QStringLiteral("expected_cost")), JSONValue(12.0));
    EXPECT_EQ(confirmed.at(QStringLiteral("op_id")), JSONValue(QStringLiteral("4411")));
    // Five polls, 5 s apart; the job id in its plain form and no operation for a new track.
    ASSERT_EQ(service.resultCalls.size(), 5u);
    EXPECT_EQ(service.resultCalls[0].jobID, QStringLiteral("77"));
    EXPECT_FALSE(service.resultCalls[0].operation.has_value());
    EXPECT_EQ(service.clock.elapsed(), std::chrono::seconds(25));
    EXPECT_EQ(waitingTexts, (QStringList{QStringLiteral("Working on it…"), QStringLiteral("Working on it… 42%")}));
    EXPECT_EQ(service.libraryReloads, 1);
}

TEST(MusicActionRun, APriceThatDoesNotReadOrAFailedRequestFailsWithItsText)
{
    struct Case {
        const char *label;
        std::optional<QByteArray> reply; // none: the request throws
        QString failure;
    };
    const QString noPrice = QStringLiteral("The server did not name a price for this action");
    const Case cases[] = {
        {"no price", QByteArray(R"({"confirm_required": true})"), noPrice},
        {"a price with a blank", QByteArray(R"({"cost_credits": " 12"})"), noPrice},
        {"a price with letters", QByteArray(R"({"cost_credits": "12 cr"})"), noPrice},
        {"a negative price", QByteArray(R"({"cost_credits": -3})"), noPrice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        FakeMusicService service;
        if (c.reply)
            service.actionReplies = {*c.reply};
        MusicActionRun job(service.track(), MusicTrackAction::cover, service.services());
        run(job.askPrice(coverArguments()));
        EXPECT_EQ(job.stage().which, ::Case::failed);
        EXPECT_EQ(job.stage().text, c.failure);
        // Nothing was started: no confirmed call, no poll.
        EXPECT_EQ(service.actionCalls.size(), 1u);
        EXPECT_TRUE(service.resultCalls.empty());
    }
    // A request that throws shows its classified message; the form may ask again from there.
    FakeMusicService service;
    MusicActionRun job(service.track(), MusicTrackAction::cover, service.services());
    run(job.askPrice(coverArguments()));
    ASSERT_EQ(job.stage().which, ::Case::failed);
    EXPECT_FALSE(job.stage().text.isEmpty());
    service.actionReplies = {R"({"cost_credits": 0})"};
    run(job.askPrice(coverArguments()));
    EXPECT_EQ(job.stage().which, ::Case::quoted);
    EXPECT_EQ(job.stage().cost, 0.0);
}

TEST(MusicActionRun, ANewPriceAtTheStartIsConfirmedAgainUnderItsOwnOperationID)
{
    FakeMusicService service;
    service.actionReplies = {R"({"cost_credits": 12})",
        R"({"confirm_required": true, "cost_credits": 15, "op_id": "op-2"})", R"({"job_id": "j-1"})"};
    MusicActionRun job(service.track(), MusicTrackAction::useVoice, service.services());
    run(job.askPrice(coverArguments()));
    ASSERT_EQ(job.stage().which, Case::quoted);
    EXPECT_FALSE(job.stage().opID.has_value());
    run(job.start());
    ASSERT_EQ(job.stage().which, Case::quoted);
    EXPECT_EQ(job.stage().cost, 15.0);
    EXPECT_TRUE(service.resultCalls.empty());
    run(job.start());
    ASSERT_EQ(service.actionCalls.size(), 3u);
    // The use of an own voice goes out as a cover.
    for (const auto &call : service.actionCalls)
        EXPECT_EQ(call.action, QStringLiteral("cover"));
    EXPECT_EQ(service.actionCalls[1].confirmation, (MusicConfirmation{12.0, std::nullopt}));
    EXPECT_EQ(service.actionCalls[2].confirmation, (MusicConfirmation{15.0, QStringLiteral("op-2")}));
    EXPECT_EQ(job.stage().which, Case::waiting);

    // A start whose answer names no job may have been taken and charged: it stays held, and Check again asks for it
    // under the same confirmation, never as a new start.
    for (const char *unnamed : {R"({"status": "queued"})", R"({})"}) {
        SCOPED_TRACE(unnamed);
        FakeMusicService nothing;
        nothing.actionReplies = {R"({"cost_credits": 12, "op_id": "op-7"})", unnamed, R"({"job_id": "j-1"})"};
        MusicActionRun idle(nothing.track(), MusicTrackAction::cover, nothing.services());
        run(idle.askPrice(coverArguments()));
        run(idle.start());
        EXPECT_EQ(idle.stage().which, Case::lost);
        EXPECT_EQ(idle.stage().text, paidAnswerNamesNothingText());
        EXPECT_EQ(idle.heldButton(), HeldCallButton::checkAgain);
        run(idle.start());
        ASSERT_EQ(nothing.actionCalls.size(), 3u);
        EXPECT_EQ(nothing.actionCalls[2].confirmation, nothing.actionCalls[1].confirmation);
        EXPECT_EQ(nothing.actionCalls[2].confirmation, (MusicConfirmation{12.0, QStringLiteral("op-7")}));
        EXPECT_EQ(idle.stage().which, Case::waiting);
    }

    // A changed price naming its figure is asked again at that figure, under the operation id it names.
    FakeMusicService moved;
    moved.actionReplies = {R"({"cost_credits": 12})", R"({"price_changed": true, "estimated_credits": 15, "op_id": "op-3"})"};
    MusicActionRun repriced(moved.track(), MusicTrackAction::extend, moved.services());
    run(repriced.askPrice(coverArguments()));
    run(repriced.start());
    ASSERT_EQ(repriced.stage().which, Case::quoted);
    EXPECT_EQ(repriced.stage().cost, 15.0);
    EXPECT_EQ(repriced.stage().opID, QStringLiteral("op-3"));
    EXPECT_EQ(repriced.heldButton(), HeldCallButton::none);

    // A start the service says it did not take, in either word: nothing started or charged, nothing held.
    for (const char *declined : {R"({"accepted": false})", R"({"started": false})"}) {
        SCOPED_TRACE(declined);
        FakeMusicService refusing;
        refusing.actionReplies = {R"({"cost_credits": 12})", declined};
        MusicActionRun refused(refusing.track(), MusicTrackAction::cover, refusing.services());
        run(refused.askPrice(coverArguments()));
        run(refused.start());
        EXPECT_EQ(refused.stage().which, Case::failed);
        EXPECT_EQ(refused.stage().text, paidCallNotStartedText());
        EXPECT_FALSE(refused.stage().text.contains(u'{'));
        EXPECT_TRUE(refusing.resultCalls.empty());
    }
}

TEST(MusicActionRun, APriceTheSpendRuleAllowsStartsWithoutAskingAndAnyOtherWaits)
{
    // The rule lets a total of up to 20 credits through, the way a music ceiling of 20 would.
    struct Rule {
        std::vector<double> asked;
        std::function<bool(double)> function()
        {
            return [this](double cost) {
                asked.push_back(cost);
                return cost <= 20;
            };
        }
    };

    // Allowed: started at once with the quote's price and operation id, one charge, and followed.
    FakeMusicService allowed;
    allowed.actionReplies = {R"({"confirm_required": true, "cost_credits": 12, "op_id": "op-1"})", R"({"job_id": "j-1"})"};
    allowed.resultReplies = {R"({"status": "done", "ready": true})"};
    Rule allowing;
    MusicActionRun::Services services = allowed.services();
    services.goesOnWithoutAsking = allowing.function();
    MusicActionRun started(allowed.track(), MusicTrackAction::cover, std::move(services));
    run(started.askPrice(coverArguments()));
    ASSERT_TRUE(waitUntil([&] { return started.stage().which == Case::newTrack; }));
    EXPECT_EQ(allowed.libraryReloads, 1);
    EXPECT_EQ(allowing.asked, (std::vector<double>{12.0}));
    ASSERT_EQ(allowed.actionCalls.size(), 2u);
    EXPECT_FALSE(allowed.actionCalls[0].confirmation.has_value());
    EXPECT_EQ(allowed.actionCalls[1].confirmation, (MusicConfirmation{12.0, QStringLiteral("op-1")}));

    // Over the rule: the quote waits for the person, and nothing is charged.
    FakeMusicService over;
    over.actionReplies = {R"({"confirm_required": true, "cost_credits": 25, "op_id": "op-1"})", R"({"job_id": "j-1"})"};
    Rule refusing;
    services = over.services();
    services.goesOnWithoutAsking = refusing.function();
    MusicActionRun waiting(over.track(), MusicTrackAction::cover, std::move(services));
    run(waiting.askPrice(coverArguments()));
    EXPECT_EQ(waiting.stage().which, Case::quoted);
    EXPECT_EQ(waiting.stage().cost, 25.0);
    EXPECT_EQ(refusing.asked, (std::vector<double>{25.0}));
    EXPECT_EQ(over.actionCalls.size(), 1u);

    // A new price named at the start waits for the person even when the rule would allow it.
    FakeMusicService repriced;
    repriced.actionReplies = {R"({"cost_credits": 12})",
        R"({"confirm_required": true, "cost_credits": 14, "op_id": "op-2"})", R"({"job_id": "j-1"})"};
    Rule again;
    services = repriced.services();
    services.goesOnWithoutAsking = again.function();
    MusicActionRun asked(repriced.track(), MusicTrackAction::cover, std::move(services));
    run(asked.askPrice(coverArguments()));
    EXPECT_EQ(asked.stage().which, Case::quoted);
    EXPECT_EQ(asked.stage().cost, 14.0);
    EXPECT_EQ(asked.stage().opID, QStringLiteral("op-2"));
    EXPECT_EQ(again.asked, (std::vector<double>{12.0}));
    EXPECT_EQ(repriced.actionCalls.size(), 2u);
}

TEST(MusicActionRun, AFileActionEndsWithItsHttpsFilesOrItsFailure)
{
    FakeMusicService service;
    service.actionReplies = {R"({"cost_credits": 4})", R"({"job_id": "j-9"})"};
    service.resultReplies = {R"({"ready": true, "urls": ["https://cdn.example/o/vocals.mp3", "file:///etc/passwd",
        "http://cdn.example/o/music.mp3", "https://cdn.example/o/music.mp3"]})"};
    MusicActionRun job(service.track(), MusicTrackAction::stemsSplit, service.services());
    run(job.askPrice(musicActionArguments(MusicTrackAction::stemsSplit, {}, QStringLiteral("remote-1"))));
    run(job.start());
    ASSERT_TRUE(waitUntil([&] { return job.stage().which == Case::ready; }));
    EXPECT_EQ(job.stage().urls, (std::vector<QUrl>{QUrl(QStringLiteral("https://cdn.example/o/vocals.mp3")),
                                   QUrl(QStringLiteral("https://cdn.example/o/music.mp3"))}));
    // A split polls under the operation of stems when the start names none.
    EXPECT_EQ(service.resultCalls.front().operation, QStringLiteral("stems"));
    EXPECT_EQ(service.libraryReloads, 0);

    FakeMusicService failing;
    failing.actionReplies = {R"({"cost_credits": 4})", R"({"job_id": "j-9", "operation": "wav_hq"})"};
    failing.resultReplies = {R"({"status": "failed", "detail": "The track is too short."})"};
    MusicActionRun wav(failing.track(), MusicTrackAction::wav, failing.services());
    run(wav.askPrice(musicActionArguments(MusicTrackAction::wav, {}, QStringLiteral("remote-1"))));
    run(wav.start());
    ASSERT_TRUE(waitUntil([&] { return wav.stage().which == Case::failed; }));
    EXPECT_EQ(wav.stage().text, QStringLiteral("The track is too short."));
    EXPECT_EQ(failing.resultCalls.front().operation, QStringLiteral("wav_hq"));
}

TEST(MusicActionRun, TheFollowingEndsAfterOneHundredAndTwentyPolls)
{
    FakeMusicService service;
    MusicActionRun job(service.track(), MusicTrackAction::extend, service.services());
    QSignalSpy ended(&job, &MusicActionRun::ended);
    run(job.follow(QStringLiteral("j-1"), std::nullopt));
    EXPECT_EQ(service.resultCalls.size(), 120u);
    EXPECT_EQ(service.clock.elapsed(), std::chrono::seconds(600));
    EXPECT_EQ(job.stage().which, Case::waiting);
    EXPECT_EQ(job.stage().text, QStringLiteral("Still working. It will appear in My tracks when done."));
    EXPECT_EQ(ended.size(), 1);
}

TEST(MusicActionRun, ARunNobodyWatchesStillReadsTheLibraryWhenItsTrackIsMade)
{
    FakeMusicService service;
    service.sleeper = std::make_shared<TestSleeper>(service.clock, TestSleeper::Mode::Manual);
    service.actionReplies = {R"({"cost_credits": 8})", R"({"job_id": "j-3"})"};
    service.standingResult = R"({"status": "done", "ready": true})";
    auto *owner = new QObject;
    auto *job = new MusicActionRun(service.track(), MusicTrackAction::extend, service.services(), owner);
    {
        // The sheet watches the job through a guard and goes away while the job runs.
        auto *sheet = new QObject;
        QPointer<MusicActionRun> watched(job);
        QObject::connect(job, &MusicActionRun::stageChanged, sheet, [watched] { (void)watched; });
        run(job->askPrice(coverArguments()));
        run(job->start());
        EXPECT_EQ(job->stage().which, Case::waiting);
        delete sheet;
    }
    EXPECT_EQ(service.sleeper->advance(std::chrono::seconds(5)), 1);
    ASSERT_TRUE(waitUntil([&] { return job->stage().which == Case::newTrack; }));
    EXPECT_EQ(service.libraryReloads, 1);
    delete owner;
}

TEST(MusicActionRun, OpeningAFileActionOffersTheFilesTheServiceAlreadyHas)
{
    FakeMusicService service;
    service.resultReplies = {R"({"ready": true, "urls": ["https://cdn.example/o/song.wav"]})"};
    MusicActionRun wav(service.track(), MusicTrackAction::wav, service.services());
    run(wav.checkExistingResult());
    ASSERT_EQ(wav.stage().which, Case::ready);
    ASSERT_EQ(service.resultCalls.size(), 1u);
    EXPECT_EQ(service.resultCalls[0].jobID, QStringLiteral("remote-1"));
    EXPECT_EQ(service.resultCalls[0].operation, QStringLiteral("wav"));

    // A split, a new-track action and a track without a remote id ask nothing.
    for (const MusicTrackAction action : {MusicTrackAction(MusicTrackAction::stemsSplit), MusicTrackAction(MusicTrackAction::cover)}) {
        MusicActionRun other(service.track(), action, service.services());
        run(other.checkExistingResult());
        EXPECT_EQ(other.stage().which, Case::editing);
    }
    MusicActionRun local(service.track(nullptr), MusicTrackAction::wav, service.services());
    run(local.checkExistingResult());
    EXPECT_EQ(service.resultCalls.size(), 1u);
}

// A confirmed start whose answer is lost keeps its price and operation id: confirmed again it is the same start;
// "Make another" lets it go and the form prices anew.
TEST(MusicActionRun, ALostStartIsCheckedAgainWithItsOwnOperationId)
{
    FakeMusicService service;
    bool lose = true;
    MusicActionRun::Services services = service.services();
    const auto answer = services.runAction;
    services.runAction = [&, answer](QString action, JSONValue::Object arguments,
                             std::optional<MusicConfirmation> confirmation) -> QCoro::Task<JSONValue::Object> {
        if (confirmation && lose) {
            service.actionCalls.push_back({action, arguments, confirmation});
            throw MCPClientError::connectionLost(QStringLiteral("reset"));
        }
        co_return co_await answer(action, arguments, confirmation);
    };
    service.actionReplies = {R"({"confirm_required": true, "cost_credits": 12, "op_id": "op-1"})",
        R"({"job_id": "77", "op_id": "op-1"})"};
    MusicActionRun job(service.track(), MusicTrackAction::cover, services);
    run(job.askPrice(coverArguments()));
    run(job.start());
    ASSERT_EQ(job.stage().which, Case::lost);
    EXPECT_EQ(job.stage().cost, 12.0);
    EXPECT_EQ(job.stage().opID, QStringLiteral("op-1"));
    EXPECT_EQ(job.stage().text, paidCallLostText());
    EXPECT_TRUE(job.hasStarted());
    // Nothing priced anew while it is lost.
    run(job.askPrice(coverArguments()));
    EXPECT_EQ(service.actionCalls.size(), 2u);

    lose = false;
    run(job.start());
    EXPECT_EQ(job.stage().which, Case::waiting);
    ASSERT_EQ(service.actionCalls.size(), 3u);
    EXPECT_EQ(service.actionCalls[2].confirmation, (MusicConfirmation{12.0, QStringLiteral("op-1")}));
    EXPECT_EQ(service.actionCalls[2].arguments, service.actionCalls[1].arguments);

    // Lost again, then let go: back to the form, which prices a new start.
    FakeMusicService other;
    MusicActionRun::Services failing = other.services();
    failing.runAction = [&](QString, JSONValue::Object, std::optional<MusicConfirmation> confirmation)
        -> QCoro::Task<JSONValue::Object> {
        if (confirmation)
            throw MCPClientError::invalidResponse();
        co_return *JSONValue::parse(R"({"confirm_required": true, "cost_credits": 12, "op_id": "op-9"})").asObject();
    };
    MusicActionRun second(other.track(), MusicTrackAction::cover, failing);
    run(second.askPrice(coverArguments()));
    run(second.start());
    ASSERT_EQ(second.stage().which, Case::lost);
    second.change();
    EXPECT_EQ(second.stage().which, Case::editing);
}
