// The credit views as widgets, offscreen: the quote confirmation's three endings (confirm, cancel, buy and come
// back), the state leaving confirmation while it is open, the rule toggle, the notice banner's six seconds and
// "Ask again", and the settings section's edits.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/storyboard/actions/StoryboardProduction.h"
#include "Tessary/ui/SheetDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

using namespace std::chrono_literals;

// The credits fixture with the production feature (for the pricing page) and a waiting quote.
struct QuoteSheetFixture : CreditsFixture {
    // Replaces the outward calls of the credits feature with ones the test can read back:
    // addresses go into a list and the run control only counts, so no browser opens and no run
    // starts from here.
    QuoteSheetFixture()
    {
        // As the program wires the pricing page.
        QPointer<StoryboardProduction> production = StoryboardProduction::attach(*model);
        // The lambda holds a QPointer copy, so once the production object is destroyed the pricing
        // address reads as none instead of being asked of a dead object.
        credits->pricingPageURL = [production]() -> std::optional<QUrl> {
            return production ? production->pricingPageURL() : std::nullopt;
        };
        credits->openURL = [this](const QUrl &url) {
            opened.push_back(url);
            return true;
        };
        // Confirming only raises the count. The generation state is not moved on by this callback,
        // so a test sees exactly what the view itself changes.
        control.confirmQuote = [this] { ++confirms; };
        // Stopping also puts the model back to idle. The cancel test compares against that state,
        // so it depends on this line and not on the view setting it.
        control.stopWaiting = [this] {
            ++stops;
            model->setGenerationState(GenerationState::idle());
        };
    }

    // Puts the model where a priced video waits for an answer. quoteBalance is the balance carried
    // inside the quote, apart from the account balance that publishBalance() brings. The quote's
    // own draft is not filled in here; a test that needs it sets it.
    void waitFor(std::optional<double> cost, std::optional<double> quoteBalance = std::nullopt)
    {
        GenerationQuote quote;
        quote.tool.name = QStringLiteral("generate_video");
        quote.expectedCost = cost;
        quote.balanceCredits = quoteBalance;
        quote.message = QStringLiteral("A 5 s clip");
        GenerationDraft draft = model->draft();
        draft.kind = CreationKind::video;
        model->setDraft(draft);
        model->setGenerationState(GenerationState::needsConfirmation(quote));
        // Set last, so a sheet bound to this flag builds its view when the quote and the video
        // draft are already in place.
        model->setShowingQuote(true);
    }

    // The text is spliced into the JSON unquoted, so it has to be a bare number: "110" gives
    // {"credits":{"balance":110}}.
    void publishBalance(const char *balance)
    {
        answer("account_profile", QByteArray(R"({"credits":{"balance":)") + balance + "}}");
        // Forgets when the balance was last read, so the refresh that follows has no earlier read
        // to count as recent.
        projects->setStoryChatBalanceFetchedAt(std::nullopt);
        refresh();
    }

    QuoteRunControl control;
    int confirms = 0;
    int stops = 0;
    std::vector<QUrl> opened;
};

// Handling one event can post another, so a single pass may leave follow-up work undone; five
// passes let such chains finish. It waits for no real time, which is why the timed tests use a
// test clock.
void spinEvents()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace

// Ticking the switch only marks the wish; the click on the primary button stores the rule,
// confirms and closes. The stored ceiling is the suggested one and not the price: 99 gives 200, as
// 150 gives 300 in the toggle test below.
TEST(QuoteConfirmationView, ConfirmWithTheSwitchStoresTheSuggestedCeilingAndConfirmsOnce)
{
    QuoteSheetFixture fixture;
    fixture.waitFor(99);
    QuoteConfirmationView view(*fixture.model, fixture.control);
    EXPECT_EQ(view.spendKind(), SpendKind::video);
    EXPECT_EQ(view.quotedCredits(), 99.0);
    EXPECT_FALSE(view.ruleToggle()->isHidden());
    EXPECT_FALSE(view.ruleToggle()->remember());
    view.ruleToggle()->checkBox()->setChecked(true);
    view.primaryButton()->click();
    EXPECT_EQ(fixture.credits->spendRules().limits(), (std::map<SpendKind, double>{{SpendKind::video, 200}}));
    EXPECT_EQ(fixture.confirms, 1);
    EXPECT_EQ(fixture.stops, 0);
    EXPECT_FALSE(fixture.model->showingQuote());
}

