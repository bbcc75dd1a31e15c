// The storyboard batch button without its drawing: its rules as tables, and its controller against scripted replies
// through the workspace tool hub: a compact button quotes only when pressed, a priced one asks at once and quotes
// again after a finished batch, a changed price asks again with the new figure, requests start the plain button of
// their type once, and the shown price follows the number of scenes.
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"

#include "Tessary/model/PaidAnswers.h"
#include "Tessary/auth/KeychainStore.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/ui/workspace/BatchButtonController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace tessary;
using namespace tessary::test;

namespace {

using Price = ScenePaidAction::Price;
using Kind = Price::Kind;

// Note the order: `compact` is the first parameter here but the last value of the setup, after the
// film's id. Without arguments this is the full, priced button of the plain images batch.
BatchButtonController::Setup imagesSetup(bool compact = false, bool force = false)
{
    return {QStringLiteral("Draw all frames"), QStringLiteral("images"), force, QStringLiteral("film-1"), compact};
}

} // namespace

// These strings and parameters tie a batch to its receipt and its quote. The force flag changes
// the receipt key, and it is left out of the parameters when false rather than sent as false.
TEST(BatchButtonRules, ReceiptKeyParametersAndIdentity)
{
    EXPECT_EQ(batchReceiptKey(QStringLiteral("images"), false), QStringLiteral("all.images"));
    EXPECT_EQ(batchReceiptKey(QStringLiteral("images"), true), QStringLiteral("all.images.force"));
    EXPECT_EQ(JSONValue(batchParameters(QStringLiteral("images"), false)), JSONValue::parse(R"({"generate_type": "images"})"));
    EXPECT_EQ(JSONValue(batchParameters(QStringLiteral("images"), true)),
        JSONValue::parse(R"({"generate_type": "images", "force": true})"));
    // The identity joins film, type, force flag and number of scenes. A change in any of the four
    // gives another string, which is how a shown button notices that its quote is out of date.
    EXPECT_EQ(batchIdentity(QStringLiteral("film-1"), QStringLiteral("videos"), false, 12),
        QStringLiteral("film-1/videos/false/12"));
    EXPECT_EQ(batchIdentity(QStringLiteral("film-1"), QStringLiteral("images"), true, 0),
        QStringLiteral("film-1/images/true/0"));
}

TEST(BatchButtonRules, CreditsAreTheFigureTheRunSendsAndABadFigureIsNeverFree)
{
    struct Case {
        double credits;
        const char *text;
    };
    // Fractions are kept and not rounded to whole credits: 12.6 stays "12.6", and 0.4 does not
    // turn into "0", which would read as free. 1234.6 shows the grouping of the English locale.
    const Case cases[] = {{12.6, "12.6"}, {12.5, "12.5"}, {62.5, "62.5"}, {12.4, "12.4"}, {0.4, "0.4"}, {0, "0"},
        {1234.6, "1,234.6"}, {40, "40"}};
    for (const Case &c : cases)
        EXPECT_EQ(batchCreditText(c.credits, QStringLiteral("en")), QString::fromLatin1(c.text)) << c.credits;
    // A variable price is named as such: what it is admitted for, and what it may come to.
    const QString en = QStringLiteral("en");
    EXPECT_EQ(batchConfirmTitle(PaidCallQuote{12.5, std::nullopt, std::nullopt}, en), QStringLiteral("Confirm · 12.5 cr"));
    // The third value of the quote is the upper limit. With it the text gives a range, 40 up to
    // 120; without it the single figure stands alone.
    EXPECT_EQ(batchConfirmTitle(PaidCallQuote{40, std::nullopt, 120.0}, en),
        QStringLiteral("Confirm · from 40 cr, up to 120 cr"));
    EXPECT_EQ(batchPriceSuffix(PaidCallQuote{1234.6, std::nullopt, std::nullopt}, en), QStringLiteral("· 1,234.6 cr"));
    EXPECT_EQ(batchPriceSuffix(PaidCallQuote{40, std::nullopt, 120.0}, en), QStringLiteral("· from 40 cr, up to 120 cr"));
    EXPECT_EQ(batchPriceSuffix(PaidCallQuote{62.5, std::nullopt, std::nullopt}, en, true), QStringLiteral("· ≈ 62.5 cr"));

    const QString unreadable = MCPClientError::invalidResponse().message();
    // A negative, undefined or infinite figure cannot be a price. Exact and estimated prices alike
    // must turn into "unavailable" with the unreadable-answer text, and must name no credits to
    // confirm.
    for (const double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (const Price &price : {Price::exactly(bad), Price::estimated(bad)}) {
            EXPECT_EQ(batchPrice(price), Price::unavailableBecause(unreadable)) << bad;
            EXPECT_EQ(batchNamedCredits(price), std::nullopt) << bad;
        }
    }
    EXPECT_EQ(batchNamedCredits(Price::estimated(40)), 40.0);
    // Zero is a named price and differs from no price: the result holds 0.0 and is not empty, so
    // callers must test for a value and not for a figure above 0.
    EXPECT_EQ(batchNamedCredits(Price::exactly(0)), 0.0);
    for (const Kind kind : {Kind::unknown, Kind::loading, Kind::notNamed, Kind::unpriced})
        EXPECT_EQ(batchNamedCredits(Price::of(kind)), std::nullopt);
}

