// The script review's header, cast chips and bottom bar over a scripted service: the scenes' count and length, one
// chip per character; the rewrite of the whole script priced as it comes on screen, disabled with the reason for
// a price that cannot be had, confirmed once for the quoted price (expected_cost sent once, receipt saved first,
// the storyboard reloaded), nothing sent when the dialog is cancelled; Continue to Production handed back.
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/storyboard/actions/ScenePaidAction.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/script/StoryboardScriptPreview.h"
#include "Tessary/ui/Appearance.h"
#include "Tessary/ui/ApplicationUi.h"
#include "Tessary/ui/FlowLayout.h"
#include "Tessary/ui/TessaryButton.h"
#include "tests/storyboard/ui/PaidWorkspaceFixture.h"

#include "Tessary/model/SavedWork.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace tessary;
using namespace tessary::test;

namespace {

// Each test calls this before it builds a widget. The settings sit on the shared Appearance
// instance, not on one preview, so repeating the call keeps a test from depending on what ran
// before it.
void previewLook()
{
    installApplicationUi(false);
    Appearance::instance().setColorScheme(ColorScheme::dark);
    Appearance::instance().setReduceMotion(true);
}

// Only the title is checked on screen, where the header must show "Night Radio".
StoryboardProject reviewedFilm()
{
    StoryboardProject project;
    project.id = QStringLiteral("film-1");
    project.title = QStringLiteral("Night Radio");
    project.outputMode = QStringLiteral("video");
    return project;
}

// The one string serves as both id and uid, so distinct arguments are needed to keep scenes apart.
// Durations are whole seconds that the header adds up.
StoryboardScene writtenScene(const char *uid, qint64 position, qint64 duration)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(uid);
    made.position = position;
    made.duration = duration;
    made.imagePrompt = QStringLiteral("The studio lights come up one by one.");
    return made;
}

// The id is the name in lower case, so "Iris" gets the id "iris", and two members with the same
// name would share an id. An empty description is allowed and gives a chip with one label instead
// of two.
StoryboardCharacter castMember(const char *name, const char *description)
{
    StoryboardCharacter made;
    made.id = QString::fromLatin1(name).toLower();
    made.name = QString::fromLatin1(name);
    made.description = QString::fromUtf8(description);
    return made;
}

// A fixed price that asks for confirmation. Its 1500 is what the tests look for as "1,500 cr" in
// the help and on the confirm button, and as the number 1500 in expected_cost.
const QString kScriptPrice = QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": 1500})");

} // namespace

TEST(ScriptPreviewBar, HeaderAndCastFollowTheScenesAndCharacters)
{
    previewLook();
    PaidWorkspaceFixture f;
    // The quote is put in place before show(), because the preview asks for the price as it comes
    // on screen.
    f.quotes[QStringLiteral("regenerate_script")] = kScriptPrice;
    StoryboardScriptPreview preview(*f.model, reviewedFilm());
    preview.setInputs({writtenScene("s1", 0, 60), writtenScene("s2", 1, 45), writtenScene("s3", 2, 20)},
        {castMember("Iris", "A night-shift radio host."), castMember("Jon", "")});
    preview.resize(900, 700);
    preview.show();
    EXPECT_EQ(preview.sceneCountLabel()->text(), QStringLiteral("3 scenes"));
    // 60 + 45 + 20 is 125 seconds, which reads as 2 minutes and 5 seconds.
    EXPECT_EQ(preview.lengthLabel()->text(), QStringLiteral("2m 5s"));
    EXPECT_EQ(preview.titleLabel()->text(), QStringLiteral("Night Radio"));
    ASSERT_EQ(preview.castChips().size(), 2);
    // A chip without a description is the name alone.
    EXPECT_EQ(preview.castChips().at(0)->findChildren<QLabel *>().size(), 2);
    EXPECT_EQ(preview.castChips().at(1)->findChildren<QLabel *>().size(), 1);
    // A child widget counts as visible only while its window is shown, so this check relies on the
    // show() above.
    EXPECT_TRUE(preview.castRow()->isVisible());

    // New inputs replace the old ones entirely. The window is still shown, so the cast row turning
    // invisible comes from the empty cast and not from a hidden parent.
    preview.setInputs({}, {});
    EXPECT_EQ(preview.sceneCountLabel()->text(), QStringLiteral("0 scenes"));
    EXPECT_EQ(preview.lengthLabel()->text(), QStringLiteral("0m 0s"));
    EXPECT_FALSE(preview.castRow()->isVisible());

    // Continue to Production, by its button or the Return key.
    int continued = 0;
    preview.setOnContinue([&continued] { ++continued; });
    preview.continueButton()->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key straight to the preview before it returns, so neither keyboard
    // focus nor an event loop is needed. The click and the key each call the handler once, which
    // makes 2.
    QCoreApplication::sendEvent(&preview, &enter);
    EXPECT_EQ(continued, 2);
}