TEST(QuoteConfirmationView, TheRuleIsForTheKindTheQuoteWasMadeFor)
{
    QuoteSheetFixture fixture;
    fixture.waitFor(99);
    // The waiting quote is copied out, given the video draft it was priced for, and put back as a
    // new state, because waitFor() leaves that draft out.
    GenerationQuote quote = *fixture.model->generationState().quote;
    quote.draft = fixture.model->draft();
    fixture.model->setGenerationState(GenerationState::needsConfirmation(quote));
    QuoteConfirmationView view(*fixture.model, fixture.control);
    // The person turns the draft into a picture while the video's price waits.
    GenerationDraft draft = fixture.model->draft();
    // Now the model's draft says image while the quote's draft still says video. A view that read
    // the current draft at confirm time would store the 200 under pictures.
    draft.kind = CreationKind::image;
    fixture.model->setDraft(draft);
    EXPECT_EQ(view.spendKind(), SpendKind::video);
    view.ruleToggle()->checkBox()->setChecked(true);
    view.confirm();
    EXPECT_EQ(fixture.credits->spendRules().limits(), (std::map<SpendKind, double>{{SpendKind::video, 200}}));
}

TEST(QuoteConfirmationView, AFreeQuoteShowsNoSwitchAndStoresNoRule)
{
    QuoteSheetFixture fixture;
    fixture.waitFor(0);
    QuoteConfirmationView view(*fixture.model, fixture.control);
    EXPECT_TRUE(view.ruleToggle()->isHidden());
    // The box is hidden, but code can still tick it. With the tick set, the empty rules afterwards
    // show that confirm() looks at the price itself and does not lean on the switch being out of
    // sight.
    view.ruleToggle()->checkBox()->setChecked(true);
    view.confirm();
    EXPECT_TRUE(fixture.credits->spendRules().limits().empty());
    EXPECT_EQ(fixture.confirms, 1);
}

// Cancelling has to go through stopWaiting exactly once. Closing the sheet alone would leave the
// model in needsConfirmation with nobody to answer it.
TEST(QuoteConfirmationView, CancelStopsTheRunAndCloses)
{
    QuoteSheetFixture fixture;
    fixture.waitFor(40);
    QuoteConfirmationView view(*fixture.model, fixture.control);
    view.cancelButton()->click();
    EXPECT_EQ(fixture.stops, 1);
    EXPECT_EQ(fixture.confirms, 0);
    EXPECT_FALSE(fixture.model->showingQuote());
    EXPECT_EQ(fixture.model->generationState(), GenerationState::idle());
}

TEST(QuoteConfirmationView, AStateThatLeavesConfirmationLeavesOnlyTitleNoteAndButtons)
{
    QuoteSheetFixture fixture;
    // The quote carries a balance of 500 against a price of 40, so the cost card and the balance
    // line both start visible and their later hiding means something.
    fixture.waitFor(40, 500);
    QuoteConfirmationView view(*fixture.model, fixture.control);
    EXPECT_FALSE(view.costCard()->isHidden());
    EXPECT_FALSE(view.balanceLabel()->isHidden());

    // Nothing calls the view here. It has to notice the change through the model and hide the
    // parts that describe a price.
    fixture.model->setGenerationState(GenerationState::failed(QStringLiteral("The run failed.")));
    EXPECT_TRUE(view.summaryLabel()->isHidden());
    EXPECT_TRUE(view.costCard()->isHidden());
    EXPECT_TRUE(view.statusLabel()->isHidden());
    EXPECT_TRUE(view.balanceLabel()->isHidden());
    EXPECT_TRUE(view.ruleToggle()->isHidden());
    EXPECT_EQ(view.primaryButton()->text(), QStringLiteral("Confirm and create"));
    view.primaryButton()->click();
    // Only closes: nothing is confirmed for a run that is no longer waiting.
    EXPECT_EQ(fixture.confirms, 0);
    EXPECT_FALSE(fixture.model->showingQuote());
}

