// The paid production button against the local stand-in through the workspace tool hub: prices of every kind on
// the button, the dialog's buttons, a spend rule that runs without asking and posts its notice, a pending request
// that always asks, a fresh price after a start, and each paid action charged once.
#include "tests/storyboard/projects/StoryboardProjectsTestSupport.h"

#include "Tessary/billing/Credits.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/OpenStoryboard.h"
#include "Tessary/ui/TessaryButton.h"
#include "Tessary/storyboard/projects/WorkspaceToolHub.h"
#include "tests/storyboard/projects/WorkspaceServiceSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace tessary;
using namespace tessary::test;

namespace {

const QString kFilm = QStringLiteral("film-1");

struct PaidButtonFixture : WorkspaceServiceFixture {
    PaidButtonFixture()
    {
        start();
        projects = StoryboardProjects::attach(*model);
        hub = WorkspaceToolHub::attach(*model);
        credits = Credits::attach(*model);
        // The film exists, so that the reload after a start keeps it open.
        (void)service.controlRequest("POST", QStringLiteral("/__storyboard"),
            QByteArray(R"({"films":[{"storyboard_id":"film-1","title":"First"}]})"));
        connectAndSignIn();
        // Comes after the sign-in, because the scope is that of the signed-in account.
        credits->followAccountScope();
        model->openStoryboard().setSelectedStoryboardID(kFilm);
        // The setting is static and outlives this fixture's model. The QPointer turns null when
        // the hub is deleted, so a late question is answered with false instead of reaching into a
        // dead object.
        ScenePaidAction::setAcceptsExpectedCost([hub = QPointer<WorkspaceToolHub>(hub)] {
            return hub && ScenePaidAction::toolsAcceptExpectedCost(hub->workspaceTools());
        });
    }
    // Takes the static setting back, so the next test does not start with this fixture's answer.
    ~PaidButtonFixture() { ScenePaidAction::setAcceptsExpectedCost({}); }

