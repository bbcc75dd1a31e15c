/*
 * Checks the decisions around a priced batch on hand-built values, with no service behind them. A
 * price snapshot and the open film's inputs lead to an estimate; the estimate leads to the
 * confirmation text, to the credits to buy and, once confirmed, to the batch that starts. The
 * helpers build a snapshot and inputs that match each other, so a case can spoil one condition and
 * watch the answer change. Portrait pricing is asynchronous: it runs to its end inside waitFor
 * against a scripted quote function that records what it was asked.
 */
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QStringList>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tessary;

namespace {

// The message and label functions take a translating function. Returning the text unchanged lets
// the expectations be written as the English source strings.
QString english(const QString &text)
{
    return text;
}

// Takes the name from the shared constant rather than a literal, so the helper remains the project
// engine if that name changes.
GenerationSourceOption projectEngine()
{
    GenerationSourceOption source;
    source.toolName = QString::fromLatin1(kProjectEngineToolName);
    return source;
}

// Differs from projectEngine() only in its tool name, so a case that swaps the two tests that name
// and nothing else.
GenerationSourceOption providerTool()
{
    GenerationSourceOption source;
    source.toolName = QStringLiteral("draw_picture");
    return source;
}

// Costs map a scene id to its credits, while the batch lists the scenes still to be made. They are
// separate so that a test can leave a scene of the batch without a price. The kind defaults to
// video, so a frames test has to pass image.
StoryboardPricingSnapshot pricing(std::map<QString, double> costs, QStringList batch, std::optional<double> balance,
    StoryboardMediaType kind = StoryboardMediaType::video)
{
    StoryboardPricingSnapshot snapshot;
    snapshot.scope = QStringLiteral("acct");
    snapshot.projectID = QStringLiteral("film");
    snapshot.kind = kind;
    snapshot.costs = std::move(costs);
    snapshot.batchSceneIDs = std::move(batch);
    snapshot.balance = balance;
    return snapshot;
}

// The film and account strings repeat those in pricing() and must stay equal to them. If they
// drifted apart, cases that expect an unknown estimate could pass for the wrong reason.
ProductionInputs film()
{
    ProductionInputs inputs;
    inputs.projectID = QStringLiteral("film");
    inputs.accountScope = QStringLiteral("acct");
    return inputs;
}

} // namespace

TEST(ProductionBatches, TheEstimateBelongsToThisFilmAccountKindAndTheProjectEngine)
{
    const auto priced = pricing({{"a", 40}, {"b", 44}}, {"a", "b"}, 200);
    // Both scenes of the batch are priced, so the estimate is their sum: 40 + 44 = 84.
    EXPECT_EQ(batchEstimateCredits(priced, film(), QStringLiteral("videos"), projectEngine()), 84);
    ProductionInputs other = film();
    other.accountScope = QStringLiteral("someone else");
    struct Case {
        const char *name;
        std::optional<StoryboardPricingSnapshot> pricing;
        ProductionInputs inputs;
        const char *stage;
        std::optional<GenerationSourceOption> source;
    };
    // Each row breaks one condition behind the 84 above, and one is enough to make the estimate
    // unknown. In the unpriced row scene b has no cost, and the answer must be nothing rather than
    // a partial 40.
    const Case unknown[] = {
        {"no snapshot", std::nullopt, film(), "videos", projectEngine()},
        {"another account", priced, other, "videos", projectEngine()},
        {"priced for clips, on frames", priced, film(), "frames", projectEngine()},
        {"a provider's tool", priced, film(), "videos", providerTool()},
        {"no source", priced, film(), "videos", std::nullopt},
        {"one scene unpriced", pricing({{"a", 40}}, {"a", "b"}, 200), film(), "videos", projectEngine()},
        {"a price that is no number", pricing({{"a", std::nan("")}}, {"a"}, 200), film(), "videos", projectEngine()},
    };
    // The comparison is with an empty optional, so a 0 would fail here: an unknown price must stay
    // distinct from a batch that costs nothing.
    for (const Case &c : unknown)
        EXPECT_EQ(batchEstimateCredits(c.pricing, c.inputs, QString::fromLatin1(c.stage), c.source), std::nullopt)
            << c.name;
    // No scenes left to draw: a known 0.
    EXPECT_EQ(batchEstimateCredits(pricing({}, {}, 10, StoryboardMediaType::image), film(), QStringLiteral("frames"),
                  projectEngine()),
        0);
}