TEST(QuoteConfirmationView, BuyingLeavesTheQuoteWaitingAndBringsTheSheetBackOnceTheBalanceCoversIt)
{
    QuoteSheetFixture fixture;
    QWidget window;
    // The first function tells whether the sheet should be open, the second is called to close it,
    // and the third builds a new view at each opening. The binding looks again whenever
    // generationChanged is emitted.
    auto *binding = SheetBinding::bind(&window, fixture.model.get(), &AppModel::generationChanged,
        {[&] { return fixture.model->showingQuote(); }, [&] { fixture.model->setShowingQuote(false); }},
        [&]() -> QWidget * { return new QuoteConfirmationView(*fixture.model, fixture.control); });
    // A price of 120 against a balance of 100 is 20 short, which gives the status line and turns
    // the primary button into the buying one.
    fixture.waitFor(120, 100);
    ASSERT_TRUE(binding->sheet());
    auto *view = qobject_cast<QuoteConfirmationView *>(binding->sheet()->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Your balance is 20 cr short."));
    ASSERT_EQ(view->primaryButton()->text(), QStringLiteral("Not enough credits · Buy and shoot"));

    view->primaryButton()->click();
    spinEvents();
    EXPECT_FALSE(fixture.model->showingQuote());
    EXPECT_FALSE(binding->sheet());
    EXPECT_EQ(fixture.opened.size(), 1u);
    // The need kept is the whole price, 120, and not the missing 20, because it is later held
    // against the whole balance.
    EXPECT_EQ(fixture.credits->purchaseNeed(), 120.0);
    // The quote must survive the closing of the sheet. If buying stopped the run as Cancel does,
    // there would be nothing to bring back.
    EXPECT_EQ(fixture.model->generationState().which, GenerationState::Case::needsConfirmation);

    // A balance below the price keeps everything waiting.
    fixture.publishBalance("110");
    spinEvents();
    EXPECT_FALSE(fixture.model->showingQuote());
    EXPECT_EQ(fixture.credits->purchaseNeed(), 120.0);

    const auto clockBefore = fixture.clock->elapsed();
    fixture.publishBalance("150");
    spinEvents();
    EXPECT_TRUE(fixture.model->showingQuote());
    // The pause before the sheet returns is measured on the test clock, so it is exactly 400 ms
    // and does not depend on the speed of the machine.
    EXPECT_EQ(fixture.clock->elapsed() - clockBefore, 400ms);
    ASSERT_TRUE(binding->sheet());
    // The view is fetched again because the first sheet is gone and the binding built another; the
    // pointer taken before the purchase must not be used any more.
    view = qobject_cast<QuoteConfirmationView *>(binding->sheet()->view());
    ASSERT_TRUE(view);
    // The same quote, now covered: nothing was charged and the person confirms again.
    EXPECT_EQ(view->quotedCredits(), 120.0);
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Confirm and create"));
    EXPECT_EQ(view->balanceLabel()->text(), QStringLiteral("Balance: 150 credits"));
    EXPECT_EQ(fixture.confirms, 0);
    // The need is cleared once the balance covers it, so a later balance has no purchase left to
    // act on.
    EXPECT_FALSE(fixture.credits->purchaseNeed());
}

TEST(SpendRuleToggle, WarnsAboveTheCeilingAndHidesWithoutAPrice)
{
    CreditsFixture fixture;
    SpendRules &rules = fixture.credits->spendRules();
    rules.setLimit(100, SpendKind::video);
    // 150 is above the ceiling of 100, so the warning shows, and the switch offers a new ceiling
    // of 300 for this price.
    SpendRuleToggle toggle(rules, SpendKind::video, 150, QStringLiteral("en"));
    EXPECT_FALSE(toggle.isHidden());
    EXPECT_FALSE(toggle.warningLabel()->isHidden());
    EXPECT_EQ(toggle.warningLabel()->text(), QStringLiteral("More than usual: 150 cr; allowed without asking up to 100."));
    EXPECT_EQ(toggle.checkBox()->text(), QStringLiteral("Don't ask for “Videos” up to 300 cr"));

    // A price equal to the ceiling is still allowed, so the warning goes away at exactly 100.
    toggle.setCredits(100);
    EXPECT_TRUE(toggle.warningLabel()->isHidden());
    // A fraction above the ceiling is above it: asked about, and said so.
    toggle.setCredits(100.4);
    EXPECT_FALSE(toggle.warningLabel()->isHidden());
    EXPECT_EQ(toggle.warningLabel()->text(), QStringLiteral("More than usual: 100.4 cr; allowed without asking up to 100."));
    toggle.setCredits(0);
    EXPECT_TRUE(toggle.isHidden());
    toggle.setCredits(std::nullopt);
    EXPECT_TRUE(toggle.isHidden());
    // Ticking it stores nothing by itself.
    toggle.setCredits(40);
    toggle.checkBox()->setChecked(true);
    // The one rule counted is the video ceiling of 100 set at the start of the test.
    EXPECT_EQ(rules.limits().size(), 1u);
}

TEST(SpendNoticeBanner, LeavesAfterSixSecondsAndANewNoticeGetsItsOwn)
{
    CreditsFixture fixture;
    auto clock = std::make_shared<TestClock>();
    // In manual mode time moves only through advance(). On this clock the first notice is posted
    // at 0 s and is due to leave at 6 s; the second is posted at 4 s and is due at 10 s.
    auto sleeper = std::make_shared<TestSleeper>(*clock, TestSleeper::Mode::Manual);
    SpendNoticeBanner banner(*fixture.model, nullptr, sleeper);
    EXPECT_TRUE(banner.isHidden());

    fixture.credits->postSpendNotice(SpendKind::video, 80);
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("Videos · 80 cr, as you allowed"));
    sleeper->advance(4s);
    spinEvents();
    fixture.credits->postSpendNotice(SpendKind::image, 20);
    const QUuid second = fixture.credits->spendNotice()->id;
    // The first notice's time is up, but the second one stays its own six seconds.
    sleeper->advance(3s);
    spinEvents();
    ASSERT_TRUE(fixture.credits->spendNotice());
    EXPECT_EQ(fixture.credits->spendNotice()->id, second);
    EXPECT_EQ(banner.textLabel()->text(), QStringLiteral("Pictures · 20 cr, as you allowed"));
    // 4 + 3 + 2 = 9 s, five seconds into the second notice, so it must still be there. One more
    // second brings it to its end.
    sleeper->advance(2s);
    spinEvents();
    EXPECT_TRUE(fixture.credits->spendNotice());
    sleeper->advance(1s);
    spinEvents();
    EXPECT_FALSE(fixture.credits->spendNotice());
    EXPECT_TRUE(banner.isHidden());
}

