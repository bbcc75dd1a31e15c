// The spending-limit section offscreen over scripted answers: hidden until the budget is known, presets from
// each published budget, the fixed budget of a key, and a failed save followed by one that succeeds.
#include "tests/billing/CreditsTestSupport.h"

#include "Tessary/billing/SpendingLimitSection.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tessary;
using namespace tessary::test;

namespace {

struct SpendingLimitFixture : CreditsFixture {
    // Takes the complete JSON object that becomes the value of "credits". The answer has to be
    // scripted before refresh asks for it, and the time of the last fetch is cleared first so that
    // the balance counts as not yet read.
    void publish(const char *creditsJSON)
    {
        answer("account_profile", QByteArray("{\"credits\":") + creditsJSON + "}");
        projects->setStoryChatBalanceFetchedAt(std::nullopt);
        refresh();
    }
};

} // namespace

TEST(SpendingLimitWidget, HiddenUntilTheBudgetIsKnownThenPresetFromIt)
{
    SpendingLimitFixture fixture;
    // Declared after the fixture, so the section is destroyed before the model it was built on.
    SpendingLimitSection section(*fixture.model);
    // A child widget reports itself as not visible while its window has not been shown. Without
    // this call the three checks below would pass whatever the section did, and the later checks
    // for visible parts would fail.
    section.show();
    EXPECT_FALSE(section.titleLabel()->isVisible());
    EXPECT_FALSE(section.editableBlock()->isVisible());
    EXPECT_FALSE(section.fixedBlock()->isVisible());

    // The flag key_budget_unlimited decides between the editable and the fixed block, even though
    // amounts are sent along with it. With both amounts present the daily 50 is the preset, not
    // the total of 1000.
    fixture.publish(R"({"balance":10,"key_budget_unlimited":true,"key_budget_total":1000,"key_budget_daily":50})");
    EXPECT_TRUE(section.editableBlock()->isVisible());
    EXPECT_EQ(section.mode(), SpendingLimitMode::daily);
    EXPECT_EQ(section.amount(), QStringLiteral("50"));
    EXPECT_TRUE(section.modeButton(SpendingLimitMode::daily)->isChecked());
    EXPECT_TRUE(section.saveButton()->isEnabled());

    // Switching to none hides the amount row; an empty amount disables Save in the daily mode.
    section.modeButton(SpendingLimitMode::none)->click();
    EXPECT_FALSE(section.amountRow()->isVisible());
    EXPECT_EQ(section.noteLabel()->text(), QStringLiteral("Work can cost up to whatever your balance holds."));
    section.modeButton(SpendingLimitMode::daily)->click();
    // Daily mode needs a positive amount, so clearing the text must turn Save off at once, without
    // a press.
    section.setAmount(QString());
    EXPECT_FALSE(section.saveButton()->isEnabled());
}

TEST(SpendingLimitWidget, AFixedBudgetShowsItsSentenceAndReconnect)
{
    SpendingLimitFixture fixture;
    SpendingLimitSection section(*fixture.model);
    section.show();
    fixture.publish(R"({"balance":10,"key_budget_unlimited":false,"key_budget_total":300})");
    EXPECT_FALSE(section.editableBlock()->isVisible());
    // The steps below reach into this block, so the test stops here if it is not shown.
    ASSERT_TRUE(section.fixedBlock()->isVisible());
    EXPECT_EQ(section.fixedLabel()->text(), QStringLiteral("This key has a fixed budget of 300 set when you signed in"));
    // The button is found by its object name. A renamed button makes findChild return null, and
    // the click would then go through a null pointer.
    section.fixedBlock()->findChild<QPushButton *>(QStringLiteral("reconnect"))->click();
    EXPECT_TRUE(fixture.model->showingConnection());
}

TEST(SpendingLimitWidget, AFailedSaveShowsTheMessageAndTheNextSuccessClearsIt)
{
    SpendingLimitFixture fixture;
    SpendingLimitSection section(*fixture.model);
    section.show();
    fixture.publish(R"({"balance":10,"key_budget_unlimited":true,"key_budget_total":2500})");
    ASSERT_EQ(section.mode(), SpendingLimitMode::total);
    ASSERT_EQ(section.amount(), QStringLiteral("2500"));

    fixture.server.handlers[QStringLiteral("set_key_budget")] = [](const auto &) {
        return textResult(QStringLiteral("Budget refused."), true);
    };
    // The save finishes later, through the event loop, so its outcome can be checked only once
    // saving() has dropped again.
    section.saveButton()->click();
    waitUntil([&] { return !section.saving(); });
    EXPECT_EQ(section.failure(), QStringLiteral("Budget refused."));
    EXPECT_TRUE(section.failureLabel()->isVisible());
    EXPECT_FALSE(section.savedLabel()->isVisible());
    // A refused save leaves the typed amount in place for another try. The count of one below
    // shows that the section does not repeat the request by itself.
    EXPECT_EQ(section.amount(), QStringLiteral("2500"));
    EXPECT_EQ(fixture.sent("set_key_budget"), 1);

    // This answer replaces the refusal, so the same press with the same amount now succeeds.
    fixture.answer("set_key_budget", R"({"credits":{"key_budget_unlimited":true,"key_budget_total":2500}})");
    section.saveButton()->click();
    waitUntil([&] { return !section.saving(); });
    EXPECT_EQ(section.failure(), std::nullopt);
    EXPECT_FALSE(section.failureLabel()->isVisible());
    EXPECT_TRUE(section.savedLabel()->isVisible());
    EXPECT_EQ(fixture.sent("set_key_budget"), 2);
    // Searched from the end, because the first matching call is the refused one and other tools
    // may have been called since.
    const auto last = std::find_if(fixture.server.calls.rbegin(), fixture.server.calls.rend(),
        [](const StoryboardToolCall &call) { return call.name == QLatin1String("set_key_budget"); });
    // Both keys are sent. The unused cap goes as an empty value under its own key instead of being
    // left out.
    EXPECT_EQ(last->arguments,
        (JSONValue::Object{{QStringLiteral("total"), JSONValue(2500.0)}, {QStringLiteral("daily"), JSONValue()}}));
}
