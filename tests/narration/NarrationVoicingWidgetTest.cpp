// The voicing buttons of a film's narration offscreen: each shown only with scenes to voice, both disabled and
// showing the progress while the one batch runs, the dialog naming the total with its three choices, Cancel sending
// nothing, and the second choice storing the suggested ceiling.
#include "tests/narration/NarrationVoiceFixture.h"

#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/model/SavedWork.h"
#include "Tessary/narration/NarrationVoicingViews.h"
#include "Tessary/ui/TessaryButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalBlocker>

using namespace tessary;
using namespace tessary::test;

namespace {

QStringList buttonTitles(const QMessageBox &dialog)
{
    QStringList titles;
    for (QAbstractButton *button : dialog.buttons())
        titles.push_back(button->text());
    titles.sort();
    return titles;
}

} // namespace

TEST(NarrationVoicingWidget, ButtonsFollowTheirScenesAndTheOneBatch)
{
    VoiceFixture f;
    f.prices = {{0, 10}, {1, 10}};
    NarrationVoiceButtons buttons(f.state());
    buttons.setScenes(VoiceFixture::scenes(2), {});
    EXPECT_FALSE(buttons.waitingButton()->isHidden());
    EXPECT_TRUE(buttons.outOfDateButton()->isHidden());
    EXPECT_EQ(buttons.waitingButton()->text(), QStringLiteral("Voice 2 waiting"));
    buttons.setScenes(VoiceFixture::scenes(2), VoiceFixture::scenes(1));
    EXPECT_EQ(buttons.outOfDateButton()->text(), QStringLiteral("Re-voice 1 out of date"));

    // While a scene is being voiced both buttons are disabled and say which one.
    f.credits->spendRules().setLimit(100, SpendKind::narrationVoice);
    f.credits->setStoryChatBalance(500);
    f.held = {QStringLiteral("storychat_turn_status")};
    buttons.waitingButton()->click();
    waitUntil([&] { return !f.releases.empty(); });
    for (TessaryButton *button : {buttons.waitingButton(), buttons.outOfDateButton()}) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("Voicing 1 of 2"));
    }
    f.held.clear();
    f.releases.front().complete();
    waitUntil([&] { return buttons.waitingButton()->isEnabled(); });
    EXPECT_EQ(f.confirmed.size(), 2u);
    EXPECT_EQ(buttons.confirmation(), nullptr);
    EXPECT_EQ(buttons.waitingButton()->text(), QStringLiteral("Voice 2 waiting"));
}

TEST(NarrationVoicingWidget, TheDialogNamesTheTotalAndCancelSendsNothing)
{
    VoiceFixture f;
    f.prices = {{0, 12}, {1, 58}};
    NarrationVoiceButtons buttons(f.state());
    buttons.setScenes(VoiceFixture::scenes(2), {});
    buttons.waitingButton()->click();
    waitUntil([&] { return buttons.confirmation() != nullptr; });
    QMessageBox &dialog = *buttons.confirmation();
    EXPECT_EQ(dialog.text(), QStringLiteral("Voice 2 waiting"));
    const QString confirm = voiceConfirmTitle(2, 70);
    EXPECT_EQ(confirm, QStringLiteral("Voice 2 scenes · 70 cr"));
    EXPECT_EQ(voiceConfirmTitle(1, 12), QStringLiteral("Voice 1 scene · 12 cr")) << "one scene in the singular";
    const QString remember = spendRuleConfirmTitle(SpendKind::narrationVoice, 70, AppLanguage::current());
    QStringList expected{confirm, remember, QStringLiteral("Cancel")};
    expected.sort();
    EXPECT_EQ(buttonTitles(dialog), expected);

    buttons.confirmationButton(QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return buttons.confirmation() == nullptr; }));
    EXPECT_TRUE(f.confirmed.empty());
    EXPECT_TRUE(f.credits->spendRules().limits().empty());

    // The second choice voices the batch and stops asking up to 200.
    buttons.waitingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return buttons.confirmation() != nullptr; }));
    ASSERT_NE(buttons.confirmationButton(remember), nullptr);
    buttons.confirmationButton(remember)->click();
    ASSERT_TRUE(waitUntil([&] { return f.confirmed.size() == 2u && !f.state().voiceBatch().busy(); }));
    EXPECT_EQ(f.credits->spendRules().limits().at(SpendKind::narrationVoice), 200);
}

TEST(NarrationVoicingWidget, AFreeBatchOffersNoRule)
{
    VoiceFixture f;
    f.prices = {{0, 0}};
    NarrationVoiceButtons buttons(f.state());
    buttons.setScenes({}, VoiceFixture::scenes(1));
    buttons.outOfDateButton()->click();
    waitUntil([&] { return buttons.confirmation() != nullptr; });
    EXPECT_EQ(buttonTitles(*buttons.confirmation()),
        (QStringList{QStringLiteral("Cancel"), QStringLiteral("Voice 1 scene · 0 cr")}));
}

