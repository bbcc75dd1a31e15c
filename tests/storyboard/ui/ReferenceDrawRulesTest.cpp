// Drawing board references without a screen: proposal ids and suggestions from cards, receipt keys (no NUL, no
// prompt text, equal for equal proposals), the model a draw uses and its parameters, when a drawn picture is still to
// come, the pricing pass's reading of each price, the batch total, and the wait for a picture (3 checks when it comes
// at the third, 36 when it never does, stopped at once when cancelled).
#include "Tessary/platform/async/TestSleeper.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawPanel.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::test;

namespace {

using Price = ScenePaidAction::Price;

// The asset type is the same in each suggestion, so two of them differ only in name and prompt.
JSONValue suggestion(const char *name, const char *prompt)
{
    return JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue(name)},
        {QStringLiteral("prompt"), JSONValue(prompt)}, {QStringLiteral("asset_type"), JSONValue("vehicle")}});
}

StoryboardReferenceSlot slot(const char *name, const char *prompt)
{
    StoryboardReferenceSlot made;
    made.name = QString::fromUtf8(name);
    made.prompt = QString::fromUtf8(prompt);
    made.sceneIndices = {2};
    return made;
}

} // namespace

// An id is the name, a NUL and the prompt. The separator keeps apart pairs that would join to the
// same text: "ab" with "c" and "a" with "bc" give different ids. Anything that is not an object
// has neither part, which leaves the NUL alone.
TEST(ReferenceDrawRules, ProposalIdsAndSuggestionsOfCards)
{
    EXPECT_EQ(referenceSuggestionID(suggestion("Tram", "An old green tram")), QStringLiteral("Tram") + QChar(u'\0')
            + QStringLiteral("An old green tram"));
    // A slot's own id and the id read from its JSON must agree, because later lookups compare ids
    // that come from either side.
    EXPECT_EQ(referenceSuggestionID(slot("Tram", "An old green tram").jsonValue()), slot("Tram", "An old green tram").id());
    EXPECT_EQ(referenceSuggestionID(JSONValue(QStringLiteral("Tram"))), QString(QChar(u'\0')));
    EXPECT_EQ(referenceSuggestionID(JSONValue(JSONValue::Array{})), QString(QChar(u'\0')));
    // A missing prompt counts as an empty one and the separator stays, so the id still has both
    // parts.
    EXPECT_EQ(referenceSuggestionID(JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue("Tram")}})),
        QStringLiteral("Tram") + QChar(u'\0'));
    // A number is taken in its plain form, whatever the locale.
    EXPECT_EQ(referenceSuggestionID(JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue(12345)}})),
        QStringLiteral("12345") + QChar(u'\0'));

    StoryboardReferenceCard card;
    card.title = QStringLiteral("Bakery");
    card.kind = QStringLiteral("place");
    // Without a description the title serves as the prompt too, so the suggestion never goes out
    // with an empty prompt here. Once the description is set below, it takes that place.
    EXPECT_EQ(referenceSuggestion(card), JSONValue(JSONValue::Object{{QStringLiteral("name"), JSONValue("Bakery")},
                                             {QStringLiteral("prompt"), JSONValue("Bakery")},
                                             {QStringLiteral("asset_type"), JSONValue("place")}}));
    card.description = QStringLiteral("A corner bakery");
    EXPECT_EQ(*referenceSuggestion(card).asObject()->at(QStringLiteral("prompt")).asString(),
        QStringLiteral("A corner bakery"));
}

// The key is derived from the id alone. It must leave out the raw id's NUL and the prompt's
// wording, and still change whenever the name or the prompt does.
TEST(ReferenceDrawRules, ReceiptKeysHoldNoNulNorPromptAndFollowTheProposalOnly)
{
    const QString id = slot("Tram", "An old green tram with lit windows").id();
    const QString key = referenceReceiptKey(id);
    EXPECT_FALSE(key.contains(QChar(u'\0')));
    EXPECT_FALSE(key.contains(QLatin1String("green tram")));
    EXPECT_TRUE(key.startsWith(QLatin1String("ref:")));
    // The batch (a slot's id) and the card (its suggestion's id) find one held draw.
    EXPECT_EQ(key, referenceReceiptKey(referenceSuggestionID(slot("Tram", "An old green tram with lit windows").jsonValue())));
    EXPECT_NE(key, referenceReceiptKey(slot("Tram", "A red tram").id()));
    // One trailing space in the name is enough for another key: names are not trimmed before the
    // key is made.
    EXPECT_NE(key, referenceReceiptKey(slot("Tram ", "An old green tram with lit windows").id()));
}