TEST(BatchButtonRules, TooltipTakesTheFirstRowThatApplies)
{
    const QString title = QStringLiteral("Draw all frames");
    const QString notNamed = QStringLiteral("The server does not name this batch's price, so it cannot start here.");
    const std::optional<QString> error = QStringLiteral("Not enough credits.");
    struct Case {
        const char *name;
        Price price;
        std::optional<QString> error;
        QString tooltip;
    };
    // The rows follow the order of precedence: an unavailable price, then a price the server does
    // not name, then an error, then the price, and last the bare title. The first two rows carry
    // an error as well, to show that it loses to them.
    const Case cases[] = {
        {"unavailable, with an error", Price::unavailableBecause(QStringLiteral("Pricing is down.")), error,
            QStringLiteral("Pricing is down.")},
        {"not named, with an error", Price::of(Kind::notNamed), error, notNamed},
        {"an error over a price", Price::exactly(12.6), error, *error},
        {"priced", Price::exactly(12.6), std::nullopt, QStringLiteral("Draw all frames · 12.6 cr")},
        {"an estimate", Price::estimated(62.5), std::nullopt, QStringLiteral("Draw all frames · ≈ 62.5 cr")},
        {"none", Price::of(Kind::unknown), std::nullopt, title},
        {"loading", Price::of(Kind::loading), std::nullopt, title},
    };
    for (const Case &c : cases)
        EXPECT_EQ(batchTooltip(title, c.price, c.error, QStringLiteral("en")), c.tooltip) << c.name;
    // An estimate with its reach reads as its button does.
    EXPECT_EQ(batchTooltip(title, Price::estimated(62.5), std::nullopt, QStringLiteral("en"), 80.0),
        QStringLiteral("Draw all frames · from 62.5 cr, up to 80 cr"));
}

// A full button would quote when shown and again when a scene is added. Both happen here to a
// compact one, and the server must not see a single call before the press.
TEST(BatchButtonController, ACompactButtonMakesNoCallUntilPressed)
{
    PaidWorkspaceFixture f;
    BatchButtonController button(*f.model, imagesSetup(true));
    button.setShown(true);
    f.projects->setStoryboardScenes({StoryboardScene{}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.server.calls.empty());
    EXPECT_EQ(button.price(), Price::of(Kind::unknown));

    button.press();
    // The press returns before the thread and the quote have arrived, so the test waits for the
    // question itself. By then one quote has been sent, under the thread fetched first.
    ASSERT_TRUE(waitUntil([&] { return button.confirming(); }));
    EXPECT_EQ(button.confirmingCredits(), 12.6);
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u);
    EXPECT_EQ(button.thread(), QStringLiteral("th-9"));
    const JSONValue quote = f.requests("generate_all", false)[0];
    EXPECT_EQ(quote["thread_id"], JSONValue("th-9"));
    EXPECT_EQ(quote["parameters"], JSONValue::parse(R"({"generate_type": "images"})"));
    EXPECT_EQ(button.tooltip(), QStringLiteral("Draw all frames · 12.6 cr"));
}

