// A call the person set aside with "Make another" is sent by nothing, through the program as main() starts it on the
// seeded stand-in. The set-aside call is a Create picture whose request was cut on its way (the service never heard
// it, so a call sent under its operation id would now be made and charged), or a reference draw cut the same way; a
// later held call (its answer lost, made and charged once) goes beside it, so that each sender is seen to send what
// it may. Every sender of kept calls in one table: the launch, a sign-in, the run line's, the kept-call question's,
// the compact screen's and the Video page's Check again, Activity, and the references batch. After each: the
// set-aside call's operation id is in the stand-in's log once (its first, cut sending), in no ledger, and its lost
// line is gone.
#include "tests/app/paid/PaidRoads.h"

#include "Tessary/app/RootNavigator.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/create/screen/CreateControls.h"
#include "Tessary/ui/KeptCallLinks.h"
#include "Tessary/create/studio/ComposerView.h"
#include "Tessary/create/studio/StudioView.h"
#include "Tessary/generation/runs/GenerationRuns.h"
#include "Tessary/model/LibraryState.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/settings/ActivityView.h"
#include "Tessary/storyboard/ui/production/ProductionConfirmations.h"
#include "Tessary/storyboard/ui/production/ReferenceStep.h"
#include "Tessary/storyboard/ui/production/StoryboardProductionView.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceSlotsBatch.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/app/MenuBarAction.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QToolButton>

using namespace tessary;
using namespace tessary::test;
using namespace std::chrono_literals;

namespace {

std::vector<Charge> pictureCharges(RoadProgram &program)
{
    return keyedCharges(program, "/__generation", "charges", "cost");
}

bool chargedUnder(const std::vector<Charge> &charges, const QString &opID)
{
    return std::any_of(charges.begin(), charges.end(), [&](const Charge &charge) { return charge.opID == opID; });
}

// Two Create pictures at 12.4 cr on the Image page: the first's request cut on its way, then "Make another" (a
// second piece, made and charged; the first call set aside); then a second prompt whose answer is lost (made and
// charged once, held with Check again).
struct HeldPictures {
    QString setAside;
    QString held;
    CreateControls *controls = nullptr;
};

void makeHeldPictures(RoadProgram &program, HeldPictures &pictures)
{
    ASSERT_NO_FATAL_FAILURE(program.started.start([](QAService &qa) {
        qa.setScenario(QJsonObject{{QStringLiteral("generationPrice"), 12.4}});
    }));
    CreateControls *controls = pictures.controls = openCreatePage(program, AppTool::image);
    ASSERT_NE(controls, nullptr);
    const auto priced = [&] {
        return waitUntil([&] { return controls->createButton()->isEnabled()
                                   && creditsShown(controls->createButton()->text()) == 12.4; }, 20s);
    };
    const QLatin1String tool("generate_image");

    controls->promptField()->setPlainText(QStringLiteral("A lighthouse at dusk"));
    ASSERT_TRUE(priced()) << controls->createButton()->text().toStdString();
    program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
    controls->createButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
    // The kept call's button stands from the moment its receipt is kept, greyed while the call is on its way: the
    // call is lost once the button can be pressed.
    ASSERT_TRUE(waitUntil([&] {
        return controls->checkAgainButton()->isVisible() && controls->checkAgainButton()->isEnabled();
    }, 30s));
    ASSERT_EQ(confirmedCallsOf(program, tool).size(), 1u);
    pictures.setAside = confirmedCallsOf(program, tool).front().value(QStringLiteral("op_id")).toString();
    ASSERT_FALSE(pictures.setAside.isEmpty());
    ASSERT_TRUE(pictureCharges(program).empty()) << "the service never heard it: nothing made, nothing charged";

    // Make another: a new piece, charged; the first call set aside, and its lost line gone with the choice.
    const size_t assetsBefore = program.model().library().assets().size();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (controls->createButton()->isEnabled() && creditsShown(controls->createButton()->text()) == 12.4)
            controls->createButton()->click();
        return (question = controls->keptCallQuestion()) != nullptr;
    }, 30s));
    question->findChild<QAbstractButton *>(QStringLiteral("CreateControls.keptCallQuestion.makeAnother"))->click();
    ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
    ASSERT_TRUE(waitUntil([&] { return program.model().library().assets().size() > assetsBefore; }, 40s));
    const ConfirmedCallReceipt *setAside = receiptUnder(program, pictures.setAside);
    ASSERT_NE(setAside, nullptr) << "kept, for Activity";
    EXPECT_TRUE(isSetAsidePaidReceipt(*setAside));
    EXPECT_TRUE(waitUntil([&] { return !controls->checkAgainButton()->isVisible(); }, 10s)) << "no Check again over it";
    EXPECT_FALSE(controls->runLineLabel()->isVisible() && controls->runLineLabel()->text().contains(QStringLiteral("lost")))
        << controls->runLineLabel()->text().toStdString();

    // A later call of its own, its answer lost: held, with Check again.
    controls->promptField()->setPlainText(QStringLiteral("A red tram in the snow"));
    ASSERT_TRUE(priced());
    program.qa().setScenario(QJsonObject{{QStringLiteral("dropConfirmedReplies"), 1}});
    controls->createButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmShownQuote(program));
    ASSERT_TRUE(waitUntil([&] { return controls->checkAgainButton()->isVisible() && confirmedCallsOf(program, tool).size() == 3u; }, 30s));
    pictures.held = confirmedCallsOf(program, tool).back().value(QStringLiteral("op_id")).toString();
    ASSERT_NE(pictures.held, pictures.setAside);
    ASSERT_EQ(pictureCharges(program).size(), 2u) << "the second piece and the held call, each once";
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 2u);
}