TEST(ReferenceDrawRules, TheModelAndParametersOfADraw)
{
    // The order matters, since the first engine is the last resort when nothing was chosen.
    const std::vector<SceneImageEngine> engines{{QStringLiteral("flux"), QStringLiteral("Flux")},
        {QStringLiteral("seed"), QStringLiteral("Seed")}};
    // The three sources are tried in turn: the explicit choice, then the project's model, then the
    // first engine. "seed" therefore wins over "proj", and "flux" appears only when both are
    // absent. With no engines either, there is no model to name.
    EXPECT_EQ(chosenImageProvider(QStringLiteral("seed"), QStringLiteral("proj"), engines), QStringLiteral("seed"));
    EXPECT_EQ(chosenImageProvider(std::nullopt, QStringLiteral("proj"), engines), QStringLiteral("proj"));
    EXPECT_EQ(chosenImageProvider(std::nullopt, std::nullopt, engines), QStringLiteral("flux"));
    EXPECT_EQ(chosenImageProvider(std::nullopt, std::nullopt, {}), std::nullopt);

    const JSONValue tram = suggestion("Tram", "An old green tram");
    // An absent model or old picture leaves its key out altogether; the object holds no null
    // entries.
    EXPECT_EQ(JSONValue(referenceDrawParameters(tram, std::nullopt, std::nullopt)),
        JSONValue(JSONValue::Object{{QStringLiteral("suggestion"), tram}}));
    // The old picture's address is sent in its encoded form, so the space in the file name arrives
    // as %20.
    EXPECT_EQ(JSONValue(referenceDrawParameters(tram, QStringLiteral("flux"),
                  QUrl(QStringLiteral("https://media.example.com/old picture.png")))),
        JSONValue(JSONValue::Object{{QStringLiteral("suggestion"), tram},
            {QStringLiteral("image_provider"), JSONValue("flux")},
            {QStringLiteral("replace_url"), JSONValue("https://media.example.com/old%20picture.png")}}));
}

// Two different signs tell that a drawing has arrived. Without an old picture, the wait lasts
// while the board still holds a slot with the same name and prompt. With an old picture, it lasts
// while a card still shows that address.
TEST(ReferenceDrawRules, APictureIsAwaitedUntilTheProposalLeavesOrTheOldPictureGoes)
{
    StoryboardReferenceBoard board;
    board.referenceSlots = {slot("Tram", "An old green tram")};
    StoryboardReferenceCard card;
    card.imageURL = QUrl(QStringLiteral("https://media.example.com/old.png"));
    board.cards = {card};
    EXPECT_TRUE(referenceStillWaiting(board, suggestion("Tram", "An old green tram"), std::nullopt));
    // Same name but another prompt: this is not the proposal on the board, so there is nothing to
    // wait for.
    EXPECT_FALSE(referenceStillWaiting(board, suggestion("Tram", "A red tram"), std::nullopt));
    // No slot proposes the bakery; the card that still shows the old picture is what keeps the
    // wait going.
    EXPECT_TRUE(referenceStillWaiting(board, suggestion("Bakery", "Bakery"), card.imageURL));
    // From here the board looks as it does after both kinds of draw: the slot is gone and the card
    // has a new picture.
    board.referenceSlots.clear();
    board.cards.front().imageURL = QUrl(QStringLiteral("https://media.example.com/new.png"));
    EXPECT_FALSE(referenceStillWaiting(board, suggestion("Tram", "An old green tram"), std::nullopt));
    EXPECT_FALSE(referenceStillWaiting(board, suggestion("Bakery", "Bakery"), QUrl(QStringLiteral("https://media.example.com/old.png"))));
}

