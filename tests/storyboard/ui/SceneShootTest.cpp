// The shoot sheet's state over scripted prices and starts: force mode asks the price when it appears, edit mode
// needs an instruction (sent trimmed), any change of it drops the price (and a price asked meanwhile), the start sends
// the quote's operation id and cost (12.5 shown is 12.5 sent), a failed start drops the quote and shows the service's words, and a price that
// cannot be sent never enables the start.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/scenedetail/SceneShootSheet.h"
#include "Tessary/storyboard/ui/scenedetail/SceneVersions.h"
#include "tests/support/TestSupport.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLocale>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>

using namespace tessary;
using namespace tessary::test;

namespace {

// Stands in for the service: it records each price request and each start, and answers from the
// fields a test sets. The service functions capture its address, so it must outlive the model; the
// tests declare it first for that reason.
struct ScriptedShots {
    std::vector<JSONValue::Object> quoted;
    struct Start {
        JSONValue::Object extras;
        QString operationID;
        double cost;
        // The call as it went out.
        JSONValue::Object sent;
    };
    // Starts as they arrived, including those that then fail or lose their answer.
    std::vector<Start> started;
    double price = 12.5;
    // The promise behind the latest held price. It exists only after a quote was asked with
    // holdQuotes set, and the test must finish it to let that quote go on.
    std::shared_ptr<QPromise<double>> held;
    bool holdQuotes = false;
    std::optional<QString> startFailure;
    // This many starts lose their answer (after the service took them).
    int loseStarts = 0;

    SceneShootModel::Services services()
    {
        SceneShootModel::Services made;
        made.quote = [this](StoryboardScene, JSONValue::Object extras) -> QCoro::Task<std::pair<double, QString>> {
            quoted.push_back(extras);
            // Numbered after the request is recorded, so the first quote is "op-1" and the second
            // "op-2". Tests use this to tell which quote a start belongs to.
            const QString operationID = QStringLiteral("op-%1").arg(quoted.size());
            double answer = price;
            if (holdQuotes) {
                held = std::make_shared<QPromise<double>>();
                held->start();
                // The future is local to this call, so its answer stays tied to it even if a later
                // quote replaces the held promise.
                QFuture<double> future = held->future();
                co_await future;
                answer = future.result();
            }
            co_return std::pair(answer, operationID);
        };
        made.request = [](StoryboardScene scene, JSONValue::Object extras) -> PaidCallRequest {
            extras.emplace(QStringLiteral("scene_uid"), JSONValue(scene.uid));
            return PaidCallRequest{QStringLiteral("start_scene_generation"), std::move(extras)};
        };
        made.send = [this](QString, JSONValue::Object arguments) -> QCoro::Task<> {
            // The id and cost are read back from the arguments themselves. A value of the wrong
            // type becomes an empty id or -1, which the expectations would not match.
            Start start{arguments, arguments.at(QStringLiteral("op_id")).plainText().value_or(QString()),
                arguments.at(QStringLiteral("expected_cost")).doubleValue().value_or(-1), arguments};
            // Removing the payment members and the scene uid leaves just what the shot asks for,
            // so two starts under different operations can be compared by their extras.
            for (const QString &paid : paidCallMemberNames())
                start.extras.erase(paid);
            start.extras.erase(QStringLiteral("scene_uid"));
            // Recorded before either failure below, because a lost start was still taken by the
            // service and has to count.
            started.push_back(std::move(start));
            if (startFailure)
                throw MCPClientError::transport(0, *startFailure);
            if (loseStarts > 0) {
                // Counted down before the throw: with a value of 1 the first start loses its
                // answer and the next one succeeds.
                --loseStarts;
                throw MCPClientError::connectionLost(QStringLiteral("reset"));
            }
            // With no co_await in this body, this statement is what makes the lambda a coroutine.
            co_return;
        };
        return made;
    }
};

StoryboardScene shotScene()
{
    StoryboardScene made;
    made.uid = QStringLiteral("s3");
    made.id = made.uid;
    made.position = 2;
    return made;
}

} // namespace