TEST(ProductionBatches, TheConfirmationSaysTheEstimateAndBuysOnlyForALargerTotal)
{
    EstimateInputs none;
    EXPECT_EQ(estimateMessage(none, english), QStringLiteral("Estimate unavailable. Refresh prices."));
    // A snapshot alone does not make a price: the estimate is still unset and scene b has no cost,
    // so the text stays the same as with no snapshot.
    none.pricing = pricing({{"a", 40}}, {"a", "b"}, 200);
    EXPECT_EQ(estimateMessage(none, english), QStringLiteral("Estimate unavailable. Refresh prices."));

    EstimateInputs priced;
    // The share in the text below is 60 of 480 credits, which is 12.5%. The scene count comes from
    // the two ids of the batch.
    priced.pricing = pricing({{"a", 40}, {"b", 20}}, {"a", "b"}, 480);
    priced.estimate = 60;
    priced.language = QStringLiteral("en");
    EXPECT_EQ(estimateMessage(priced, english),
        QStringLiteral("2 scenes · project engine\n60 credits · 12.5% of balance.\nBefore each scene, the server will "
                       "check its price again and ask you to confirm."));
    priced.engineLabel = QStringLiteral("Cinema 2");
    // A share of a zero balance would be a division by zero, so the text has to say that it is
    // unavailable.
    priced.pricing->balance = 0;
    // At 2 credits per second, 60 credits give the 30 s in the last line. The first message has no
    // such line because no rate was set.
    priced.filmCreditsPerSecond = 2;
    EXPECT_EQ(estimateMessage(priced, english),
        QStringLiteral("2 scenes · Cinema 2\n60 credits · balance share unavailable.\nBefore each scene, the server "
                       "will check its price again and ask you to confirm.\n≈ 30 s of video"));

    // The purchase follows the account's balance, not the snapshot's.
    const auto total120 = pricing({{"a", 120}}, {"a"}, 1000);
    // The need is the whole total of 120, not the 20 credits that are short. The snapshot's own
    // balance of 1000 would cover it, so this also shows which balance counts.
    EXPECT_EQ(estimatePurchaseNeed(total120, 100.0), 120);
    EXPECT_EQ(estimatePurchaseNeed(total120, 120.0), std::nullopt);
    EXPECT_EQ(estimatePurchaseNeed(total120, std::nullopt), std::nullopt);
    // Scene a is in the batch but has no cost, so the total is unknown, and even a balance of 0 is
    // then no reason to buy.
    EXPECT_EQ(estimatePurchaseNeed(pricing({}, {"a"}, 0), 0.0), std::nullopt);
    EXPECT_EQ(estimatePurchaseNeed(std::nullopt, 0.0), std::nullopt);
}

// One rule for every priced batch (frames and clips, portraits, references): a purchase only for a known balance
// below a known total.
TEST(ProductionBatches, ABatchBuysCreditsOnlyWhenItsTotalIsAboveAKnownBalance)
{
    // The comparison is strict: 12 against 12 and 0 against 0 buy nothing, while half a credit
    // against 0 is a need of 0.5.
    struct Case {
        std::optional<double> total;
        std::optional<double> balance;
        std::optional<double> need;
    } cases[] = {
        {12, 10, 12},
        {12, 12, std::nullopt},
        {12, std::nullopt, std::nullopt},
        {std::nullopt, 10, std::nullopt},
        {0, 0, std::nullopt},
        {0.5, 0, 0.5},
    };
    // The -1 only marks a missing value in the failure text; no row uses a negative number.
    for (const Case &each : cases)
        EXPECT_EQ(creditsToBuy(each.total, each.balance), each.need)
            << each.total.value_or(-1) << " / " << each.balance.value_or(-1);
}

