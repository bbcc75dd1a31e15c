// What the composer's status line and model menu say: the weekly free chat's texts and their choice, the rows of the
// model menu.
#include "Tessary/chat/screen/ChatComposerRules.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::GeneralChat;

namespace {

// Takes what is left before the weekly total, so allowance(800, 8000) means 800 of 8,000 left. The
// model is fixed as "swift": a test that wants the allowance to apply to a model has to give that
// model this id.
FreeChat allowance(std::optional<double> left, std::optional<double> weekly, bool subscriber = false,
    std::optional<QDateTime> resets = std::nullopt)
{
    // FreeChat lists the weekly total before what is left, the reverse of the helper's parameters.
    // Both are optional doubles, so swapping them here would still compile and only show up as
    // wrong texts.
    return FreeChat{QStringLiteral("swift"), weekly, left, resets, subscriber};
}

// Builds a menu model whose label is its id in capitals, so an expected "DEEP" shows that the
// label was used and not the id "deep". Leaving out both prices makes a model without a price;
// giving only the low one makes a "from" price.
Model model(const char *id, bool free = false, std::optional<double> low = std::nullopt,
    std::optional<double> high = std::nullopt, bool subscription = false)
{
    Model made;
    made.id = QString::fromLatin1(id);
    made.label = made.id.toUpper();
    made.isFree = free;
    made.creditsPerMessage = low;
    made.creditsPerMessageHigh = high;
    made.requiresSubscription = subscription;
    return made;
}

} // namespace