// A voicing whose answer was lost is held: the button over it reads Check again, and its press sends the held request
// as it went (the same op_id), without a question and without pricing the other scenes; charged once.
TEST(NarrationVoicingWidget, OverAHeldVoicingTheButtonIsCheckAgainAndAsksNothing)
{
    VoiceFixture f;
    f.prices = {{0, 12}, {1, 58}};
    NarrationVoiceButtons buttons(f.state());
    buttons.setScenes(VoiceFixture::scenes(2), {});
    buttons.waitingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return buttons.confirmation() != nullptr; }));
    f.loseNextConfirmed = true;
    buttons.confirmationButton(voiceConfirmTitle(2, 70))->click();
    ASSERT_TRUE(waitUntil([&] { return !f.confirmed.empty() && !f.state().voiceBatch().busy(); }));
    ASSERT_EQ(f.confirmed.size(), 1u) << "the batch stops at the lost answer";
    ASSERT_EQ(f.model->savedWork().confirmedCallReceipts().size(), 1u);
    EXPECT_EQ(buttons.waitingButton()->text(), QStringLiteral("Check again"));
    EXPECT_TRUE(buttons.waitingButton()->isEnabled());

    // The film opened anew, as after a relaunch (its batch has priced nothing yet): its button reads Check again too.
    {
        NarrationState reopened(*f.model);
        run(reopened.reload(QStringLiteral("f1")));
        NarrationVoiceButtons again(reopened);
        again.setScenes(VoiceFixture::scenes(2), {});
        EXPECT_EQ(again.waitingButton()->text(), QStringLiteral("Check again"));
    }

    const size_t quotes = f.quoted.size();
    buttons.waitingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.confirmed.size() == 2u && !f.state().voiceBatch().busy(); }));
    EXPECT_EQ(buttons.confirmation(), nullptr) << "Check again asks nothing";
    EXPECT_EQ(f.quoted.size(), quotes) << "nothing is priced anew";
    EXPECT_EQ(f.confirmed[1], f.confirmed[0]) << "the held request goes as it went";
    EXPECT_EQ(f.charged.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return f.model->savedWork().confirmedCallReceipts().empty(); }));
    EXPECT_EQ(buttons.waitingButton()->text(), QStringLiteral("Voice 2 waiting"));
}

namespace {

// One scene's voicing confirmed at 12 cr and its answer lost: held, its button reads Check again.
void holdOneVoicing(VoiceFixture &f, NarrationVoiceButtons &buttons)
{
    f.prices = {{0, 12}};
    buttons.setScenes(VoiceFixture::scenes(1), {});
    buttons.waitingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return buttons.confirmation() != nullptr; }));
    f.loseNextConfirmed = true;
    buttons.confirmationButton(voiceConfirmTitle(1, 12))->click();
    ASSERT_TRUE(waitUntil([&] { return !f.confirmed.empty() && !f.state().voiceBatch().busy(); }));
    ASSERT_EQ(f.model->savedWork().confirmedCallReceipts().size(), 1u);
    ASSERT_EQ(buttons.waitingButton()->text(), QStringLiteral("Check again"));
}

} // namespace

// The held voicing set aside elsewhere (Make another on the scene's narration lane): the button stops reading Check
// again at once, with nothing else changed; a press it got while it still read Check again asks no price.
TEST(NarrationVoicingWidget, AHeldVoicingSetAsideElsewhereIsNoLongerCheckAgainAndItsPressAsksNoPrice)
{
    VoiceFixture f;
    NarrationVoiceButtons buttons(f.state());
    ASSERT_NO_FATAL_FAILURE(holdOneVoicing(f, buttons));

    // Another button of the same work lets the held request go, as Make another does.
    const ConfirmedCallReceipt held = f.model->savedWork().confirmedCallReceipts().front();
    {
        // What the press sees when the button still read Check again: nothing held any more.
        const QSignalBlocker quiet(&f.model->savedWork());
        setAsidePaidReceipt(&f.model->savedWork(), held);
    }
    const size_t quotes = f.quoted.size();
    buttons.waitingButton()->click();
    EXPECT_FALSE(f.state().voiceBatch().busy()) << "a button that read Check again starts no pricing";
    EXPECT_EQ(buttons.confirmation(), nullptr) << "a button that read Check again asks no price";
    EXPECT_EQ(f.quoted.size(), quotes) << "nothing is priced";
    EXPECT_EQ(buttons.waitingButton()->text(), QStringLiteral("Voice 1 waiting")) << "it shows what it is now";

    // Set aside with the button following the saved work: it turns at once.
    VoiceFixture g;
    NarrationVoiceButtons following(g.state());
    ASSERT_NO_FATAL_FAILURE(holdOneVoicing(g, following));
    ASSERT_TRUE(g.state().voiceBatch().failure());
    EXPECT_TRUE(g.state().voiceBatch().failure()->contains(QStringLiteral("Check again")));
    setAsidePaidReceipt(&g.model->savedWork(), g.model->savedWork().confirmedCallReceipts().front());
    EXPECT_EQ(following.waitingButton()->text(), QStringLiteral("Voice 1 waiting"));
    EXPECT_EQ(g.state().voiceBatch().failure(), std::nullopt) << "no Check again spoken of under a button that is none";
    EXPECT_EQ(g.confirmed.size(), 1u) << "nothing sent";
}