// Continue acts on the estimate the question showed: it starts that batch only while the estimate now is the same
// one, asks again otherwise, resumes a saved batch as before, and does nothing once another film is open.
TEST(ProductionBatches, ContinueStartsOnlyTheEstimateTheQuestionShowed)
{
    using Next = EstimateContinuation;
    // The estimate the question showed, for two scenes and 12 credits. The variants below each
    // depart from this copy.
    const ShownEstimate twelve{QStringLiteral("sb"), QStringLiteral("frames"), {QStringLiteral("a"), QStringLiteral("b")}, 12};
    ShownEstimate eighteen = twelve;
    eighteen.total = 18;
    ShownEstimate unpriced = twelve;
    unpriced.total.reset();
    unpriced.batchSceneIDs.clear();
    // Keeps the total of 12 while dropping scene b, so a check of the total alone would wrongly
    // start the batch.
    ShownEstimate fewerScenes = twelve;
    fewerScenes.batchSceneIDs = {QStringLiteral("a")};
    ShownEstimate videos = twelve;
    videos.stage = QStringLiteral("videos");
    const std::optional<QString> open(QStringLiteral("sb"));
    // The last rows fix the order of the checks. A saved batch resumes although its total is now
    // 18 instead of 12, so the queue outranks the comparison. With no film open nothing happens
    // even with a batch queued, so the open film outranks the queue.
    struct Case {
        const char *name;
        ShownEstimate now;
        std::optional<QString> openFilm;
        bool queued;
        Next next;
    } cases[] = {
        {"unchanged", twelve, open, false, Next::start},
        {"another total", eighteen, open, false, Next::askAgain},
        {"the price went", unpriced, open, false, Next::askAgain},
        {"another batch of scenes, same total", fewerScenes, open, false, Next::askAgain},
        {"another step", videos, open, false, Next::askAgain},
        {"a saved batch waits", eighteen, open, true, Next::resume},
        {"another film is open", twelve, QString(QStringLiteral("other")), false, Next::nothing},
        {"no film is open", twelve, std::nullopt, true, Next::nothing},
    };
    for (const Case &each : cases)
        EXPECT_EQ(estimateContinuation(twelve, each.now, each.openFilm, each.queued), each.next) << each.name;
}

TEST(ProductionBatches, AStartApprovesExactlyTheConfirmedEstimate)
{
    using Kind = BatchStart::Kind;
    const GenerationSourceOption engine = projectEngine();
    struct Case {
        const char *name;
        bool queued;
        const char *stage;
        std::optional<GenerationSourceOption> image;
        std::optional<GenerationSourceOption> step;
        std::optional<double> estimate;
        BatchStart start;
    };
    // Frames and videos need the step's source, portraits the picture source; having only the
    // other one gives the empty start. The estimate of 50 is carried as an approval only by a
    // scene batch: resume, portraits and the export notice drop it.
    const Case cases[] = {
        {"a saved batch resumes on any stage", true, "export", engine, engine, 50, {Kind::resume, {}, {}, {}}},
        {"frames with an estimate", false, "frames", engine, engine, 50,
            {Kind::scenes, engine, StoryboardMediaType::image, 50.0}},
        {"videos without one: no approval at all", false, "videos", engine, engine, std::nullopt,
            {Kind::scenes, engine, StoryboardMediaType::video, std::nullopt}},
        {"frames without a source", false, "frames", engine, std::nullopt, 50, {}},
        {"portraits approve nothing here", false, "characters", engine, std::nullopt, 50,
            {Kind::portraits, engine, StoryboardMediaType::image, std::nullopt}},
        {"characters without a picture source", false, "characters", std::nullopt, engine, 50, {}},
        {"export posts its notice", false, "export", engine, engine, 50, {Kind::exportNotice, {}, {}, {}}},
        {"voice does nothing", false, "voice", engine, engine, 50, {}},
    };
    // Whole starts are compared, so an approved amount left on a start that should have none fails
    // its row.
    for (const Case &c : cases)
        EXPECT_EQ(batchStart(c.queued, QString::fromLatin1(c.stage), c.image, c.step, c.estimate), c.start) << c.name;
}