TEST(ReferenceDrawRules, EachPriceEitherAddsItsCreditsOrEndsThePass)
{
    const QString unnamed = QStringLiteral("The server did not name a price for every reference. Nothing was started.");
    struct Case {
        Price price;
        ReferencePriceStep expected;
    };
    // Zero is a valid price and adds nothing, so a free draw does not end the pass. An unavailable
    // draw ends it with its own reason. The other kinds, and a negative or infinite amount, end it
    // with the general message, so such numbers never reach the total.
    const Case cases[] = {
        {Price::exactly(4), {4.0, {}}},
        {Price::estimated(12.5), {12.5, {}}},
        {Price::exactly(0), {0.0, {}}},
        {Price::unavailableBecause(QStringLiteral("Out of credits.")), {std::nullopt, QStringLiteral("Out of credits.")}},
        {Price::of(Price::Kind::notNamed), {std::nullopt, unnamed}},
        {Price::of(Price::Kind::unknown), {std::nullopt, unnamed}},
        {Price::of(Price::Kind::unpriced), {std::nullopt, unnamed}},
        {Price::exactly(-3), {std::nullopt, unnamed}},
        {Price::exactly(std::numeric_limits<double>::infinity()), {std::nullopt, unnamed}},
    };
    for (const Case &c : cases) {
        // Several rows share the exact kind, so on a failure the trace narrows the case down and
        // the compared values tell which one it was.
        SCOPED_TRACE(int(c.price.kind));
        EXPECT_EQ(referencePriceStep(c.price), c.expected);
    }
    // The total is what the items send as expected_cost: 12.5 goes as 12.5.
    EXPECT_EQ(referenceBatchTotal({4, 12.5, 0}), 16.5);
    // An empty batch adds up to zero.
    EXPECT_EQ(referenceBatchTotal({}), 0);
    // The noun follows the count: 3 gives "references", 1 gives "reference".
    EXPECT_EQ(referenceBatchSummary(3, 12, QStringLiteral("en")), QStringLiteral("3 references · 12 cr"));
    EXPECT_EQ(referenceBatchSummary(1, 4, QStringLiteral("en")), QStringLiteral("1 reference · 4 cr"));
}

// The question and its confirm button are built from one count and one total, so the user agrees
// to the same numbers in both places.
TEST(ReferenceDrawRules, TheBatchQuestionNamesTheCountAndTheTotalTheItemsSend)
{
    const ReferenceBatchQuestion three = referenceBatchQuestion(3, 17, QStringLiteral("en"));
    EXPECT_EQ(three.title, QStringLiteral("Draw the chosen references?"));
    EXPECT_TRUE(three.message.startsWith(QLatin1String("3 references, one after another")));
    EXPECT_EQ(three.confirm, QStringLiteral("Draw 3 references · 17 cr"));
    // The total is grouped by the language's rules, so 1200 reads "1,200" in English.
    EXPECT_EQ(referenceBatchQuestion(1, 1200, QStringLiteral("en")).confirm, QStringLiteral("Draw 1 reference · 1,200 cr"));
}

