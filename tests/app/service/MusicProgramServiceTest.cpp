// The program put together as main() puts it together, pointed at the stand-in by the QA variables: its music
// operations price a track action, start it with the quote's operation id and price, and follow it until ready.
#include "Tessary/app/Program.h"
#include "Tessary/model/AppModel.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/QAOverride.h"
#include "Tessary/music/tracks/MusicOperations.h"
#include "tests/app/ProgramOnTestFolder.h"
#include "tests/app/RuntimeFolder.h"
#include "tests/app/service/ProgramOnStandIn.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/qaservice/QAService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

using namespace tessary;
using namespace tessary::test;

// Works on the music operations directly, with no sheet between: one call without a confirmation
// brings the price, a second with it starts the job, and musicResult is then asked until the job
// is ready.
TEST(MusicProgramService, ASignedInProgramQuotesStartsAndFollowsAMusicAction)
{
    QAService qa;
    qa.reset();
    qa.setScenario({{QStringLiteral("musicPendingPolls"), 1}});
    ProgramOnTestFolder stand;
    Program &program = stand.program;
    ASSERT_NE(program.model(), nullptr);
    AppModel &model = *program.model();
    // The QA variables, as the process environment would give them.
    QAOverride::of(model)->environmentVariable = standInQAVariables(qa);
    program.start();
    MusicOperations *music = MusicOperations::of(model);
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(waitUntil([&] { return music->musicActionTool().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(music->serviceProviderID(), model.selectedProviderID());
    // The listed price for this action; the confirmed start further down has to name the same 4 as
    // its expected cost.
    EXPECT_EQ(music->musicActionPrices().at(QStringLiteral("midi")), 4);

    JSONValue::Object arguments;
    arguments[QStringLiteral("track_id")] = JSONValue("t-3");
    // Passing nullopt makes this the asking call: its reply is read as a confirmation holding the
    // cost and operation ID. Both are needed below, so a reply without an operation ID ends the
    // test on the next line.
    const auto confirmation = musicConfirmation(run(music->runMusicAction(QStringLiteral("midi"), arguments, std::nullopt)));
    ASSERT_TRUE(confirmation && confirmation->opID);
    // Confirmed as the paid road builds the call.
    PaidCallRequest request;
    request.arguments = arguments;
    request.takesOperationID = false;
    const JSONValue::Object confirmed = confirmedCallReceipt(std::move(request), {confirmation->cost, confirmation->opID},
        *PaidWork::of(QStringLiteral("acct-1"), QStringLiteral("music")), QDateTime::currentDateTimeUtc())
                                            .arguments;
    // The confirmation goes in again beside the confirmed arguments, and the reply now names a job
    // instead of a price. Job and operation together are what musicResult needs to follow it.
    const JSONValue::Object started = run(music->runMusicAction(QStringLiteral("midi"), confirmed, confirmation));
    const QString job = started.at(QStringLiteral("job_id")).plainText().value_or(QString());
    const QString operation = started.at(QStringLiteral("operation")).plainText().value_or(QString());
    ASSERT_FALSE(job.isEmpty());
    EXPECT_EQ(operation, QStringLiteral("midi"));

    QString status;
    JSONValue::Object result;
    // At most four polls, so a job that never gets ready fails the check below instead of hanging.
    // With musicPendingPolls at 1 the first poll finds it pending and the second finds it ready,
    // which is why exactly two music_result calls are expected.
    for (int poll = 0; poll < 4 && status != QLatin1String("ready"); ++poll) {
        result = run(music->musicResult(job, operation));
        status = result.at(QStringLiteral("status")).plainText().value_or(QString());
    }
    EXPECT_EQ(status, QStringLiteral("ready"));
    EXPECT_EQ(qa.toolCalls(QLatin1String("music_result")), 2);
    EXPECT_TRUE(result.at(QStringLiteral("urls")).at(0).asString()->endsWith(QLatin1String("/track.mid")));

    // The start the stand-in recorded carries the quote's operation id and price.
    const std::vector<QJsonObject> sent = qa.toolArguments(QLatin1String("music_action"));
    ASSERT_EQ(sent.size(), 2u);
    // The asking call must carry neither field, as either would mark it as a start.
    EXPECT_FALSE(sent[0].contains(QStringLiteral("confirm")));
    EXPECT_FALSE(sent[0].contains(QStringLiteral("op_id")));
    EXPECT_EQ(sent[1][QStringLiteral("confirm")], QJsonValue(true));
    EXPECT_EQ(sent[1][QStringLiteral("op_id")], QJsonValue(*confirmation->opID));
    EXPECT_EQ(sent[1][QStringLiteral("expected_cost")], QJsonValue(4));
    // The arguments built above hold only the track, so the action's name reaches the tool through
    // the first parameter of runMusicAction.
    EXPECT_EQ(sent[1][QStringLiteral("action")], QJsonValue(QStringLiteral("midi")));
}