TEST(ProductionBatches, TheBatchControlsShowTheirPriceAndWhenTheyCanRun)
{
    // A fixed locale keeps the decimal point in "12.5 cr." the same whatever the machine's
    // settings are.
    const QLocale locale(QLocale::English);
    BatchPricingState loading;
    loading.loading = true;
    BatchPricingState failed;
    failed.error = QStringLiteral("No prices");
    BatchPricingState priced;
    priced.pricing = pricing({{"a", 40}, {"b", 44}}, {"a", "b"}, 200, StoryboardMediaType::image);
    EXPECT_EQ(batchPriceLabel(std::nullopt, loading, locale), QStringLiteral(" · calculating…"));
    // A state with no prices, no error and no loading flag reads as calculating, so the label does
    // not report a failure before the first request.
    EXPECT_EQ(batchPriceLabel(std::nullopt, BatchPricingState{}, locale), QStringLiteral(" · calculating…"));
    EXPECT_EQ(batchPriceLabel(std::nullopt, failed, locale), QStringLiteral(" · price unavailable"));
    // Prices have arrived here but gave no estimate, which reads the same as a failed request.
    EXPECT_EQ(batchPriceLabel(std::nullopt, priced, locale), QStringLiteral(" · price unavailable"));
    EXPECT_EQ(batchPriceLabel(84, priced, locale), QStringLiteral(" · 84 cr."));
    EXPECT_EQ(batchPriceLabel(12.5, priced, locale), QStringLiteral(" · 12.5 cr."));

    const GenerationSourceOption engine = projectEngine();
    const auto draw = frameBatchAction(84, priced, engine, english, locale);
    EXPECT_EQ(draw.id, QStringLiteral("draw"));
    EXPECT_EQ(draw.label, QStringLiteral("Draw 2 missing frames"));
    BatchPricingState single;
    single.pricing = pricing({{"a", 40}}, {"a"}, 200, StoryboardMediaType::image);
    EXPECT_EQ(frameBatchAction(40, single, engine, english, locale).label, QStringLiteral("Draw 1 missing frame"));
    EXPECT_EQ(draw.price, QStringLiteral(" · 84 cr."));
    EXPECT_FALSE(draw.disabled);
    // Without an estimate the count leaves the label too, although the snapshot still lists two
    // scenes, and the button is disabled.
    EXPECT_EQ(frameBatchAction(std::nullopt, priced, engine, english, locale).label, QStringLiteral("Draw missing frames"));
    EXPECT_TRUE(frameBatchAction(std::nullopt, priced, engine, english, locale).disabled);
    // Nothing left to draw: said and disabled; a queued batch continues without a price even then.
    BatchPricingState drawn;
    drawn.pricing = pricing({}, {}, 200, StoryboardMediaType::image);
    const auto done = frameBatchAction(0, drawn, engine, english, locale);
    EXPECT_EQ(done.label, QStringLiteral("Every frame is drawn"));
    EXPECT_TRUE(done.disabled);
    EXPECT_EQ(done.price, std::nullopt) << "a price of 0 is no price to show";
    // The same empty snapshot and estimate of 0 as above; only this flag turns a disabled button
    // into one that can be pressed.
    drawn.batchQueued = true;
    const auto resume = frameBatchAction(0, drawn, engine, english, locale);
    EXPECT_EQ(resume.label, QStringLiteral("Continue batch"));
    EXPECT_EQ(resume.price, std::nullopt);
    EXPECT_FALSE(resume.disabled);
    // Its next item a start whose answer was lost: Check again, the paid road's lost text beside it, pressable
    // whatever the pricing says, only not while a generation is busy.
    BatchPricingState kept = loading;
    // Built on the loading state and called with neither an estimate nor a source, each of which
    // would otherwise keep the button disabled.
    kept.batchQueued = true;
    kept.nextItemKept = true;
    const auto checkAgain = frameBatchAction(std::nullopt, kept, std::nullopt, english, locale);
    EXPECT_EQ(checkAgain.label, QStringLiteral("Check again"));
    EXPECT_EQ(checkAgain.hint, paidCallLostText());
    EXPECT_EQ(checkAgain.price, std::nullopt);
    EXPECT_FALSE(checkAgain.disabled);
    EXPECT_EQ(videoBatchAction(84, kept, engine, english, locale).label, QStringLiteral("Check again"));
    kept.generationBusy = true;
    EXPECT_TRUE(frameBatchAction(std::nullopt, kept, engine, english, locale).disabled);
    kept.batchQueued = false;
    EXPECT_EQ(frameBatchAction(84, priced, engine, english, locale).label, QStringLiteral("Draw 2 missing frames"))
        << "nothing queued: nothing to check";
    // The Video step's action: an empty batch does not disable it; a pass running or a busy generation does.
    drawn.batchQueued = false;
    const auto scenes = videoBatchAction(0, drawn, engine, english, locale);
    EXPECT_EQ(scenes.label, QStringLiteral("Scene by scene"));
    EXPECT_FALSE(scenes.disabled);
    EXPECT_EQ(scenes.price, std::nullopt) << "every scene under way: no \"0 cr.\"";
    // An estimate is passed, yet the loading state alone disables the action.
    EXPECT_TRUE(videoBatchAction(84, loading, engine, english, locale).disabled);
    BatchPricingState busy = priced;
    busy.generationBusy = true;
    const auto busyAction = videoBatchAction(84, busy, engine, english, locale);
    EXPECT_TRUE(busyAction.disabled);
    EXPECT_TRUE(busyAction.busy);
    // A known price is not enough either: with no source chosen there is nothing to run the batch
    // with.
    EXPECT_TRUE(videoBatchAction(84, priced, std::nullopt, english, locale).disabled);
}