TEST(ScriptPreviewBar, TheRewriteIsDisabledUntilItHasAPriceAndSaysWhy)
{
    previewLook();
    // One server answer and what it must lead to: enabled covers both the button's state and
    // whether a click opens the dialog, and help is the complete tooltip.
    struct Case {
        const char *name;
        QString quote;
        bool enabled;
        QString help;
    };
    // The rows cover a fixed price, an estimate with its usual upper figure (120 and 180), an
    // answer without confirm_required, and a negative price, -3, which counts as no price named.
    const Case cases[] = {
        {"credits", kScriptPrice, true, QStringLiteral("Writes a new script on this project · 1,500 cr")},
        {"estimate", QStringLiteral(R"({"confirm_required": true, "variable_cost": true, "estimated_admission_credits": 120,
            "typical_high_credits": 180})"), true,
            QStringLiteral("Writes a new script on this project · ≈ 120 cr, estimate · usually up to 180")},
        // An answer that does not ask for confirmation cannot be confirmed: its reason is the help.
        {"unavailable", QStringLiteral(R"({"variable_cost": false, "estimated_credits": 5})"), false,
            MCPClientError::invalidResponse().message()},
        {"not named", QStringLiteral(R"({"confirm_required": true, "variable_cost": false, "estimated_credits": -3})"),
            false, QStringLiteral("The server does not name the price of a new script yet, so it cannot be confirmed here.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture and preview for each case start the request count at zero, so the wait
        // for exactly one quote below holds for every row.
        PaidWorkspaceFixture f;
        f.quotes[QStringLiteral("regenerate_script")] = c.quote;
        StoryboardScriptPreview preview(*f.model, reviewedFilm());
        preview.resize(900, 700);
        // Before the price: disabled with the plain help.
        EXPECT_FALSE(preview.regenerateButton()->isEnabled());
        EXPECT_EQ(preview.regenerateButton()->toolTip(), QStringLiteral("Writes a new script on this project"));
        preview.show();
        // The second argument of requests separates quotes (false) from confirmed runs (true).
        // Seeing the quote request is not enough, since its answer may still be on the way, so the
        // price must also have left the loading state.
        ASSERT_TRUE(waitUntil([&] { return f.requests("regenerate_script", false).size() == 1
                                        && preview.state().script()->price().kind
                                            != ScenePaidAction::Price::Kind::loading; }));
        ASSERT_TRUE(waitUntil([&] { return preview.regenerateButton()->toolTip() == c.help; }))
            << preview.regenerateButton()->toolTip().toStdString();
        EXPECT_EQ(preview.regenerateButton()->isEnabled(), c.enabled);
        // The rewrite covers the whole script, so the quote goes out with an empty parameters
        // object.
        EXPECT_EQ(f.requests("regenerate_script", false).front()["parameters"], JSONValue(JSONValue::Object{}));
        // A disabled button opens nothing.
        preview.regenerateButton()->click();
        EXPECT_EQ(preview.confirmationDialog() != nullptr, c.enabled);
        // Even where the click opened the dialog, asking the question must not send a run; that
        // takes the confirm button.
        EXPECT_TRUE(f.requests("regenerate_script", true).empty());
    }
}

TEST(ScriptPreviewBar, ConfirmSendsTheQuotedCostOnceAndCancelSendsNothing)
{
    previewLook();
    // This predicate is set on the class, not on one action, so it reaches beyond this preview and
    // is replaced again at the end of the test.
    ScenePaidAction::setAcceptsExpectedCost([] { return true; });
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("regenerate_script")] = kScriptPrice;
    StoryboardScriptPreview preview(*f.model, reviewedFilm());
    preview.resize(900, 700);
    preview.show();
    // The button becomes enabled only once a price is there. A click before that would be ignored
    // and no dialog would open.
    ASSERT_TRUE(waitUntil([&] { return preview.regenerateButton()->isEnabled(); }));

    // Cancel: the dialog closes and nothing is sent.
    preview.regenerateButton()->click();
    // The dialog is checked right after click() returns, so opening it must not block in a nested
    // event loop.
    ASSERT_NE(preview.confirmationDialog(), nullptr);
    EXPECT_EQ(preview.confirmationDialog()->text(), QStringLiteral("Write the whole script again?"));
    ASSERT_NE(preview.dialogButton(QStringLiteral("Cancel")), nullptr);
    preview.dialogButton(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return preview.confirmationDialog() == nullptr; }));
    EXPECT_TRUE(f.requests("regenerate_script", true).empty());

    // Confirm: the quoted price goes as expected_cost, once; the storyboard is reloaded afterwards.
    const std::size_t loadsBefore = f.loads.size();
    preview.regenerateButton()->click();
    // The button is found by its full caption, so this lookup also proves that the dialog shows
    // the quoted price.
    QPushButton *confirm = preview.dialogButton(QStringLiteral("Confirm · 1,500 cr"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    // The count is compared with the one taken before the click, so earlier loads cannot satisfy
    // the wait. The reload follows the run, which makes it the sign that the run is over.
    ASSERT_TRUE(waitUntil([&] { return f.loads.size() > loadsBefore; }));
    const std::vector<JSONValue> runs = f.requests("regenerate_script", true);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front()["expected_cost"], JSONValue(1500.0));
    // The run carries the op_id of the latest quote, which ties the confirmation to the price that
    // was shown. back() is used because more than one quote may have been asked by now.
    EXPECT_EQ(runs.front()["op_id"], f.requests("regenerate_script", false).back()["op_id"]);
    EXPECT_FALSE(preview.state().script()->busy());
    EXPECT_FALSE(preview.scriptError()->isVisible());
    // The receipt of the finished run is gone.
    const QString key = ScenePaidAction::receiptKey(QStringLiteral("regenerate_script"), QStringLiteral("th-9"),
        f.scope(), QStringLiteral("script"));
    EXPECT_FALSE(f.model->savedWork().keptReceipt(QStringLiteral("scene.paid"), key));
    // Puts an empty value in place of the lambda, so tests that run later do not inherit it.
    ScenePaidAction::setAcceptsExpectedCost({});
}