// The held call went again under its operation id and was answered; nothing is on its way any more.
bool heldCallSentAgain(RoadProgram &program, const HeldPictures &pictures)
{
    return waitUntil([&] {
        return sentUnder(program, QLatin1String("generate_image"), pictures.held) == 2u
            && !receiptUnder(program, pictures.held) && program.model().savedWork().sendingReceiptIDs().isEmpty();
    }, 40s);
}

// What every sender leaves of the set-aside call: heard once (cut), charged never, kept set aside (unless put away),
// and no lost line or Check again over it on the Image page.
void expectSetAsideUnsent(RoadProgram &program, const HeldPictures &pictures, bool putAway)
{
    EXPECT_EQ(sentUnder(program, QLatin1String("generate_image"), pictures.setAside), 1u) << "sent by nothing";
    const std::vector<Charge> charges = pictureCharges(program);
    EXPECT_FALSE(chargedUnder(charges, pictures.setAside)) << "never made, never charged";
    EXPECT_EQ(charges.size(), 2u);
    for (const Charge &charge : charges)
        EXPECT_EQ(charge.credits, 12.4);
    const ConfirmedCallReceipt *kept = receiptUnder(program, pictures.setAside);
    if (putAway) {
        EXPECT_EQ(kept, nullptr);
    } else {
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(isSetAsidePaidReceipt(*kept));
    }
    CreateControls *image = openCreatePage(program, AppTool::image);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->checkAgainButton()->isVisible());
    EXPECT_FALSE(image->keptCallLinks()->isVisible());
    EXPECT_FALSE(image->runLineLabel()->isVisible() && image->runLineLabel()->text().contains(QStringLiteral("lost")))
        << image->runLineLabel()->text().toStdString();
}

struct SetAsideSender {
    const char *name;
    // Presses the sender (fatal failures: call in ASSERT_NO_FATAL_FAILURE); true when it put the set-aside call away.
    std::function<void(RoadProgram &, HeldPictures &, bool &putAway)> send;
};