    void steer(const QJsonObject &body) const
    {
        (void)service.controlRequest("POST", QStringLiteral("/__paid-actions"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // The ledger is an object keyed by the operation's id, one entry for each charged operation.
    // Its size is therefore the number of charges, and its keys tell under which ids they were
    // made.
    [[nodiscard]] QJsonObject ledger() const
    {
        return QJsonDocument::fromJson(service.controlRequest("GET", QStringLiteral("/__paid-actions")))
            .object()[QStringLiteral("ledger")]
            .toObject();
    }
    [[nodiscard]] int calls(const char *name) const { return service.toolCalls(QLatin1String(name)); }

    std::unique_ptr<PaidProductionButton> button(const QString &action, bool priceOnButton = true)
    {
        PaidProductionButton::Setup setup;
        setup.title = QStringLiteral("Translate");
        setup.symbol = QStringLiteral("sparkles");
        setup.action = action;
        // The film, the target and the action are also what a kept receipt is found by. The test
        // that stores a receipt has to use the same values, or the button will not see it.
        setup.parameters = {{QStringLiteral("storyboard_id"), JSONValue(kFilm)}};
        setup.target = QStringLiteral("film");
        setup.storyboardID = kFilm;
        setup.explanation = QStringLiteral("Translates the film.");
        setup.priceOnButton = priceOnButton;
        // Captures the fixture, which must therefore outlive the button. The tests ensure this by
        // declaring the fixture first.
        setup.onStarted = [this] { ++started; };
        return std::make_unique<PaidProductionButton>(*model, std::move(setup));
    }

    // Waits for the quote the button asks when it is shown.
    static void waitForPrice(PaidProductionButton &button)
    {
        // Both unknown and loading mean that no answer is in yet; any other kind is settled, even
        // one without an amount. The assertion leaves this function alone, so after a timeout the
        // test goes on and its own checks fail too.
        ASSERT_TRUE(waitUntil([&] {
            const auto kind = button.operation().price().kind;
            return kind != ScenePaidAction::Price::Kind::unknown && kind != ScenePaidAction::Price::Kind::loading;
        }));
    }

    StoryboardProjects *projects = nullptr;
    WorkspaceToolHub *hub = nullptr;
    Credits *credits = nullptr;
    int started = 0;
};

QStringList dialogTitles(const PaidProductionButton &button)
{
    QStringList titles;
    if (button.confirmationDialog()) {
        for (QAbstractButton *choice : button.confirmationDialog()->buttons())
            titles.append(choice->text());
    }
    // Sorted because the order of buttons in a dialog can differ between platforms. Expected lists
    // have to be written in sorted order as well, and without a dialog the list is empty.
    titles.sort();
    return titles;
}

} // namespace

TEST(PaidProductionButtonService, ConfirmingInTheDialogChargesOnceAndAClickAfterTheStartAsksAFreshPrice)
{
    PaidButtonFixture fixture;
    auto button = fixture.button(QStringLiteral("translate_project"));
    PaidButtonFixture::waitForPrice(*button);
    EXPECT_EQ(button->button()->text(), QStringLiteral("Translate · 25 cr"));
    // Showing the price has cost two calls: one for the thread and one to the production action,
    // which here merely asks for the price.
    EXPECT_EQ(fixture.calls("storychat_ensure_thread"), 1);
    EXPECT_EQ(fixture.calls("storychat_production_action"), 1);

    run(button->press());
    ASSERT_TRUE(button->confirmationDialog());
    EXPECT_EQ(dialogTitles(*button), (QStringList{QStringLiteral("Cancel"),
                                         QStringLiteral("Confirm and don't ask for “Film actions” up to 40 cr"),
                                         QStringLiteral("Confirm · 25 cr")}));
    button->dialogButton(QStringLiteral("Confirm · 25 cr"))->click();
    // The click returns before the service has answered, so the test waits for the start to be
    // reported before it looks at the ledger.
    ASSERT_TRUE(waitUntil([&] { return fixture.started == 1; }));
    EXPECT_TRUE(button->operation().complete());
    EXPECT_FALSE(button->startedNote()->isHidden());
    EXPECT_EQ(fixture.ledger().size(), 1);
    // The plain confirmation sets no rule. That is left to the dialog's other button, which offers
    // a ceiling of 40 for this price of 25.
    EXPECT_TRUE(fixture.credits->spendRules().limits().empty());

    // After the start, a click asks the price again before anything else; the thread is kept.
    run(button->press());
    // The same tool serves for pricing and for starting: the first price, the charged start and
    // the fresh price make three calls, while the ledger still shows one charge.
    EXPECT_EQ(fixture.calls("storychat_production_action"), 3);
    EXPECT_EQ(fixture.calls("storychat_ensure_thread"), 1);
    ASSERT_TRUE(button->confirmationDialog());
    button->dialogButton(QStringLiteral("Cancel"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.ledger().size(), 1);
    EXPECT_EQ(fixture.started, 1);
}

TEST(PaidProductionButtonService, ASpendRuleRunsWithoutTheDialogAndPostsItsNotice)
{
    PaidButtonFixture fixture;
    // The balance has to be read first: a rule is not applied while the balance is unknown, and
    // the dialog would open.
    run(fixture.credits->refreshStoryChatBalance());
    ASSERT_TRUE(fixture.credits->storyChatBalance());
    fixture.credits->spendRules().setLimit(100, SpendKind::production);
    auto button = fixture.button(QStringLiteral("translate_project"));
    PaidButtonFixture::waitForPrice(*button);

    run(button->press());
    EXPECT_FALSE(button->confirmationDialog());
    ASSERT_TRUE(fixture.credits->spendNotice());
    EXPECT_EQ(fixture.credits->spendNotice()->text, QStringLiteral("Film actions · 25 cr, as you allowed"));
    // No wait is needed here, unlike after a click in the dialog: with the rule in force, press()
    // itself carries the action through to its start.
    EXPECT_EQ(fixture.started, 1);
    EXPECT_EQ(fixture.ledger().size(), 1);
}

TEST(PaidProductionButtonService, WithoutAKnownBalanceTheRuleDoesNotApply)
{
    PaidButtonFixture fixture;
    // Rule, action and price are the same as in the test before; the unread balance is the one
    // difference, and it brings the dialog back.
    fixture.credits->spendRules().setLimit(100, SpendKind::production);
    ASSERT_FALSE(fixture.credits->storyChatBalance());
    auto button = fixture.button(QStringLiteral("translate_project"));
    PaidButtonFixture::waitForPrice(*button);
    run(button->press());
    EXPECT_TRUE(button->confirmationDialog());
    EXPECT_FALSE(fixture.credits->spendNotice());
    EXPECT_EQ(fixture.ledger().size(), 0);
}

TEST(PaidProductionButtonService, PriceKindsOnTheButtonAndInTheDialog)
{
    PaidButtonFixture fixture;
    // The two entries look alike but mean different things: credits of 0 is a named price, namely
    // free, while the empty object names no price at all.
    fixture.steer({{QStringLiteral("prices"),
        QJsonObject{{QStringLiteral("translate_project"), QJsonObject{{QStringLiteral("credits"), 0}}},
            {QStringLiteral("upscale_film"), QJsonObject{}}}}});
    // A rule never lets a free step through.
    run(fixture.credits->refreshStoryChatBalance());
    fixture.credits->spendRules().setLimit(100, SpendKind::production);

    struct Case {
        const char *action;
        QString label;
        QStringList dialog;
    };
    // The title is the same for each action, so what follows it comes from the price. For
    // export_film the bare title is a settled answer and not a missing one, since the wait below
    // has ended by then.
    const Case cases[] = {
        {"translate_project", QStringLiteral("Translate · free"),
            {QStringLiteral("Cancel"), QStringLiteral("Confirm · free")}},
        {"generate_all", QStringLiteral("Translate · ≈ 40 cr, estimate"), {}},
        {"export_film", QStringLiteral("Translate"), {QStringLiteral("Cancel"), QStringLiteral("Confirm")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        auto button = fixture.button(QString::fromLatin1(c.action));
        PaidButtonFixture::waitForPrice(*button);
        EXPECT_EQ(button->button()->text(), c.label);
        // The cases share one fixture. Without this, the notice posted for generate_all would
        // still be there when export_film is checked.
        fixture.credits->clearSpendNotice();
        run(button->press());
        // 40 is within the ceiling of 100, so the estimate goes on under the rule without a dialog.
        if (QLatin1String(c.action) == QLatin1String("generate_all")) {
            EXPECT_FALSE(button->confirmationDialog());
            EXPECT_TRUE(fixture.credits->spendNotice());
            continue;
        }
        EXPECT_FALSE(fixture.credits->spendNotice());
        EXPECT_EQ(dialogTitles(*button), c.dialog);
    }

    // Not named: hidden for good with priceOnButton, disabled with its note without.
    auto hidden = fixture.button(QStringLiteral("upscale_film"));
    PaidButtonFixture::waitForPrice(*hidden);
    EXPECT_TRUE(hidden->hiddenForGood());
    EXPECT_TRUE(hidden->isHidden());
    auto shown = fixture.button(QStringLiteral("upscale_film"), false);
    // With priceOnButton false, making the button asks for nothing and the kind stays unknown. The
    // price is asked on the press, and since none is named the press ends with a disabled button
    // and a note instead of a dialog.
    EXPECT_EQ(shown->operation().price().kind, ScenePaidAction::Price::Kind::unknown);
    run(shown->press());
    EXPECT_EQ(shown->operation().price().kind, ScenePaidAction::Price::Kind::notNamed);
    EXPECT_FALSE(shown->isHidden());
    EXPECT_FALSE(shown->button()->isEnabled());
    EXPECT_FALSE(shown->notNamedNote()->isHidden());
    EXPECT_FALSE(shown->confirmationDialog());
}

TEST(PaidProductionButtonService, AKeptRequestReadsCheckAgainAndIsSentUnderItsOperationWithoutAQuestion)
{
    PaidButtonFixture fixture;
    run(fixture.credits->refreshStoryChatBalance());
    fixture.credits->spendRules().setLimit(100, SpendKind::production);
    auto button = fixture.button(QStringLiteral("translate_project"), false);
    const QString scope = *fixture.hub->accountScope();
    // The thread is fetched first because its id is part of the key under which a receipt is
    // stored.
    const QString thread = run(button->ensureThread(scope));

    // A confirmed request an earlier version of the program kept in the settings.
    ScenePaidAction::Receipt receipt;
    receipt.id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    receipt.parameters = {{QStringLiteral("storyboard_id"), JSONValue(kFilm)}};
    receipt.credits = 25;
    receipt.confirmed = true;
    // The key joins action, thread, account scope and target. The target "film" must equal the one
    // the button was set up with, and a different account or thread would lead to a different key.
    const QString key = ScenePaidAction::receiptKey(QStringLiteral("translate_project"), thread, scope, QStringLiteral("film"));
    fixture.model->environment().defaults->setValue(key, receipt.encoded());

    // The refresh looks for a kept receipt before it asks for a price. This one was confirmed but
    // its outcome is unknown, so the button offers to check on it rather than to start anew.
    run(button->refreshQuote());
    EXPECT_TRUE(button->operation().lost());
    EXPECT_EQ(button->button()->text(), QStringLiteral("Check again"));
    EXPECT_EQ(button->errorNote()->text(), paidCallLostText());
    // The button is not on screen in this test, so isVisible() would be false whatever its state.
    // isVisibleTo() asks whether it would show together with its parent.
    EXPECT_TRUE(button->makeAnotherButton()->isVisibleTo(button.get()));
    EXPECT_FALSE(fixture.model->environment().defaults->contains(key)) << "moved into the kept receipts";
    EXPECT_EQ(fixture.calls("storychat_production_action"), 0) << "nothing priced";

    run(button->press());
    EXPECT_FALSE(button->confirmationDialog()) << "nothing new to confirm";
    EXPECT_FALSE(fixture.credits->spendNotice());
    ASSERT_TRUE(waitUntil([&] { return fixture.started == 1; }));
    // The request goes out under the kept id and not a new one, so the service can recognise an
    // operation it has already carried out instead of charging it a second time.
    EXPECT_EQ(fixture.ledger().keys(), QStringList{receipt.id});
    // Once the start is known, the receipt is dropped. If it stayed, the button would go on
    // offering to check the same request.
    EXPECT_TRUE(fixture.model->savedWork().confirmedCallReceipts().empty());
    EXPECT_NE(button->button()->text(), QStringLiteral("Check again"));
}

TEST(PaidProductionButtonService, NothingIsAskedForAFilmThatIsNotOpen)
{
    PaidButtonFixture fixture;
    // Replaces the film the fixture opened, so the button's own storyboard is no longer the
    // selected one.
    fixture.model->openStoryboard().setSelectedStoryboardID(QStringLiteral("another-film"));
    auto button = fixture.button(QStringLiteral("translate_project"), false);
    run(button->press());
    EXPECT_EQ(button->operation().price().kind, ScenePaidAction::Price::Kind::unknown);
    EXPECT_FALSE(button->confirmationDialog());
    // Counts cannot be negative, so a sum of zero shows that neither tool was called. The button
    // was made without a price on it, which means that the press was its one occasion to ask.
    EXPECT_EQ(fixture.calls("storychat_ensure_thread") + fixture.calls("storychat_production_action"), 0);
}