// A failure is looked at first, then whether the batch is busy, and last the count. The first flag
// of an expected result is set while work goes on, the second for a failure; none of these results
// sets both.
TEST(ReferenceDrawRules, TheBatchShowsItsFailureItsPricingAndItsProgressAndNothingWhileIdle)
{
    const QString en = QStringLiteral("en");
    const std::optional<QString> none;
    const std::optional<QString> failed = QStringLiteral("The price changed to 14 credits.");
    struct Case {
        bool busy;
        int done;
        qsizetype count;
        std::optional<QString> failure;
        std::optional<ReferenceBatchProgress> expected;
    };
    // A busy batch with a count of zero is still being priced. The number done is held to the
    // count, so 5 of 3 reads "3 of 3". Finished but idle, 3 of 3 shows nothing.
    const Case cases[] = {
        {false, 0, 0, none, std::nullopt},
        {false, 3, 3, none, std::nullopt},
        {true, 0, 0, none, ReferenceBatchProgress{QStringLiteral("Pricing the references…"), true, false}},
        {true, 1, 3, none, ReferenceBatchProgress{QStringLiteral("Drawing references · 1 of 3"), true, false}},
        {true, 5, 3, none, ReferenceBatchProgress{QStringLiteral("Drawing references · 3 of 3"), true, false}},
        // A failure stays shown, also while the storyboard is read again after the stop.
        {true, 1, 3, failed, ReferenceBatchProgress{*failed, false, true}},
        {false, 0, 0, failed, ReferenceBatchProgress{*failed, false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.busy << " " << c.done << "/" << c.count);
        EXPECT_EQ(referenceBatchProgress(c.busy, c.done, c.count, c.failure, en), c.expected);
    }
}

// Every priced proposal must still be on the board with the same name and prompt. The board may
// hold more than the batch, so one sign out of two slots passes.
TEST(ReferenceDrawRules, ABatchIsStillProposedOnlyWhileTheBoardHoldsEveryPricedProposal)
{
    const std::vector<StoryboardReferenceSlot> board{slot("Tram", "An old green tram"), slot("Sign", "A wet sign")};
    EXPECT_TRUE(referenceBatchStillProposed({slot("Sign", "A wet sign")}, board));
    EXPECT_TRUE(referenceBatchStillProposed(board, board));
    // Drawn meanwhile, or proposed anew with another prompt: the choice is gone.
    EXPECT_FALSE(referenceBatchStillProposed({slot("Tram", "An old green tram")}, {slot("Sign", "A wet sign")}));
    EXPECT_FALSE(referenceBatchStillProposed({slot("Tram", "A new red tram")}, board));
    // An emptied board no longer holds any of the priced proposals.
    EXPECT_FALSE(referenceBatchStillProposed(board, {}));
}

// The result is the number of checks made. The sleeper runs on a test clock, so minutes of waiting
// pass without real time.
TEST(ReferencePictureWait, StopsAtTheCheckThatFindsThePictureOrGivesUpAfterThirtySix)
{
    TestClock clock;
    TestSleeper sleeper(clock);
    int reloads = 0;
    // Kept in a named variable because its coroutine reads the capture through the lambda object,
    // which must still exist while the body runs.
    const auto reload = [&reloads]() -> QCoro::Task<> {
        ++reloads;
        co_return;
    };
    // The picture is on the board after the third reload.
    EXPECT_EQ(run(awaitReferencePicture(sleeper, reload, [&reloads] { return reloads < 3; }, {})), 3);
    EXPECT_EQ(reloads, 3);
    // Each check is preceded by a five-second sleep: 3 times 5 gives 15. Checking at once and
    // sleeping afterwards would give 10.
    EXPECT_EQ(clock.elapsed(), std::chrono::seconds(15));

    reloads = 0;
    // The picture never comes, and the wait ends by returning 36, not by throwing. Only a
    // cancellation is reported as an exception, as the last part shows.
    EXPECT_EQ(run(awaitReferencePicture(sleeper, reload, [] { return true; }, {})), 36);
    EXPECT_EQ(reloads, 36);
    // The last pause is as long as the first ones: the interval does not grow.
    EXPECT_EQ(sleeper.requested().back(), std::chrono::milliseconds(5000));

    // Cancelled while it sleeps: it stops at once, without another reload.
    TestSleeper manual(clock, TestSleeper::Mode::Manual);
    CancellationSource source;
    reloads = 0;
    bool cancelled = false;
    // The lambda outlives the call: its coroutine reads the captures after the first suspension.
    const auto wait = [&]() -> QCoro::Task<> {
        try {
            co_await awaitReferencePicture(manual, reload, [] { return true; }, source.token());
        } catch (const CancellationError &) {
            cancelled = true;
        }
    };
    // Runs up to the first sleep and stops there, as the manual sleeper does not wake by itself.
    // The task is kept so the wait can go on below.
    auto waiting = wait();
    // Ends the first sleep, which leads to the one reload expected at the end.
    manual.advance(std::chrono::seconds(5));
    // Lets the wait go through that reload and into its second sleep, so the cancellation reaches
    // it asleep.
    QCoreApplication::processEvents();
    source.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_EQ(reloads, 1);
}