TEST(ProductionBatches, PortraitsArePricedOneByOneAndTheFirstFailureStopsThem)
{
    const auto named = [](const char *name, const char *appearance, const char *description) {
        StoryboardCharacter character;
        character.id = character.name = QString::fromUtf8(name);
        character.appearance = QString::fromUtf8(appearance);
        character.description = QString::fromUtf8(description);
        return character;
    };
    StoryboardCharacter drawn = named("Theo", "", "");
    drawn.portraitURL = QUrl(QStringLiteral("https://cdn.example.com/theo.png"));
    // This character has a turnaround picture but no portrait, so it still counts as missing one;
    // only Theo is left out of the cast of four.
    StoryboardCharacter turnaround = named("Pepper", "  a small dog \n", "");
    turnaround.turnaroundURL = QUrl(QStringLiteral("https://cdn.example.com/pepper.png"));
    const std::vector<StoryboardCharacter> cast{named("Mara", "", " a tram driver "), drawn, turnaround,
        named("Ada", " ", "\t")};
    const std::vector<StoryboardCharacter> missing = portraitCandidates(cast);
    // An assertion that ends the test, because the lines below index the first three entries.
    ASSERT_EQ(missing.size(), 3u);
    // The prompt is trimmed, and blank text counts as absent. Mara has no appearance, so her
    // description serves; Ada's appearance and description are only a space and a tab, so her name
    // does.
    EXPECT_EQ(portraitPromptFor(missing[0]), QStringLiteral("a tram driver"));
    EXPECT_EQ(portraitPromptFor(missing[1]), QStringLiteral("a small dog"));
    EXPECT_EQ(portraitPromptFor(missing[2]), QStringLiteral("Ada"));

    QStringList asked;
    int running = 0;
    int mostAtOnce = 0;
    const auto quoting = [&](std::vector<double> prices, int failing) -> PortraitQuote {
        // The returned lambda is a coroutine, so its captures live in the lambda object and not in
        // the coroutine's frame. The object must outlive the task, which holds here because each
        // call is waited for within the same full expression.
        return [&, prices, failing](GenerationSourceOption, QString prompt, QString ratio) -> QCoro::Task<double> {
            EXPECT_EQ(ratio, QStringLiteral("4:5"));
            mostAtOnce = std::max(mostAtOnce, ++running);
            asked.append(prompt);
            // The index is the number of requests recorded before this one, so the list must be
            // cleared before each run. Otherwise a second run would start at index 3, past the end
            // of its three prices.
            const int index = int(asked.size()) - 1;
            --running;
            if (index == failing)
                throw std::runtime_error("Add a portrait description, then check the price again.");
            co_return prices[std::size_t(index)];
        };
    };
    // A failing index of -1 matches no request, so all three are answered: 10 + 12.5 + 8 = 30.5.
    const auto total = QCoro::waitFor(pricePortraits(missing, projectEngine(), quoting({10, 12.5, 8}, -1)));
    EXPECT_EQ(total, (PortraitsTotal{3, 30.5}));
    EXPECT_EQ(asked, (QStringList{"a tram driver", "a small dog", "Ada"}));
    EXPECT_EQ(mostAtOnce, 1);

    // The second of three fails: nothing more is asked and no total is given.
    asked.clear();
    EXPECT_EQ(QCoro::waitFor(pricePortraits(missing, projectEngine(), quoting({10, 12.5, 8}, 1))), std::nullopt);
    EXPECT_EQ(asked.size(), 2);
    // A price that is no price is a failure too.
    asked.clear();
    EXPECT_EQ(QCoro::waitFor(pricePortraits(missing, projectEngine(),
                  quoting({10, std::numeric_limits<double>::infinity(), 8}, -1))),
        std::nullopt);
    // The infinity is the second answer and the third request is never made, so each price is
    // checked as it arrives and not only in the final sum.
    EXPECT_EQ(asked.size(), 2);
}