TEST(SpendNoticeBanner, AskAgainRemovesTheRuleAndItsSettingsRow)
{
    CreditsFixture fixture;
    SpendRules &rules = fixture.credits->spendRules();
    rules.setLimit(100, SpendKind::video);
    rules.setLimit(30, SpendKind::image);
    // Built before the rule is removed, so its rows have to follow the rules and cannot just be
    // right from the start.
    SpendRulesSection section(rules, QStringLiteral("en"));
    ASSERT_EQ(section.rows().size(), 2u);
    SpendNoticeBanner banner(*fixture.model);

    fixture.credits->postSpendNotice(SpendKind::video, 80);
    // The click acts on the kind named in the notice, video, and leaves the picture rule of 30
    // alone. The checks follow without spinning events, so the rule, the notice and the row must
    // all change within the click.
    banner.askAgainButton()->click();
    EXPECT_FALSE(fixture.credits->spendNotice());
    EXPECT_TRUE(banner.isHidden());
    EXPECT_EQ(rules.limits(), (std::map<SpendKind, double>{{SpendKind::image, 30}}));
    ASSERT_EQ(section.rows().size(), 1u);
    EXPECT_EQ(section.rows().front().kind, SpendKind::image);
}

TEST(SpendRulesSection, RowsSortByTitleAndEditsApplyAtOnce)
{
    CreditsFixture fixture;
    SpendRules &rules = fixture.credits->spendRules();
    SpendRulesSection section(rules, QStringLiteral("en"));
    EXPECT_FALSE(section.emptyText()->isHidden());
    rules.setLimit(100, SpendKind::video);
    rules.setLimit(30, SpendKind::image);
    rules.setLimit(1500, SpendKind::music);
    EXPECT_TRUE(section.emptyText()->isHidden());
    ASSERT_EQ(section.rows().size(), 3u);
    // Music, Pictures, Videos.
    EXPECT_EQ(section.rows()[0].kind, SpendKind::music);
    EXPECT_EQ(section.rows()[1].kind, SpendKind::image);
    EXPECT_EQ(section.rows()[2].kind, SpendKind::video);
    // Compared through ceilingFieldText() so the test does not fix how a number such as 1500 is
    // written.
    EXPECT_EQ(section.rows()[0].field->text(), ceilingFieldText(1500));

    struct Edit {
        const char *typed;
        std::optional<double> ceiling;
    };
    // A new number replaces the ceiling, words that are no number leave the 100 in force, and 0
    // ends the rule.
    const Edit edits[] = {{"250", 250.0}, {"nonsense", 100.0}, {"0", std::nullopt}};
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.typed);
        // Gives each case the same start and a video row to edit. The row is then looked up
        // afresh, as the rows may have been rebuilt since the last case.
        rules.setLimit(100, SpendKind::video);
        spinEvents();
        const auto row = std::find_if(section.rows().begin(), section.rows().end(),
            [](const auto &r) { return r.kind == SpendKind::video; });
        ASSERT_NE(row, section.rows().end());
        row->field->setText(QString::fromLatin1(edit.typed));
        // QLineEdit does not emit editingFinished for setText(), so the test emits it in place of
        // Enter or the loss of focus.
        emit row->field->editingFinished();
        spinEvents();
        const auto found = rules.limits().find(SpendKind::video);
        EXPECT_EQ(found == rules.limits().end() ? std::nullopt : std::optional(found->second), edit.ceiling);
    }
    // A negative number removes the rule as 0 does.
    section.rows().front().field->setText(QStringLiteral("-5"));
    emit section.rows().front().field->editingFinished();
    spinEvents();
    EXPECT_EQ(rules.limits().count(SpendKind::music), 0u);

    // The loop ended the video rule and the edit above ended the music rule, so the front row is
    // the last one left, Pictures.
    section.rows().front().remove->click();
    spinEvents();
    EXPECT_TRUE(rules.limits().empty());
    EXPECT_FALSE(section.emptyText()->isHidden());
}