// Follows the force path from the first price to the closed sheet, checking that the cost on the
// button, in the quote and in the sent call is the same 12.5.
TEST(SceneShoot, ForceAsksAtOnceAndStartsWithTheQuotesOperationAndCost)
{
    ScriptedShots shots;
    SceneShootModel model(shotScene(), SceneShootModel::Mode::force, shots.services());
    int closes = 0;
    QObject::connect(&model, &SceneShootModel::closeRequested, [&] { ++closes; });
    model.appear();
    // appear() does not hand back a task to run, so the test waits for the quote to show up.
    ASSERT_TRUE(waitUntil([&] { return model.quote().has_value(); }));
    ASSERT_EQ(shots.quoted.size(), 1u);
    EXPECT_EQ(JSONValue(shots.quoted[0]), JSONValue(JSONValue::Object{{QStringLiteral("force"), JSONValue(true)}}));
    // The button shows the figure sent as the expected cost, fraction and all.
    EXPECT_EQ(sceneShootConfirmLabel(model.mode(), model.quote()->cost, QStringLiteral("en")), QStringLiteral("Shoot anyway · 12.5 cr"));
    run(model.shoot());
    ASSERT_EQ(shots.started.size(), 1u);
    EXPECT_EQ(shots.started[0].operationID, QStringLiteral("op-1"));
    EXPECT_EQ(shots.started[0].cost, 12.5);
    EXPECT_EQ(shots.started[0].sent.at(QStringLiteral("confirm")), JSONValue(true));
    EXPECT_EQ(shots.started[0].sent.at(QStringLiteral("force")), JSONValue(true));
    EXPECT_EQ(closes, 1);
}

// Edit mode asks for no price by itself, refuses an instruction of blanks, and ties a price to the
// exact words it was asked for.
TEST(SceneShoot, EditNeedsAnInstructionAndAnyChangeDropsThePrice)
{
    ScriptedShots shots;
    SceneShootModel model(shotScene(), SceneShootModel::Mode::edit, shots.services());
    model.appear();
    EXPECT_TRUE(shots.quoted.empty());
    model.setInstruction(QStringLiteral(" \n "));
    EXPECT_FALSE(model.canCheckPrice());
    model.setInstruction(QStringLiteral("  Make it night \n"));
    ASSERT_TRUE(model.canCheckPrice());
    run(model.checkPrice());
    ASSERT_TRUE(model.quote().has_value());
    EXPECT_EQ(shots.quoted[0].at(QStringLiteral("instruction")), JSONValue(QStringLiteral("Make it night")));
    EXPECT_EQ(shots.quoted[0].at(QStringLiteral("edit")), JSONValue(true));
    model.setInstruction(QStringLiteral("Make it dawn"));
    EXPECT_FALSE(model.quote().has_value());

    // A price asked for the words before is dropped when it comes.
    shots.holdQuotes = true;
    // The call runs as far as the held promise before it returns, so shots.held is set when the
    // lines below use it. A second price request is refused meanwhile.
    auto asking = model.checkPrice();
    EXPECT_FALSE(model.canCheckPrice());
    // The words must change before the answer is given; otherwise the price of 9 would still fit
    // them and be kept.
    model.setInstruction(QStringLiteral("Make it dusk"));
    shots.held->addResult(9);
    shots.held->finish();
    run(std::move(asking));
    EXPECT_FALSE(model.quote().has_value());
    // Dropping the late answer must still end the quoting state, or no further price could be
    // asked.
    EXPECT_FALSE(model.quoting());
    EXPECT_TRUE(shots.started.empty());
}

// After a refused start the old price is gone and a new one can be asked, so a repeat cannot go
// out under the outdated quote.
TEST(SceneShoot, AFailedStartDropsTheQuoteAndAnUnsendablePriceNeverEnablesIt)
{
    ScriptedShots shots;
    shots.startFailure = QStringLiteral("The price changed to 15 credits.");
    SceneShootModel model(shotScene(), SceneShootModel::Mode::force, shots.services());
    run(model.checkPrice());
    ASSERT_TRUE(model.quote().has_value());
    run(model.shoot());
    EXPECT_FALSE(model.quote().has_value());
    ASSERT_TRUE(model.failure().has_value());
    EXPECT_TRUE(model.failure()->contains(QStringLiteral("The price changed to 15 credits."))) << model.failure()->toStdString();
    EXPECT_TRUE(model.canCheckPrice());

    // Not a number, a negative and a number far too large: each leaves a failure and no quote, and
    // shoot() without a quote then sends nothing.
    for (const double unusable : {std::nan(""), -1.0, 1e300}) {
        ScriptedShots odd;
        odd.price = unusable;
        SceneShootModel priced(shotScene(), SceneShootModel::Mode::force, odd.services());
        run(priced.checkPrice());
        EXPECT_FALSE(priced.quote().has_value()) << unusable;
        EXPECT_TRUE(priced.failure().has_value()) << unusable;
        run(priced.shoot());
        EXPECT_TRUE(odd.started.empty());
    }
}