TEST(ProductionBatches, TheShootingTimeIsAWholeMinuteAboveZeroForTheOpenFilmOnly)
{
    const auto reply = [](JSONValue eta) { return JSONValue::Object{{QStringLiteral("eta_minutes"), std::move(eta)}}; };
    const std::optional<QString> open(QStringLiteral("film"));
    struct Case {
        JSONValue::Object reply;
        std::optional<qint64> minutes;
    };
    // Numbers and numeric strings are both read: 2.5 becomes 3 and "7" becomes 7. Zero, negative,
    // non-numeric and missing values give no time at all. In the last two rows the pending count
    // decides: 0 scenes drop the 18 minutes, while "2" keeps them.
    const Case cases[] = {
        {reply(JSONValue(2.5)), 3},
        {reply(JSONValue(QStringLiteral("7"))), 7},
        {reply(JSONValue(0.0)), std::nullopt},
        {reply(JSONValue(-4.0)), std::nullopt},
        {reply(JSONValue(QStringLiteral("soon"))), std::nullopt},
        {reply(JSONValue(std::nan(""))), std::nullopt},
        {JSONValue::Object{}, std::nullopt},
        // A run that shot everything still carrying its old estimate takes no time.
        {JSONValue::Object{{QStringLiteral("eta_minutes"), JSONValue(18.0)}, {QStringLiteral("pending_scenes"), JSONValue(0.0)}},
            std::nullopt},
        {JSONValue::Object{{QStringLiteral("eta_minutes"), JSONValue(18.0)}, {QStringLiteral("pending_scenes"), JSONValue(QStringLiteral("2"))}},
            18},
    };
    // The asked film is the open one in every row, so only the reply decides the result.
    for (const Case &c : cases)
        EXPECT_EQ(shootETA(c.reply, QStringLiteral("film"), open), c.minutes);
    // Another storyboard opened meanwhile: the answer is dropped.
    EXPECT_EQ(shootETA(reply(JSONValue(5.0)), QStringLiteral("film"), QStringLiteral("other")), std::nullopt);
}
