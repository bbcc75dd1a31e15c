// Kept calls asked after from Activity, through the program as main() starts it on the seeded stand-in, across a
// relaunch: a plan change (which carries no operation id) is never sent again from there, only settled by the plans
// sheet's read of the account; a Create call set aside by "Make another" is not sent by the launch, and Activity's
// Check again of it says what became of it in the program's words.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/PlansSheet.h"
#include "Tessary/billing/PlansTab.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/ui/TessaryButton.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

// Quit and started again on the same folders, as main() starts it (launch tasks and all).
void relaunch(RoadProgram &program)
{
    program.started.program.reset();
    *program.launchTasks = true;
    ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
}

// Activity's one card of a kept call, and its button.
QToolButton *activityButton(ActivityView &activity, QString *detail = nullptr)
{
    const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
    if (cards.size() != 1)
        return nullptr;
    if (detail) {
        for (QLabel *label : cards.front()->findChildren<QLabel *>())
            *detail += label->text() + u'\n';
    }
    return cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
}

TessaryButton *planButton(PlansSheet *sheet, const char *plan)
{
    for (const auto &row : sheet->plansTab()->planRows()) {
        if (row.planID == QLatin1String(plan))
            return row.button;
    }
    return nullptr;
}


} // namespace

// "Upgrade to Pro" confirmed, its answer lost, and the plans sheet unable to read the offer afterwards: the change is
// held. Activity's card says where to check, and its button sends nothing: it opens Plans and credits, whose read of
// the account settles it. One confirmed buy_subscription (with the currency the offer was read in), one change applied.
TEST(PaidRoadsKeptCallsProgramService, AHeldPlanChangeIsSettledByReadingFromActivityAndSentOnce)
{
    for (const bool acrossRelaunch : {false, true}) {
        SCOPED_TRACE(acrossRelaunch ? "across a relaunch" : "in the same run");
        RoadProgram program;
        ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
            (void)qa.controlRequest("POST", QStringLiteral("/__purchases"),
                R"({"activePlan":"basic","subscriptionOutcome":"confirm","failOfferReadsAfterChange":1})");
        }));
        PlansSheet *sheet = openPlansSheet(program);
        ASSERT_NE(sheet, nullptr);
        Credits *credits = Credits::of(program.model());
        ASSERT_TRUE(waitUntil([&] { return planButton(sheet, "pro") && planButton(sheet, "pro")->isEnabled(); }, 20s));
        program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
        planButton(sheet, "pro")->click();
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = sheet->changeConfirmation()) != nullptr; }, 10s));
        for (QAbstractButton *button : question->buttons()) {
            if (question->buttonRole(button) == QMessageBox::AcceptRole)
                button->click();
        }
        ASSERT_TRUE(waitUntil([&] { return sheet->purchase().canCheckAgain(); }, 30s)) << "held: the offer could not be read";
        ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);
        ASSERT_EQ(program.shown("/__purchases").value(QStringLiteral("changesApplied")).toInt(), 1);
        credits->setShowingWebCredits(false);
        ASSERT_TRUE(waitUntil([&] { return program.shownSheet<PlansSheet>() == nullptr; }));
        if (acrossRelaunch) {
            ASSERT_NO_FATAL_FAILURE(relaunch(program));
            credits = Credits::of(program.model());
            ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1u
                                           && credits->supportsBuySubscription(); }, 20s));
        }

        ActivityView activity(program.model());
        QString detail;
        QToolButton *button = activityButton(activity, &detail);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(detail.contains(QStringLiteral("Plans and credits reads your plan"))) << detail.toStdString();
        button->click();
        EXPECT_EQ(program.model().activityText(), QStringLiteral("A plan change is never asked for twice: Plans and "
                                                                 "credits reads your plan and shows whether it went through."));
        ASSERT_TRUE(waitUntil([&] { return (sheet = program.shownSheet<PlansSheet>()) != nullptr; }, 20s)) << "Plans and credits opened";
        ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 30s))
            << "settled by the account's read";
        EXPECT_TRUE(waitUntil([&] { return !sheet->purchase().checking() && sheet->purchase().offer()
                                       && sheet->purchase().offer()->currentPlanKey == u"pro"; }, 20s));
        // Settled: what the account said, not the sentence of a change still held.
        EXPECT_TRUE(waitUntil([&] { return program.model().activityText() == QStringLiteral("Your plan is now Pro."); }, 20s))
            << program.model().activityText().toStdString();

        const std::vector<QJsonObject> confirmed = confirmedCallsOf(program, QLatin1String("buy_subscription"));
        ASSERT_EQ(confirmed.size(), 1u) << "the change is never sent again";
        EXPECT_EQ(confirmed[0].value(QStringLiteral("plan")).toString(), QStringLiteral("pro"));
        EXPECT_EQ(confirmed[0].value(QStringLiteral("currency")).toString(), QStringLiteral("usd")) << "the receipt's own call";
        EXPECT_EQ(program.shown("/__purchases").value(QStringLiteral("changesApplied")).toInt(), 1);
    }
}