// A ceiling counts as it changes, typed or set through the text interface (no focus, no edit's end): the rule is
// the number at once, and a field that says no ceiling ("", "0", "0." on the way to "0.5") ends the rule at once;
// the row and its field stay (keeping the words) until the field's edit ends, when a rule ended goes with its row.
TEST(SpendRulesSection, ACeilingCountsAsItChangesAndAFieldThatSaysNoneEndsTheRule)
{
    CreditsFixture fixture;
    SpendRules &rules = fixture.credits->spendRules();
    rules.setLimit(20, SpendKind::image);
    SpendRulesSection section(rules, QStringLiteral("en"));
    ASSERT_EQ(section.rows().size(), 1u);
    // Kept to compare with the row's field after each change: a rebuilt row would have another
    // field, and a person typing would lose the cursor.
    QLineEdit *field = section.rows().front().field;
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Pictures up to, in credits"));
    EXPECT_FALSE(section.rows().front().remove->accessibleName().isEmpty());

    struct Change {
        const char *text;
        std::optional<double> ceiling; // none: no rule, every picture asks
    };
    // Set whole as the text interface sets it, then typed key by key over an emptied field.
    const Change changes[] = {{"5", 5.0}, {"", std::nullopt}, {"0", std::nullopt}, {"0.", std::nullopt},
        {"0.5", 0.5}, {"12", 12.0}, {"0", std::nullopt}, {"30", 30.0}};
    for (const Change &change : changes) {
        SCOPED_TRACE(change.text);
        // setText() emits textChanged but not textEdited, so a section that listened for key
        // presses alone would miss this change.
        field->setText(QString::fromLatin1(change.text));
        spinEvents();
        const std::map<SpendKind, double> expected = change.ceiling
            ? std::map<SpendKind, double>{{SpendKind::image, *change.ceiling}}
            : std::map<SpendKind, double>{};
        EXPECT_EQ(rules.limits(), expected);
        ASSERT_EQ(section.rows().size(), 1u);
        EXPECT_EQ(section.rows().front().field, field) << "the row is the same";
        EXPECT_EQ(field->text(), QString::fromLatin1(change.text)) << "the words stay as set";
    }
    // A change made elsewhere is shown in the field.
    rules.setLimit(40, SpendKind::image);
    // Setting the rule directly, unlike typing, rewrites the words: the field read "30" after the
    // last change and must now read 40.
    spinEvents();
    EXPECT_EQ(field->text(), ceilingFieldText(40));

    // Words that are no number, set whole, give way to the ceiling in force at once.
    field->setText(QStringLiteral("forty"));
    spinEvents();
    // Words that are no number differ from an empty field: they keep the rule, while an empty
    // field ends it.
    EXPECT_EQ(rules.limits(), (std::map<SpendKind, double>{{SpendKind::image, 40}}));
    EXPECT_EQ(field->text(), ceilingFieldText(40));

    // An emptied field whose edit ends: the rule stays ended and its row goes.
    field->setText(QString());
    emit field->editingFinished();
    spinEvents();
    EXPECT_TRUE(rules.limits().empty());
    EXPECT_TRUE(section.rows().empty());
    EXPECT_FALSE(section.emptyText()->isHidden());
}

TEST(SpendRulesSection, AlwaysAskClearsOnlyTheSignedInAccount)
{
    CreditsFixture fixture;
    SpendRules &rules = fixture.credits->spendRules();
    ASSERT_TRUE(rules.scope());
    const QString firstScope = *rules.scope();
    rules.setLimit(100, SpendKind::video);
    // A second account's rules are written straight to the defaults under their own key, because
    // the rules object works on the scope it is in.
    const QString otherKey = SpendRules::storageKey(QStringLiteral("other-account"));
    fixture.environment.defaults->setValue(otherKey, QByteArray(R"({"image":40})"));

    SpendRulesSection section(rules, QStringLiteral("en"));
    section.alwaysAskButton()->click();
    spinEvents();
    EXPECT_TRUE(rules.limits().empty());
    EXPECT_TRUE(section.rows().empty());
    EXPECT_EQ(fixture.environment.defaults->data(otherKey), QByteArray(R"({"image":40})"));
    // Clearing leaves the signed-in account's key in place with an empty object; the other
    // account's bytes stay as they were.
    EXPECT_EQ(fixture.environment.defaults->data(SpendRules::storageKey(firstScope)), QByteArray("{}"));
}