TEST(BatchButtonController, APricedButtonAsksAtOnceAndQuotesAgainAfterAFinishedBatch)
{
    PaidWorkspaceFixture f;
    // A static setting, shared by every action in the process, so it is cleared again at the end
    // of the test. With it on, the confirmed run carries the price as `expected_cost`.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    BatchButtonController button(*f.model, imagesSetup());
    button.setShown(true);
    // Being shown is enough to fetch a price; the question is not asked until start() below.
    ASSERT_TRUE(waitUntil([&] { return button.namedCredits() == 12.6; }));
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u);

    // Pressing a priced button asks without a new quote.
    run(button.start());
    EXPECT_TRUE(button.confirming());
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u);

    // Confirming runs at the price shown, sent as the expected cost as it was named, then reloads the film.
    button.confirm();
    // Waits for the film to be loaded because that follows the end of the batch; once it has
    // happened, the checks on the operation and the receipt see the final state.
    ASSERT_TRUE(waitUntil([&] { return f.loads.size() == 1; }));
    EXPECT_FALSE(button.confirming());
    EXPECT_TRUE(button.operation().complete());
    const auto runs = f.requests("generate_all", true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["expected_cost"], JSONValue(12.6));
    // The quote and the run it leads to share one op_id, so the server can match the confirmation
    // with what it priced.
    EXPECT_EQ(runs[0]["op_id"], f.requests("generate_all", false)[0]["op_id"]);
    EXPECT_EQ(f.sent("list_films"), 1);
    // The finished request's receipt is gone.
    EXPECT_FALSE(f.environment.defaults->contains(
        ScenePaidAction::receiptKey(QStringLiteral("generate_all"), QStringLiteral("th-9"), f.scope(), QStringLiteral("all.images"))));

    // After a finished batch the next press quotes first, then asks.
    run(button.start());
    // The price fetched earlier does not outlive the finished batch: the second quote is counted
    // here, where the start() before the batch added none.
    EXPECT_EQ(f.requests("generate_all", false).size(), 2u);
    EXPECT_TRUE(button.confirming());
    ScenePaidAction::setAcceptsExpectedCost({});
}

TEST(BatchButtonController, AChangedPriceAsksAgainWithTheNewFigure)
{
    PaidWorkspaceFixture f;
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    // The first confirmed run is answered with a new price in place of a turn; the second one gets
    // the fixture's usual reply.
    f.runReplies = {QStringLiteral(R"({"price_changed": true, "estimated_credits": 20.5})")};
    BatchButtonController button(*f.model, imagesSetup());
    run(button.start());
    ASSERT_TRUE(button.confirming());
    // Attached after the first question, so it counts from there. confirming() is true both before
    // confirm() and at the end, so the two signals, off and on again, are what prove that the
    // question was closed and asked anew.
    QSignalSpy asked(&button, &BatchButtonController::confirmingChanged);
    button.confirm();
    ASSERT_TRUE(waitUntil([&] { return button.confirming(); }));
    EXPECT_EQ(button.confirmingCredits(), 20.5);
    ASSERT_TRUE(button.confirmingQuote().has_value());
    EXPECT_EQ(batchConfirmTitle(*button.confirmingQuote(), QStringLiteral("en")), QStringLiteral("Confirm · 20.5 cr"));
    EXPECT_EQ(button.tooltip(), ScenePaidAction::priceChangedText(20.5));
    // Nothing ran and nothing was reloaded.
    EXPECT_TRUE(f.loads.empty());
    EXPECT_EQ(asked.size(), 2);

    button.confirm();
    ASSERT_TRUE(waitUntil([&] { return button.operation().complete(); }));
    const auto runs = f.requests("generate_all", true);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1]["expected_cost"], JSONValue(20.5));
    // The new price belongs to a new request. Reusing the first op_id would tie the second
    // confirmation to the run that was turned down.
    EXPECT_NE(runs[1]["op_id"], runs[0]["op_id"]);
    ASSERT_TRUE(waitUntil([&] { return f.loads.size() == 1; }));
    ScenePaidAction::setAcceptsExpectedCost({});
}