// A Create picture at 12.4 cr, its answer lost, then "Make another" (a second piece, charged): the first call stays
// kept, set aside. The launch after a quit does not send it, nor does Activity, whose card of it checks nothing: it
// offers "Look in My work" and "Put away". A later picture held the same way is what Activity's Check again sends,
// under its own operation id (charged once), saying what became of it in the program's words, never the service's
// raw answer.
TEST(PaidRoadsKeptCallsProgramService, ACallSetAsideIsSentByNothingAndActivitysCheckOfAHeldOneReadsInTheProgramsWords)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("generationPrice"), 12.4}});
    }));
    CreateControls *controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);
    controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    const auto priced = [&] {
        return waitUntil([&] { return controls->createButton()->isEnabled()
                                   && creditsShown(controls->createButton()->text()) == 12.4; }, 20s);
    };
    ASSERT_TRUE(priced()) << controls->createButton()->text().toStdString();
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    controls->createButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
    ASSERT_TRUE(waitUntil([&] { return controls->checkAgainButton()->isVisible(); }, 30s));
    // The stand-in drops the answer before it runs the call: the call reaches its log once it has run.
    ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, QLatin1String("generate_image")).size() == 1u; }, 30s));
    const QString first = confirmedCallsOf(program, QLatin1String("generate_image")).front().value(QStringLiteral("op_id")).toString();

    // Make another: a new piece, charged, the first call set aside.
    const size_t assetsBefore = program.model().library().assets().size();
    QMessageBox *question = nullptr;
    for (int press = 0; press < 3 && !question; ++press) {
        ASSERT_TRUE(priced());
        controls->createButton()->click();
        waitUntil([&] { return (question = controls->keptCallQuestion()) != nullptr; }, 3s);
    }
    ASSERT_NE(question, nullptr);
    question->findChild<QAbstractButton *>(QStringLiteral("CreateControls.keptCallQuestion.makeAnother"))->click();
    ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
    ASSERT_TRUE(waitUntil([&] { return program.model().library().assets().size() > assetsBefore; }, 40s));
    ASSERT_EQ(confirmedCallsOf(program, QLatin1String("generate_image")).size(), 2u);
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u) << "set aside, kept";

    ASSERT_NO_FATAL_FAILURE(relaunch(program));
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1u; }, 10s));
    ASSERT_NE(openCreatePage(program, AppTool::image), nullptr);
    EXPECT_TRUE(program.model().savedWork().sendingReceiptIDs().isEmpty());
    EXPECT_EQ(confirmedCallsOf(program, QLatin1String("generate_image")).size(), 2u) << "nothing sent by the launch";

    {
        // Its card checks nothing: no Check again, where to look, and putting it away.
        ActivityView activity(program.model());
        const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
        ASSERT_EQ(cards.size(), 1);
        EXPECT_EQ(cards.front()->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr);
        EXPECT_NE(cards.front()->findChild<QToolButton *>(QStringLiteral("activity.lookInMyWork")), nullptr);
        EXPECT_NE(cards.front()->findChild<QToolButton *>(QStringLiteral("activity.putAway")), nullptr);
    }
    EXPECT_EQ(confirmedCallsOf(program, QLatin1String("generate_image")).size(), 2u) << "nothing sent from Activity";

    // A later picture, its answer lost in this run: held, and Activity's Check again sends it.
    controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);
    controls->promptField()->setPlainText(QStringLiteral("A red tram in the snow"));
    ASSERT_TRUE(priced()) << controls->createButton()->text().toStdString();
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    controls->createButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
    ASSERT_TRUE(waitUntil([&] { return confirmedCallsOf(program, QLatin1String("generate_image")).size() == 3u
                                   && program.model().savedWork().confirmedCallReceipts().size() == 2u
                                   && program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 30s));
    const QString held = confirmedCallsOf(program, QLatin1String("generate_image")).back().value(QStringLiteral("op_id")).toString();
    ActivityView activity(program.model());
    QToolButton *button = nullptr;
    for (QWidget *card : activity.cards(QStringLiteral("activity.keptCall"))) {
        if (QToolButton *check = card->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")))
            button = check;
    }
    ASSERT_NE(button, nullptr);
    button->click();
    // The check says it went through, until the piece it brought is there.
    const QString ready = QStringLiteral("“A red tram in the snow” is ready in My work; 12.4 cr were charged.");
    ASSERT_TRUE(waitUntil([&] {
        const QString said = program.model().activityText();
        return said == QStringLiteral("“A red tram in the snow” went through: 12.4 cr were charged.") || said == ready;
    }, 30s)) << program.model().activityText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().size() == 1u
                                   && program.model().savedWork().pendingGenerations().empty(); }, 40s));
    // The piece it brought, named by its prompt, with what it was charged.
    EXPECT_EQ(program.model().activityText(), ready);

    const std::vector<QJsonObject> confirmed = confirmedCallsOf(program, QLatin1String("generate_image"));
    ASSERT_EQ(confirmed.size(), 4u);
    EXPECT_EQ(confirmed[3].value(QStringLiteral("op_id")).toString(), held) << "sent again under its own operation id";
    for (const QJsonObject &call : confirmed)
        EXPECT_TRUE(call.value(QStringLiteral("op_id")).toString() != first || &call == &confirmed.front())
            << "the set-aside call is never sent again";
    const std::vector<Charge> charges = keyedCharges(program, "/__generation", "charges", "cost");
    ASSERT_EQ(charges.size(), 3u) << "the first call, the second piece and the later picture, each once";
    for (const Charge &charge : charges)
        EXPECT_EQ(charge.credits, 12.4);
    EXPECT_TRUE(isSetAsidePaidReceipt(program.model().savedWork().confirmedCallReceipts().front()));
}