void quitAndStartAgain(RoadProgram &program)
{
    program.started.program.reset();
    *program.launchTasks = true;
    ASSERT_NO_FATAL_FAILURE(program.started.start({}, false));
}

const std::vector<SetAsideSender> &setAsideSenders()
{
    static const std::vector<SetAsideSender> senders{
        {"the launch", [](RoadProgram &program, HeldPictures &pictures, bool &) {
             ASSERT_NO_FATAL_FAILURE(quitAndStartAgain(program));
             EXPECT_TRUE(heldCallSentAgain(program, pictures)) << "the launch sends the held call";
         }},
        {"a sign-in", [](RoadProgram &program, HeldPictures &pictures, bool &) {
             // Quit while another account is signed in (its launch sends nothing of this one's), then this account
             // signs in again: its restored calls go.
             ASSERT_NO_FATAL_FAILURE(signInAs(program, "acct-b"));
             ASSERT_NO_FATAL_FAILURE(relaunchSignedIn(program));
             ASSERT_EQ(sentUnder(program, QLatin1String("generate_image"), pictures.held), 1u);
             ASSERT_NO_FATAL_FAILURE(signInAs(program, "acct-1"));
             EXPECT_TRUE(heldCallSentAgain(program, pictures)) << "the sign-in sends the held call";
         }},
        {"the run line's Check again of the later held call", [](RoadProgram &program, HeldPictures &pictures, bool &) {
             ASSERT_TRUE(pictures.controls->checkAgainButton()->isEnabled());
             pictures.controls->checkAgainButton()->click();
             EXPECT_TRUE(heldCallSentAgain(program, pictures));
         }},
        {"the kept-call question's Check again", [](RoadProgram &program, HeldPictures &pictures, bool &) {
             // Create pressed once it can be (the price is asked again as the balance moves after a charge): the
             // question opens at the press.
             CreateControls *controls = pictures.controls;
             QMessageBox *question = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 if (controls->createButton()->isEnabled())
                     controls->createButton()->click();
                 return (question = controls->keptCallQuestion()) != nullptr;
             }, 30s));
             auto *check = question->findChild<QAbstractButton *>(QStringLiteral("CreateControls.keptCallQuestion.checkAgain"));
             ASSERT_NE(check, nullptr);
             check->click();
             EXPECT_TRUE(heldCallSentAgain(program, pictures));
         }},
        {"the compact screen's Check again", [](RoadProgram &program, HeldPictures &pictures, bool &) {
             QAction *compact = menuBarAction(program.started.window(), QStringLiteral("view.compactCreate"));
             ASSERT_NE(compact, nullptr);
             compact->trigger();
             StudioView *studio = nullptr;
             ASSERT_TRUE(waitUntil([&] { return (studio = qobject_cast<StudioView *>(program.root().detail())) != nullptr
                                            && studio->composer(); }, 20s));
             ComposerView &composer = *studio->composer();
             ASSERT_TRUE(waitUntil([&] { return composer.checkAgainButton()->isVisible()
                                            && composer.checkAgainButton()->isEnabled(); }, 20s));
             composer.checkAgainButton()->click();
             EXPECT_TRUE(heldCallSentAgain(program, pictures));
             compact->trigger();
         }},
        {"the Video page's Check again", [](RoadProgram &program, HeldPictures &pictures, bool &) {
             // Neither call is the Video page's: it shows no lost line and no Check again, and its check sends
             // nothing.
             CreateControls *video = openCreatePage(program, AppTool::video);
             ASSERT_NE(video, nullptr);
             EXPECT_FALSE(video->checkAgainButton()->isVisible());
             EXPECT_FALSE(video->runLineLabel()->isVisible() && video->runLineLabel()->text().contains(QStringLiteral("lost")))
                 << video->runLineLabel()->text().toStdString();
             EXPECT_FALSE(GenerationRuns::of(program.model())->checkAgain(CreationKind::video)) << "nothing of its kind";
             EXPECT_TRUE(program.model().savedWork().sendingReceiptIDs().isEmpty());
             EXPECT_EQ(sentUnder(program, QLatin1String("generate_image"), pictures.held), 1u);
             // The Image page's own check still sends its own held call.
             ASSERT_TRUE(GenerationRuns::of(program.model())->checkAgain(CreationKind::image));
             EXPECT_TRUE(heldCallSentAgain(program, pictures));
         }},
        {"Activity", [](RoadProgram &program, HeldPictures &pictures, bool &putAway) {
             ActivityView activity(program.model());
             const QList<QWidget *> cards = activity.cards(QStringLiteral("activity.keptCall"));
             ASSERT_EQ(cards.size(), 2);
             const QString setAsideID = receiptUnder(program, pictures.setAside)->id.toString(QUuid::WithoutBraces);
             QWidget *setAside = cards[0]->property("receiptID").toString() == setAsideID ? cards[0] : cards[1];
             QWidget *held = setAside == cards[0] ? cards[1] : cards[0];
             // The set-aside call's card checks nothing: it says where to look and puts the call away.
             EXPECT_EQ(setAside->findChild<QToolButton *>(QStringLiteral("activity.checkAgain")), nullptr);
             ASSERT_NE(setAside->findChild<QToolButton *>(QStringLiteral("activity.lookInMyWork")), nullptr);
             ASSERT_NE(setAside->findChild<QToolButton *>(QStringLiteral("activity.putAway")), nullptr);
             QToolButton *check = held->findChild<QToolButton *>(QStringLiteral("activity.checkAgain"));
             ASSERT_NE(check, nullptr);
             check->click();
             EXPECT_TRUE(heldCallSentAgain(program, pictures));
             // Activity asked after it by id: nothing is sent, and it says why.
             EXPECT_EQ(run(GenerationRuns::of(program.model())->checkKeptCall(QUuid(setAsideID))), paidCallSetAsideText());
             // Put away once looked (the cards were made again as the held call went): its receipt goes, unsent.
             const QList<QWidget *> left = activity.cards(QStringLiteral("activity.keptCall"));
             ASSERT_EQ(left.size(), 1);
             QToolButton *away = left.front()->findChild<QToolButton *>(QStringLiteral("activity.putAway"));
             ASSERT_NE(away, nullptr);
             away->click();
             putAway = true;
             EXPECT_TRUE(waitUntil([&] { return program.model().savedWork().confirmedCallReceipts().empty(); }, 10s));
             EXPECT_TRUE(waitUntil([&] { return activity.cards(QStringLiteral("activity.keptCall")).isEmpty(); }, 10s));
         }},
    };
    return senders;
}