TEST(ScriptPreviewBar, AHeldRewriteReadsCheckAgainAndGoesOutAsItWasWithoutAQuestion)
{
    previewLook();
    PaidWorkspaceFixture f;
    f.quotes[QStringLiteral("regenerate_script")] = kScriptPrice;
    // The confirmed request's answer cannot be read: the service may have taken it, so it is held.
    f.runReplies = {QStringLiteral("{}")};
    // Only one reply is queued, so the unreadable answer meets the first run alone and the second
    // can complete.
    StoryboardScriptPreview preview(*f.model, reviewedFilm());
    preview.resize(900, 700);
    preview.show();
    ASSERT_TRUE(waitUntil([&] { return preview.regenerateButton()->isEnabled(); }));
    preview.regenerateButton()->click();
    preview.dialogButton(QStringLiteral("Confirm · 1,500 cr"))->click();
    ASSERT_TRUE(waitUntil([&] { return preview.confirmationDialog() == nullptr; }));
    // Both conditions are needed before going on: lost() shows the run is held, and the button
    // must be enabled for the next click to count.
    ASSERT_TRUE(waitUntil([&] { return preview.state().script()->lost() && preview.regenerateButton()->isEnabled(); }));
    EXPECT_EQ(preview.regenerateButton()->text(), QStringLiteral("Check again"));
    EXPECT_TRUE(preview.scriptError()->isVisible());

    preview.regenerateButton()->click();
    // The price was already agreed to for the held run, so the click sends at once instead of
    // opening the dialog.
    EXPECT_EQ(preview.confirmationDialog(), nullptr) << "nothing new to confirm";
    ASSERT_TRUE(waitUntil([&] { return preview.state().script()->complete(); }));
    const std::vector<JSONValue> runs = f.requests("regenerate_script", true);
    ASSERT_EQ(runs.size(), 2u);
    // The whole requests are compared, op_id included, so a resend under a new op_id would fail
    // here.
    EXPECT_EQ(runs[1], runs[0]) << "sent as it was";
    // Once the held run completes, the button offers a new rewrite again.
    EXPECT_EQ(preview.regenerateButton()->text(), QStringLiteral("Regenerate Entire Script"));
}