TEST(ChatComposerRules, TheFreeChatTextsFollowWhatIsLeft)
{
    struct Case {
        FreeChat freeChat;
        const char *shortText;
        const char *allowanceText;
    };
    // The percentage is rounded and kept within 0 to 100, while the longer text keeps the raw
    // figures: 1,000 / 8,000 is 12.5 %, shown as 13 %; 9,000 shows 100 % and -5 shows 0 %. A
    // weekly total of zero or none gives no percentage at all, and without a figure for what is
    // left neither text names a number.
    const std::vector<Case> cases{
        {allowance(1000, 8000), "Free chat · 13% left", "1,000 of 8,000 tokens left this week"},
        {allowance(800, 8000), "Free chat · 10% left", "800 of 8,000 tokens left this week"},
        {allowance(9000, 8000), "Free chat · 100% left", "9,000 of 8,000 tokens left this week"},
        {allowance(-5, 8000), "Free chat · 0% left", "-5 of 8,000 tokens left this week"},
        {allowance(500, 0), "Free chat this week", "500 tokens left this week"},
        {allowance(500, std::nullopt), "Free chat this week", "500 tokens left this week"},
        {allowance(std::nullopt, 8000), "Free chat this week", "Free while it lasts this week"},
    };
    for (const Case &each : cases) {
        // The expected texts hold "·", which is not ASCII, so they have to be read as UTF-8.
        EXPECT_EQ(freeChatShortText(each.freeChat), QString::fromUtf8(each.shortText)) << each.shortText;
        EXPECT_EQ(freeChatAllowanceText(each.freeChat), QString::fromUtf8(each.allowanceText)) << each.allowanceText;
    }

    // Noon UTC falls on March 16 in every zone from UTC-12 up to, but not including, UTC+12, so
    // the date in the expected texts does not hang on the zone of the machine there.
    const QDateTime resets(QDate(2026, 3, 16), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(freeChatUsedUpText(allowance(0, 8000), std::nullopt, std::nullopt), QStringLiteral("Free chat used up this week"));
    // Two prices make a range, "3–5"; the low one alone, further down, becomes "from 3". With
    // neither, the price part and its separator are left out.
    EXPECT_EQ(freeChatUsedUpText(allowance(0, 8000), 3, 5), QStringLiteral("Free chat used up this week · 3–5 cr / message"));
    EXPECT_EQ(freeChatUsedUpText(allowance(0, 8000, true, resets), std::nullopt, std::nullopt),
        QStringLiteral("Free chat used up until March 16"));
    EXPECT_EQ(freeChatUsedUpText(allowance(0, 8000, true, resets), 3, std::nullopt),
        QStringLiteral("Free chat used up until March 16 · from 3 cr / message"));
}

// Beside the model: "Answering…" while the answer or a message is on its way, "Answer stopped" after a stop.
TEST(ChatComposerRules, TheStatusLineSaysWhetherTheAnswerRunsOrWasStopped)
{
    const auto turn = [](const char *status) { return std::optional<Turn>(Turn{QStringLiteral("t1"), QString::fromLatin1(status), std::nullopt, std::nullopt}); };
    struct Case {
        std::optional<Turn> turn;
        bool messageOnItsWay;
        const char *text;
    };
    // A message on its way outweighs the turn: a cancelled turn reads "Answering…" with one and
    // "Answer stopped" without. Turns that completed or failed leave the line empty.
    const Case cases[] = {
        {turn("running"), false, "Answering…"}, {turn("waiting_client"), false, "Answering…"},
        {turn("queued"), false, "Answering…"}, {turn("cancelled"), true, "Answering…"},
        {turn("cancelled"), false, "Answer stopped"}, {turn("complete"), false, ""}, {turn("failed"), false, ""},
        {std::nullopt, false, ""}, {std::nullopt, true, "Answering…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(composerStatusText(c.turn, c.messageOnItsWay), QString::fromUtf8(c.text));
    }
}

// Only a message nothing holds back is on its way: one the service declined or refused, one held after a lost answer
// and one whose price waits for the person's answer are answered by nothing, and the foot does not say "Answering…"
// over them.
TEST(ChatComposerRules, OnlyAMessageNothingHoldsBackIsOnItsWay)
{
    const auto message = [](std::optional<const char *> failure, bool checkAgain = false) {
        PendingChatMessage pending = PendingChatMessage::make(QStringLiteral("Hello"));
        if (failure)
            pending.failure = QString::fromUtf8(*failure);
        pending.checkAgain = checkAgain;
        return pending;
    };
    // Built exactly like `asking` below. Only the id given to messageOnItsWay tells the two apart,
    // so make has to give each message an id of its own.
    const PendingChatMessage sending = message(std::nullopt);
    const PendingChatMessage declined = message("Vemaris did not take it; nothing was charged.");
    const PendingChatMessage held = message("It may have been charged; Check again asks for it without paying twice.", true);
    const PendingChatMessage asking = message(std::nullopt);
    struct Case {
        const char *name;
        std::vector<PendingChatMessage> shown;
        bool onItsWay;
    };
    // One message that nothing holds back is enough: a held one beside it does not turn the answer
    // to false.
    const Case cases[] = {
        {"none shown", {}, false},
        {"one on its way", {sending}, true},
        {"declined", {declined}, false},
        {"held after a lost answer", {held}, false},
        {"its price asked of the person", {asking}, false},
        {"a held one beside one on its way", {held, sending}, true},
        {"declined, held and asked", {declined, held, asking}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The id of `asking` is passed in every case, also where that message is not shown, and
        // then it changes nothing.
        const bool onItsWay = messageOnItsWay(c.shown, asking.id);
        EXPECT_EQ(onItsWay, c.onItsWay);
        // With no turn given, the text can come only from the flag just worked out.
        EXPECT_EQ(composerStatusText(std::nullopt, onItsWay), QString::fromUtf8(c.onItsWay ? "Answering…" : ""));
    }
}

TEST(ChatComposerRules, TheStatusLineSaysWhatTheChosenModelUses)
{
    const QDateTime resets(QDate(2026, 3, 16), QTime(12, 0), Qt::UTC);
    // The order matters: the menu checks below pick models by index. "swift" is the id that
    // allowance() names, and it has a price of its own, so both its free and its paid texts can be
    // checked.
    const std::vector<Model> models{model("open", true), model("swift", false, 3, 5), model("deep", false, 4, 9),
        model("none")};
    const auto line = [&](const char *id, std::optional<FreeChat> freeChat) {
        return modelStateText(models, QString::fromLatin1(id), freeChat);
    };
    // No allowance read: a free model is "Free"; a paid one its long price; one without a price nothing.
    EXPECT_EQ(line("open", std::nullopt), (ModelStateText{"Free", std::nullopt, false}));
    EXPECT_EQ(line("deep", std::nullopt), (ModelStateText{"4–9 credits a message", std::nullopt, false}));
    // Nothing to say is an absent value, not an empty text; the same holds when no model is chosen
    // or the chosen id is not in the list.
    EXPECT_EQ(line("none", std::nullopt), std::nullopt);
    EXPECT_EQ(modelStateText(models, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(modelStateText(models, QStringLiteral("gone"), std::nullopt), std::nullopt);
    // The allowance's model: the short text with its help; 10 % left or less warns.
    EXPECT_EQ(line("swift", allowance(1000, 8000)),
        (ModelStateText{"Free chat · 13% left", "1,000 of 8,000 tokens left this week", false}));
    // 800 of 8,000 is exactly 10 %, so the limit itself already warns, while the 12.5 % above does
    // not.
    EXPECT_TRUE(line("swift", allowance(800, 8000))->warning);
    // A non-subscriber with nothing left still sends free (warned); a subscriber pays, told until when.
    EXPECT_EQ(line("swift", allowance(0, 8000)), (ModelStateText{"Free chat · 0% left", "0 of 8,000 tokens left this week", true}));
    // The warning is off although 0 % is left: it goes with sending free, and this subscriber
    // pays. The price is the model's own, 3 to 5.
    EXPECT_EQ(line("swift", allowance(0, 8000, true, resets)),
        (ModelStateText{"Free chat used up until March 16 · 3–5 cr / message", "0 of 8,000 tokens left this week", false}));

    // The menu's rows.
    EXPECT_EQ(modelMenuRow(models[0], std::nullopt), (ModelMenuRow{"OPEN  ·  Free", std::nullopt, false}));
    // "swift" is not marked free, yet its row says "Free" and shows the allowance in place of its
    // price, because the allowance names it.
    EXPECT_EQ(modelMenuRow(models[1], allowance(1000, 8000)), (ModelMenuRow{"SWIFT  ·  Free", "Free chat · 13% left", false}));
    EXPECT_EQ(modelMenuRow(models[2], std::nullopt), (ModelMenuRow{"DEEP", "4–9 cr / message", false}));
    const Model pro = model("pro", false, 12, std::nullopt, true);
    // The last field is true while the model needs a subscription and no subscriber is known.
    EXPECT_EQ(modelMenuRow(pro, std::nullopt), (ModelMenuRow{"PRO  ·  Subscription", "from 12 cr / message", true}));
    // This allowance is for "swift", not "pro"; its subscriber flag alone lifts the mark from the
    // row, and the price stays.
    EXPECT_EQ(modelMenuRow(pro, allowance(10, 100, true)), (ModelMenuRow{"PRO", "from 12 cr / message", false}));
    EXPECT_EQ(modelMenuTitle(models, QStringLiteral("deep")), QStringLiteral("DEEP"));
    EXPECT_EQ(modelMenuTitle({}, std::nullopt), QStringLiteral("Model"));
    EXPECT_EQ(modelMenuName(models, QStringLiteral("deep")), QStringLiteral("Model: DEEP"));
    // Without a chosen model the name is the bare word, not "Model: Model".
    EXPECT_EQ(modelMenuName({}, std::nullopt), QStringLiteral("Model"));
}