class SetAsideSenders : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(SetAsideSenders, SendsNothingOfACallSetAsideAndItsLostLineIsGone)
{
    const SetAsideSender &sender = setAsideSenders()[GetParam()];
    SCOPED_TRACE(sender.name);
    RoadProgram program;
    HeldPictures pictures;
    ASSERT_NO_FATAL_FAILURE(makeHeldPictures(program, pictures));
    bool putAway = false;
    ASSERT_NO_FATAL_FAILURE(sender.send(program, pictures, putAway));
    ASSERT_TRUE(waitUntil([&] { return program.model().savedWork().sendingReceiptIDs().isEmpty(); }, 40s));
    ASSERT_NO_FATAL_FAILURE(expectSetAsideUnsent(program, pictures, putAway));
}

INSTANTIATE_TEST_SUITE_P(Senders, SetAsideSenders, testing::Range<size_t>(0, setAsideSenders().size()),
    [](const testing::TestParamInfo<size_t> &info) {
        QString name = QString::fromLatin1(setAsideSenders()[info.param].name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

// The references batch beside a reference draw set aside: the lighthouse film's batch of its two proposals confirmed,
// its first draw's request cut on its way (never made), the batch stopped there; that proposal's card sets the draw
// aside with "Make another". The batch's row then reads "Generate all proposed (2)", not Check again; pressed, it
// prices both anew and asks, and draws both under new operation ids: the set-aside draw is never sent again, and the
// ledger holds the two new draws only.
TEST(SetAsideSenders, TheReferencesBatchSendsNothingOfADrawSetAside)
{
    RoadProgram program;
    ASSERT_NO_FATAL_FAILURE(program.started.start(proposeTwoLighthouseReferences));
    ReferenceStep *step = openLighthouseReferences(program);
    ASSERT_NE(step, nullptr);
    StoryboardProductionView *production = program.root().findChild<StoryboardProductionView *>();
    ASSERT_NE(production, nullptr);
    const auto draws = [&] {
        std::vector<QString> opIDs;
        for (const QJsonObject &sent : program.qa().toolArguments(QLatin1String("storychat_production_action"))) {
            if (sent.value(QStringLiteral("action")) == QStringLiteral("generate_reference")
                && sent.value(QStringLiteral("confirm")) == QJsonValue(true))
                opIDs.push_back(sent.value(QStringLiteral("op_id")).toString());
        }
        return opIDs;
    };
    const auto confirmBatch = [&] {
        QMessageBox *question = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (question = production->confirmations().box(ProductionConfirmation::referenceBatch)) != nullptr; }, 30s));
        QAbstractButton *go = nullptr;
        for (QAbstractButton *each : question->buttons()) {
            if (each->text().startsWith(QStringLiteral("Draw ")))
                go = each;
        }
        ASSERT_NE(go, nullptr);
        go->click();
    };

    ASSERT_TRUE(waitUntil([&] { return step->drawAllButton()->isVisible() && step->drawAllButton()->isEnabled(); }, 30s));
    program.qa().setScenario(QJsonObject{{QStringLiteral("cutConfirmedRequests"), 1}});
    step->drawAllButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmBatch());
    ASSERT_TRUE(waitUntil([&] { return production->referenceBatch() && production->referenceBatch()->failure()
                                    && !production->referenceBatch()->busy(); }, 60s));
    ASSERT_EQ(draws().size(), 1u);
    const QString setAside = draws().front();
    ASSERT_TRUE(paidActionCharges(program).empty()) << "the service never heard it";

    // Make another on the card of that proposal: the draw set aside, its card and the batch's row price anew.
    PaidProductionButton *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (ReferenceDrawPanel *panel : step->drawPanels()) {
            if (panel->drawButton()->makeAnotherButton()->isVisible())
                card = panel->drawButton();
        }
        return card != nullptr;
    }, 30s));
    card->makeAnotherButton()->click();
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u);
    EXPECT_TRUE(isSetAsidePaidReceipt(program.model().savedWork().confirmedCallReceipts().front()));
    ASSERT_TRUE(waitUntil([&] { return step->drawAllButton()->text() == QStringLiteral("Generate all proposed (2)")
                                    && step->drawAllButton()->isEnabled(); }, 30s))
        << step->drawAllButton()->text().toStdString();

    step->drawAllButton()->click();
    ASSERT_NO_FATAL_FAILURE(confirmBatch());
    ASSERT_TRUE(waitUntil([&] { return paidActionCharges(program).size() == 2u && !production->referenceBatch()->busy(); }, 60s));
    const std::vector<QString> sent = draws();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), setAside), 1) << "sent by nothing";
    EXPECT_EQ(sent.size(), 3u);
    const std::vector<Charge> charges = paidActionCharges(program);
    EXPECT_FALSE(chargedUnder(charges, setAside));
    ASSERT_EQ(program.model().savedWork().confirmedCallReceipts().size(), 1u) << "the set-aside draw stays, for Activity";
    EXPECT_TRUE(isSetAsidePaidReceipt(program.model().savedWork().confirmedCallReceipts().front()));
}