// `request` is declared before the button, so it outlives the button that listens to it. The
// fixture is built anew for each case, which lets "no calls" be checked on an empty record.
TEST(BatchButtonController, ARequestStartsThePlainButtonOfItsTypeOnce)
{
    struct Case {
        const char *name;
        bool force;
        QString value;
        bool starts;
    };
    const Case cases[] = {
        {"its type", false, QStringLiteral("images"), true},
        {"its type, force variant", true, QStringLiteral("images"), false},
        {"another type", false, QStringLiteral("videos"), false},
        {"an unknown value", false, QStringLiteral("everything"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PaidWorkspaceFixture f;
        BatchRequest request;
        request.setValue(QStringLiteral("images"));
        // Compact, so the button makes no calls of its own and whatever reaches the server was
        // caused by the request.
        BatchButtonController button(*f.model, imagesSetup(true, c.force));
        // The value present when the channel is handed over is not a request.
        button.setRequest(&request);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.server.calls.empty());

        // Cleared first, because the channel already holds "images": setting the same value again
        // might otherwise be no change at all.
        request.setValue(std::nullopt);
        request.setValue(c.value);
        if (c.starts) {
            ASSERT_TRUE(waitUntil([&] { return button.confirming(); }));
            // The button empties the channel when it takes a request, which is why one request
            // starts one batch. In the other cases the value must stay for the button it is meant
            // for.
            EXPECT_EQ(request.value(), std::nullopt);
            EXPECT_EQ(f.requests("generate_all", false).size(), 1u);
        } else {
            // There is no event to wait for when nothing should happen, so a few turns of the loop
            // give a wrong start the chance to show.
            for (int spin = 0; spin < 5; ++spin)
                QCoreApplication::processEvents();
            EXPECT_EQ(request.value(), c.value);
            EXPECT_TRUE(f.server.calls.empty());
            EXPECT_FALSE(button.confirming());
        }
    }
}

TEST(BatchButtonController, TheForceVariantSendsItsFlagUnderItsOwnReceipt)
{
    PaidWorkspaceFixture f;
    // Holds back the reply to the status call, so the batch stays in progress and its receipt can
    // be seen before the end of the batch removes it.
    f.held = {QStringLiteral("storychat_turn_status")};
    BatchButtonController button(*f.model, imagesSetup(false, true));
    run(button.start());
    ASSERT_TRUE(button.confirming());
    button.confirm();
    ASSERT_TRUE(waitUntil([&] { return f.inFlight == 1; }));
    EXPECT_EQ(f.requests("generate_all", true)[0]["parameters"],
        JSONValue::parse(R"({"generate_type": "images", "force": true})"));
    EXPECT_TRUE(f.model->savedWork().keptReceipt(QStringLiteral("scene.paid"), ScenePaidAction::receiptKey(QStringLiteral("generate_all"),
        QStringLiteral("th-9"), f.scope(), QStringLiteral("all.images.force"))));
    // Cleared before the held call is released, so that a later status call is not held as well
    // and the batch can finish.
    f.held.clear();
    f.releases.back().complete();
    ASSERT_TRUE(waitUntil([&] { return button.operation().complete(); }));
}

TEST(BatchButtonController, AShownFullButtonQuotesAgainWhenTheNumberOfScenesChanges)
{
    PaidWorkspaceFixture f;
    BatchButtonController button(*f.model, imagesSetup());
    button.setShown(true);
    ASSERT_TRUE(waitUntil([&] { return button.namedCredits().has_value(); }));
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u);
    // The same identity again changes nothing; a scene more quotes again.
    button.setShown(true);
    // A change in the projects that leaves film, type, force flag and number of scenes as they
    // were. The identity is the same, so no quote may follow.
    f.projects->setSelectedStoryboardSceneID(QStringLiteral("s-1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.requests("generate_all", false).size(), 1u);
    // From no scene to one: the identity moves from "film-1/images/false/0" to
    // "film-1/images/false/1", and that brings the second quote.
    f.projects->setStoryboardScenes({StoryboardScene{}});
    ASSERT_TRUE(waitUntil([&] { return f.requests("generate_all", false).size() == 2u; }));
    EXPECT_EQ(button.identity(), QStringLiteral("film-1/images/false/1"));
    // The thread is asked for once.
    EXPECT_EQ(f.callsOf("storychat_ensure_thread").size(), 1u);

    // Out of sight, nothing follows the identity; back in sight, it quotes afresh.
    button.setShown(false);
    f.projects->setStoryboardScenes({StoryboardScene{}, StoryboardScene{}});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.requests("generate_all", false).size(), 2u);
    // The quote made for one scene no longer fits the two that are there now, so coming back into
    // sight brings the third.
    button.setShown(true);
    ASSERT_TRUE(waitUntil([&] { return f.requests("generate_all", false).size() == 3u; }));
}

TEST(BatchButtonController, WithoutAnAccountOrAThreadNothingIsPricedAndNothingAsked)
{
    {
        PaidWorkspaceFixture f;
        f.model->keychain().remove(KeychainStore::providerAccount(f.workspaceProvider()));
        // Makes sure that removing the key really left the hub without an account; otherwise the
        // checks below would say nothing about that case.
        ASSERT_EQ(f.hub->accountScope(), std::nullopt);
        BatchButtonController button(*f.model, imagesSetup());
        run(button.start());
        EXPECT_TRUE(f.server.calls.empty());
        EXPECT_FALSE(button.confirming());
    }
    {
        PaidWorkspaceFixture f;
        // Makes the service answer without a thread. A quote needs one, so the start ends before
        // any price is asked for and the tooltip stays the bare title.
        f.threadID = QStringLiteral("null");
        BatchButtonController button(*f.model, imagesSetup());
        run(button.start());
        EXPECT_EQ(button.thread(), std::nullopt);
        EXPECT_TRUE(f.requests("generate_all", false).empty());
        EXPECT_FALSE(button.confirming());
        EXPECT_EQ(button.tooltip(), QStringLiteral("Draw all frames"));
        // Pressing again asks for the thread again.
        f.threadID = QStringLiteral("42");
        run(button.start());
        EXPECT_EQ(button.thread(), QStringLiteral("42"));
        EXPECT_TRUE(button.confirming());
    }
}

TEST(BatchButtonController, AServerThatNamesNoPriceNeverAsks)
{
    PaidWorkspaceFixture f;
    // The reply asks for a confirmation but carries no figure. The button must treat the price as
    // not named and refuse, instead of asking the user to agree to an unknown sum.
    f.quotes[QStringLiteral("generate_all")] = QStringLiteral(R"({"confirm_required": true})");
    BatchButtonController button(*f.model, imagesSetup());
    run(button.start());
    EXPECT_EQ(button.price(), Price::of(Kind::notNamed));
    EXPECT_FALSE(button.confirming());
    EXPECT_EQ(button.tooltip(), QStringLiteral("The server does not name this batch's price, so it cannot start here."));
    // A confirmation without a named price runs nothing.
    button.confirm();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.requests("generate_all", true).empty());
}