// Runs the same lost start twice, ending once with a repeat and once with a new shot. The repeat
// must keep the operation id, so that it is the same paid call and not a second one.
TEST(SceneShoot, ALostStartIsCheckedAgainUnderItsOwnOperationAndOnlyMakeAnotherPricesANewShot)
{
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "Make another" : "Check again");
        ScriptedShots shots;
        shots.loseStarts = 1;
        SceneShootModel model(shotScene(), SceneShootModel::Mode::edit, shots.services());
        int closes = 0;
        QObject::connect(&model, &SceneShootModel::closeRequested, [&] { ++closes; });
        model.setInstruction(QStringLiteral("Make it night"));
        run(model.checkPrice());
        run(model.shoot());
        ASSERT_TRUE(model.lost());
        EXPECT_EQ(model.failure(), paidCallLostText());
        ASSERT_TRUE(model.quote().has_value());
        // Unlike a refused start, a lost one keeps its quote, since "op-1" is needed to ask again.
        EXPECT_EQ(model.quote()->operationID, QStringLiteral("op-1"));
        // The words and the price stay those of the shot that was sent.
        model.setInstruction(QStringLiteral("Make it dawn"));
        EXPECT_TRUE(model.quote().has_value());
        EXPECT_FALSE(model.canCheckPrice());
        if (another) {
            // makeAnother() gives up the held operation and asks a price itself, which is why the
            // new quote carries "op-2".
            model.makeAnother();
            ASSERT_TRUE(waitUntil([&] { return model.quote().has_value(); }));
            EXPECT_EQ(model.quote()->operationID, QStringLiteral("op-2"));
        }
        run(model.shoot());
        ASSERT_EQ(shots.started.size(), 2u);
        EXPECT_EQ(shots.started[1].operationID, another ? QStringLiteral("op-2") : QStringLiteral("op-1"));
        // Equal extras show that "Make it dawn" was ignored in both runs: the second start still
        // says "Make it night".
        EXPECT_EQ(shots.started[1].extras, shots.started[0].extras);
        EXPECT_EQ(shots.quoted.size(), another ? 2u : 1u);
        // The lost start did not close the sheet; the single close comes from the second one.
        EXPECT_EQ(closes, 1);
    }
}

// --- The version reader

TEST(SceneVersions, TakesAndFramesAreReadEntryByEntry)
{
    // Nine takes give six versions. A null or missing address and an entry that is not an object
    // are skipped; a number or true is read as text. The version 3.9 is cut to 3 and "4" is
    // accepted, while " 4", 1e300, "nan" and a missing one become 0.
    const JSONValue detail = JSONValue::parse(QByteArrayLiteral(R"({
        "takes": [
            {"url": "https://cdn.example/a.mp4", "v": 3.9, "current": true},
            {"url": "https://cdn.example/b.mp4", "v": "4"},
            {"url": "https://cdn.example/c.mp4", "v": " 4", "current": "true"},
            {"url": "https://cdn.example/d.mp4", "v": 1e300},
            {"url": 12345, "v": "nan"},
            {"url": null, "v": 5},
            {"v": 6},
            "not an entry",
            {"url": true}
        ],
        "frames": {"url": "x"}
    })"));
    ASSERT_TRUE(detail.asObject());
    // A number address is its plain digits whatever the interface language.
    const QLocale before;
    // German groups digits with dots, so an address built through the default locale would read
    // "12.345". The old locale is put back before the comparisons, so a failing one cannot leave
    // German set for later tests.
    QLocale::setDefault(QLocale(QLocale::German));
    const std::vector<SceneVersion> takes = sceneVersions(*detail.asObject(), true);
    const std::vector<SceneVersion> expected{
        {QStringLiteral("https://cdn.example/a.mp4"), 3, true},
        {QStringLiteral("https://cdn.example/b.mp4"), 4, false},
        {QStringLiteral("https://cdn.example/c.mp4"), 0, false},
        {QStringLiteral("https://cdn.example/d.mp4"), 0, false},
        {QStringLiteral("12345"), 0, false},
        {QStringLiteral("true"), 0, false},
    };
    QLocale::setDefault(before);
    EXPECT_EQ(takes, expected);
    // With false the frames are read; here they are an object and not an array, so the result is
    // empty, as it is for a missing detail.
    EXPECT_TRUE(sceneVersions(*detail.asObject(), false).empty());
    EXPECT_TRUE(sceneVersions(std::nullopt, true).empty());
}