// An answer that is no turn of the request may come from a service that took it: the batch is held, and the film is
// not read again as if the batch had ended (its reading would report the generations finished).
TEST(BatchButtonController, AnAnswerWithoutATurnIsHeldAndTheFilmIsNotReadAsEnded)
{
    PaidWorkspaceFixture f;
    // A confirmed request without a turn has started nothing.
    f.runReplies = {QStringLiteral(R"({"accepted": true})")};
    BatchButtonController button(*f.model, imagesSetup());
    run(button.start());
    ASSERT_TRUE(button.confirming());
    // Calls run() directly with the confirmed figure instead of confirm(), so the test can drive
    // the request to its end and check the result without waiting.
    run(button.run(*button.confirmingCredits()));
    EXPECT_EQ(button.operation().error(), paidAnswerNamesNothingText());
    EXPECT_EQ(button.tooltip(), paidAnswerNamesNothingText());
    // Held means neither finished nor free to start over: the operation has an error, is not
    // complete and is still pending. Without a turn there is nothing to follow, so no status call
    // is made either.
    EXPECT_FALSE(button.operation().complete());
    EXPECT_TRUE(button.operation().pending());
    EXPECT_EQ(f.callsOf("storychat_turn_status").size(), 0u);
    EXPECT_TRUE(f.loads.empty());
    // The same text also reaches the workspace's activity line, so the outcome is visible away
    // from the button too.
    EXPECT_EQ(f.model->activityText(), paidAnswerNamesNothingText());
}
