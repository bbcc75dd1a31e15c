// What the credit views show and decide, without a screen: the quote confirmation's summary, cost, status, balance
// and primary button; the scene-shot and spend-kind choices; the spend rule titles and the settings field; the paid
// production button's label, dialog actions and message, and the thread id it reads.
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/SpendRuleViews.h"
#include "Tessary/mcp/MCPClientError.h"
#include "Tessary/model/ModelRules.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tessary;

namespace {

const QString kEn = QStringLiteral("en");

// The default message is one short line, so the summary in the content equals it and the tests can
// compare the two directly.
GenerationQuote pricedQuote(std::optional<double> cost, QString message = QStringLiteral("Render 5 s"))
{
    GenerationQuote quote;
    quote.tool.name = QStringLiteral("generate_video");
    quote.expectedCost = cost;
    quote.message = std::move(message);
    return quote;
}

// Balance, pricing page, film rate and scene-shot flag keep their defaults here. Each test sets
// just those it is about.
QuoteConfirmationInputs quoteInputs(GenerationQuote quote)
{
    QuoteConfirmationInputs inputs;
    inputs.quote = std::move(quote);
    inputs.providerName = QStringLiteral("Vemaris");
    inputs.language = kEn;
    return inputs;
}

// The destination may be left empty; the scene-shot rule below treats that as the scene itself.
StoryboardAttachmentTarget sceneTarget(std::optional<StoryboardAttachmentDestination> destination,
    StoryboardMediaType type = StoryboardMediaType::video)
{
    StoryboardAttachmentTarget target;
    target.destination = destination;
    target.mediaType = type;
    return target;
}

} // namespace

TEST(QuoteConfirmationRules, SummaryIsTheFirstLineUnderOneHundredEightyCharacters)
{
    const QString fallback = QStringLiteral("Vemaris returned a generation quote for this request.");
    struct Case {
        QString message;
        QString summary;
    };
    // Leading blank lines are skipped and the first line with text is taken. A line of 179
    // characters is kept whole, while one of 180 is replaced by the fallback sentence: it is not
    // cut, and the next line is not tried.
    const Case cases[] = {
        {QStringLiteral("Short line\n\nMore text"), QStringLiteral("Short line")},
        {QStringLiteral("\n\nAfter blanks\nrest"), QStringLiteral("After blanks")},
        {QString(179, QLatin1Char('a')), QString(179, QLatin1Char('a'))},
        {QString(180, QLatin1Char('a')) + QStringLiteral("\nsecond"), fallback},
        {QString(), fallback},
        {QStringLiteral("\n\n"), fallback},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.left(20).toStdString());
        EXPECT_EQ(quoteSummary(c.message, QStringLiteral("Vemaris"), kEn), c.summary);
    }
    // An empty provider name is replaced by "The provider", so the sentence still has a subject.
    EXPECT_EQ(quoteSummary(QString(), QString(), kEn), QStringLiteral("The provider returned a generation quote for this request."));
}

// Compares the whole content at once, so a change in one field shows up in every row it touches.
// Each row combines a price, the published and the quoted balance, the server's share and whether
// there is a pricing page.
TEST(QuoteConfirmationRules, CostStatusBalanceAndPrimaryButton)
{
    struct Case {
        const char *name;
        std::optional<double> cost;
        std::optional<double> published;
        std::optional<double> quoteBalance;
        std::optional<double> share;
        bool pricingPage;
        QuoteConfirmationContent expected;
        // The quote is of the signed-in account's service.
        bool ofAccount = true;
    };
    const QString confirm = QStringLiteral("Confirm and create");
    const QString buy = QStringLiteral("Not enough credits · Buy and shoot");
    const QString provider = QStringLiteral("Provider quote");
    const QString summary = QStringLiteral("Render 5 s");
    // The figures come from the price and the chosen balance: 36 of 120 is 30% although the server
    // said 12.5, 120 against 100 is 20 short, and 120 of 1,500 is 8%. A price equal to the balance
    // is not short. The button turns into buying only when the balance falls short, a pricing page
    // exists and the quote belongs to the account.
    const Case cases[] = {
        {"equal to the balance is not short", 100.0, 100.0, std::nullopt, 100.0, true,
            {true, summary, true, provider, QStringLiteral("100 cr"), QStringLiteral("100% of your balance"), false,
                QStringLiteral("Balance: 100 credits"), confirm, false}},
        {"the share worked out from the price and the balance, not the server's figure", 36.0, 120.0, std::nullopt, 12.5,
            true, {true, summary, true, provider, QStringLiteral("36 cr"), QStringLiteral("30% of your balance"), false,
                      QStringLiteral("Balance: 120 credits"), confirm, false}},
        {"short on the quote's balance with a pricing page", 120.0, std::nullopt, 100.0, 50.0, true,
            {true, summary, true, provider, QStringLiteral("120 cr"), QStringLiteral("Your balance is 20 cr short."), true,
                QStringLiteral("Balance: 100 credits"), buy, true}},
        {"short without a pricing page keeps the text only", 120.0, std::nullopt, 100.0, std::nullopt, false,
            {true, summary, true, provider, QStringLiteral("120 cr"), QStringLiteral("Your balance is 20 cr short."), true,
                QStringLiteral("Balance: 100 credits"), confirm, false}},
        {"the published balance wins over the quote's", 120.0, 1500.0, 100.0, std::nullopt, true,
            {true, summary, true, provider, QStringLiteral("120 cr"), QStringLiteral("8% of your balance"), false,
                QStringLiteral("Balance: 1,500 credits"), confirm, false}},
        {"no balance: no shortfall, no share, no balance line, no buying", 120.0, std::nullopt, std::nullopt, 8.0, true,
            {true, summary, true, provider, QStringLiteral("120 cr"), {}, false, {}, confirm, false}},
        {"no price is never zero", std::nullopt, 10.0, std::nullopt, 8.0, true,
            {true, summary, true, provider, QStringLiteral("Price not given"), {}, false, {}, confirm, false}},
        // Another service's price is judged by what that service names: never a share of the account's balance, and
        // the account's credits are not offered to buy for it.
        {"another service naming no balance: none of the account's", 3.0, 120.0, std::nullopt, std::nullopt, true,
            {true, summary, true, provider, QStringLiteral("3 cr"), {}, false, {}, confirm, false}, false},
        {"another service's own balance", 3.0, 120.0, 1000.0, std::nullopt, true,
            {true, summary, true, provider, QStringLiteral("3 cr"), QStringLiteral("0.3% of your balance"), false,
                QStringLiteral("Balance: 1,000 credits"), confirm, false}, false},
        {"short on another service's balance buys nothing here", 120.0, 1500.0, 100.0, std::nullopt, true,
            {true, summary, true, provider, QStringLiteral("120 cr"), QStringLiteral("Your balance is 20 cr short."), true,
                QStringLiteral("Balance: 100 credits"), confirm, false}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GenerationQuote quote = pricedQuote(c.cost);
        quote.balanceCredits = c.quoteBalance;
        quote.shareOfBalance = c.share;
        QuoteConfirmationInputs inputs = quoteInputs(quote);
        // For the account's own service this balance takes precedence over the one in the quote.
        // When ofAccount is false it is ignored, and only the quote's balance can give a status or
        // a balance line.
        inputs.storyChatBalance = c.published;
        inputs.hasPricingPage = c.pricingPage;
        inputs.ofAccount = c.ofAccount;
        EXPECT_EQ(quoteConfirmationContent(inputs), c.expected);
    }

    // Without a waiting quote only the button is left, and it confirms.
    QuoteConfirmationInputs none;
    // The balance and pricing page are set on purpose: with no quote there is no price to fall
    // short of, so neither may turn the button into a purchase.
    none.language = kEn;
    none.storyChatBalance = 5;
    none.hasPricingPage = true;
    const QuoteConfirmationContent empty = quoteConfirmationContent(none);
    EXPECT_FALSE(empty.showsQuote);
    EXPECT_FALSE(empty.showsCost);
    EXPECT_EQ(empty.primaryTitle, confirm);
}

// Display rounding must not make a price look cheaper than what the confirmed call sends, nor a
// balance look larger than it is. Figures with at most two decimals are shown exactly.
TEST(QuoteConfirmationRules, ThePriceShownIsNeverBelowThePriceSent)
{
    struct Case {
        double cost; // what the confirmed call sends as the expected cost
        double balance;
        QString amount;
        QString status;
        QString balanceLine;
    };
    const QString hundred = QStringLiteral("Balance: 100 credits");
    // Within the balance, the price's share of it, worked out from the two.
    const auto share = [](double percent) { return shareOfBalanceText(percent, kEn); };
    // In the row with 100.004 against 99.996, the price goes up to 100.01 and the balance down to
    // 99.99. The shortfall is the difference of those shown figures, 0.02, so the three numbers
    // agree on screen although the true gap is 0.008. The share is still taken from the unrounded
    // price, as in the 12.413 row.
    const Case cases[] = {
        {0.4, 100, QStringLiteral("0.4 cr"), share(0.4), hundred},
        {12.5, 100, QStringLiteral("12.5 cr"), share(12.5), hundred},
        {13.5, 100, QStringLiteral("13.5 cr"), share(13.5), hundred},
        {99.5, 100, QStringLiteral("99.5 cr"), share(99.5), hundred},
        {100.4, 100, QStringLiteral("100.4 cr"), QStringLiteral("Your balance is 0.4 cr short."), hundred},
        // The service's hundredths as they are.
        {12.41, 100, QStringLiteral("12.41 cr"), share(12.41), hundred},
        {100.04, 99.96, QStringLiteral("100.04 cr"), QStringLiteral("Your balance is 0.08 cr short."),
            QStringLiteral("Balance: 99.96 credits")},
        // A part of a hundredth rounds the price up and the balance down: the shortfall is never smaller than it is.
        {12.413, 100, QStringLiteral("12.42 cr"), share(12.413), hundred},
        {100.004, 99.996, QStringLiteral("100.01 cr"), QStringLiteral("Your balance is 0.02 cr short."),
            QStringLiteral("Balance: 99.99 credits")},
        {12.3, 12.3, QStringLiteral("12.3 cr"), share(100), QStringLiteral("Balance: 12.3 credits")},
        {1234.5, 100, QStringLiteral("1,234.5 cr"), QStringLiteral("Your balance is 1,134.5 cr short."), hundred},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cost);
        QuoteConfirmationInputs inputs = quoteInputs(pricedQuote(c.cost));
        inputs.storyChatBalance = c.balance;
        const QuoteConfirmationContent content = quoteConfirmationContent(inputs);
        EXPECT_EQ(content.costAmount, c.amount);
        EXPECT_EQ(content.statusText, c.status);
        EXPECT_EQ(content.balanceText, c.balanceLine);
        // Checks the rule itself beside the expected texts, so a new row that rounds downward
        // fails even if its text was written to match.
        EXPECT_GE(shownCredits(c.cost, CreditFigure::price), c.cost);
    }
    // Credits follow the language passed in: German uses a comma for decimals and a point for
    // thousands, the reverse of the English texts above.
    EXPECT_EQ(formatCredits(1234.5, QStringLiteral("de")), QStringLiteral("1.234,5"));
    EXPECT_EQ(formatCredits(0.4, QStringLiteral("de")), QStringLiteral("0,4"));
    EXPECT_EQ(formatCredits(1234, QStringLiteral("de")), QStringLiteral("1.234"));
}

TEST(QuoteConfirmationRules, BalanceLineAddsTheVideoLengthAtTheFilmRate)
{
    QuoteConfirmationInputs inputs = quoteInputs(pricedQuote(10));
    inputs.storyChatBalance = 50;
    inputs.filmCreditsPerSecond = 2;
    // The length is the balance divided by the rate: 50 credits at 2 per second are 25 seconds. It
    // is worked out from the balance, not from the quoted price of 10.
    EXPECT_EQ(quoteConfirmationContent(inputs).balanceText, QStringLiteral("Balance: 50 credits · ≈ 25 s of video"));
    // The scene-shot flag replaces the label "Provider quote" with one that names the provider and
    // calls the figure an estimate.
    inputs.sceneShot = true;
    EXPECT_EQ(quoteConfirmationContent(inputs).costLabel, QStringLiteral("Vemaris project estimate"));
}

TEST(QuoteConfirmationRules, ShareOfTheBalanceHasAtMostOneFractionDigitInTheSystemLocale)
{
    // The number follows the system locale while the words follow the language passed in. Expected
    // texts are therefore built with QLocale, so that the test passes whatever locale the machine
    // uses.
    const QLocale system = QLocale::system();
    EXPECT_EQ(shareOfBalanceText(12, kEn), system.toString(12.0, 'f', 0) + QStringLiteral("% of your balance"));
    // One decimal is kept when it says something: 12.46 becomes 12.5. A share of 0.04 rounds to
    // nothing and is shown as 0, without a trailing decimal.
    EXPECT_EQ(shareOfBalanceText(12.46, kEn), system.toString(12.5, 'f', 1) + QStringLiteral("% of your balance"));
    EXPECT_EQ(shareOfBalanceText(0.04, kEn), system.toString(0.0, 'f', 0) + QStringLiteral("% of your balance"));
}

TEST(QuoteConfirmationRules, OnlyTheWorkspaceSceneToolOnASceneTargetIsASceneShot)
{
    WorkspaceConfiguration named;
    // The workspace may name its own tool for starting a scene. The configuration without an entry
    // stands for the fallback, where the default name start_scene_generation applies.
    named.tools[QStringLiteral("startSceneGeneration")] = QStringLiteral("shoot_scene");
    const WorkspaceConfiguration unnamed;
    struct Case {
        const char *name;
        std::optional<StoryboardAttachmentTarget> target;
        QString tool;
        std::optional<WorkspaceConfiguration> workspace;
        bool sceneShot;
    };
    using D = StoryboardAttachmentDestination;
    // Both conditions must hold: the tool is the workspace's scene tool, and the target is the
    // scene or has no destination. The last row uses the default tool name yet is false, because
    // that default counts only when there is a workspace.
    const Case cases[] = {
        {"scene target, named tool", sceneTarget(D::scene), QStringLiteral("shoot_scene"), named, true},
        {"no destination means the scene", sceneTarget(std::nullopt), QStringLiteral("shoot_scene"), named, true},
        {"default tool name", sceneTarget(D::scene), QStringLiteral("start_scene_generation"), unnamed, true},
        {"another tool", sceneTarget(D::scene), QStringLiteral("generate_video"), named, false},
        {"portrait", sceneTarget(D::characterPortrait), QStringLiteral("shoot_scene"), named, false},
        {"angle", sceneTarget(D::characterAngle), QStringLiteral("shoot_scene"), named, false},
        {"board reference", sceneTarget(D::boardReference), QStringLiteral("shoot_scene"), named, false},
        {"no target", std::nullopt, QStringLiteral("shoot_scene"), named, false},
        {"no workspace", sceneTarget(D::scene), QStringLiteral("start_scene_generation"), std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GenerationQuote quote = pricedQuote(10);
        quote.storyboardTarget = c.target;
        quote.tool.name = c.tool;
        EXPECT_EQ(quoteIsSceneShot(quote, c.workspace), c.sceneShot);
    }
}

TEST(QuoteConfirmationRules, SpendKindFollowsTheTargetElseTheDraft)
{
    // The kind is looked up in order: the storyboard target, then the draft stored in the quote,
    // then the kind passed in. This quote has neither of the first two yet, so the passed kind
    // decides until they are set.
    GenerationQuote quote = pricedQuote(10);
    // With no quote there is nothing to spend, so the passed kind is not used as an answer.
    EXPECT_EQ(quoteSpendKind(std::nullopt, CreationKind::video), std::nullopt);
    EXPECT_EQ(quoteSpendKind(quote, CreationKind::music), SpendKind::music);
    EXPECT_EQ(quoteSpendKind(quote, CreationKind::speech), SpendKind::speech);
    // A quote made for a picture stays a picture's spending when the draft has since become a video.
    GenerationQuote quoted = quote;
    // Only the quote's own draft is an image here, while the argument says video. Following the
    // argument would apply the spend rule for videos to a picture.
    GenerationDraft pictureDraft;
    pictureDraft.kind = CreationKind::image;
    quoted.draft = pictureDraft;
    EXPECT_EQ(quoteSpendKind(quoted, CreationKind::video), SpendKind::image);
    // A target outranks the kind passed in: an image target is a scene frame even though the
    // argument is video.
    quote.storyboardTarget = sceneTarget(std::nullopt, StoryboardMediaType::image);
    EXPECT_EQ(quoteSpendKind(quote, CreationKind::video), SpendKind::sceneFrame);
    // An audio target counts as scene animation, not as music or speech, because spending on a
    // scene is divided only by whether it makes a frame.
    quote.storyboardTarget = sceneTarget(std::nullopt, StoryboardMediaType::audio);
    EXPECT_EQ(quoteSpendKind(quote, CreationKind::image), SpendKind::sceneAnimate);
    // Only the state that waits for confirmation gives its quote back; a failed one gives none.
    EXPECT_EQ(waitingQuote(GenerationState::needsConfirmation(quote)), quote);
    EXPECT_EQ(waitingQuote(GenerationState::failed(QStringLiteral("x"))), std::nullopt);
}

TEST(SpendRuleViewRules, TitlesOfferTheSuggestedCeiling)
{
    // The ceiling offered lies above the price, so slightly dearer work later is covered too. It
    // is not a fixed multiple: 150 leads to 300, and 7000 leads to 11,000.
    EXPECT_EQ(spendRuleToggleTitle(SpendKind::video, 150, kEn), QStringLiteral("Don't ask for “Videos” up to 300 cr"));
    EXPECT_EQ(spendRuleConfirmTitle(SpendKind::production, 7000, kEn),
        QStringLiteral("Confirm and don't ask for “Film actions” up to 11,000 cr"));
    // A missing price and a price of zero leave nothing to put a ceiling on, so the toggle is
    // hidden. Any part of a credit above zero is enough to show it.
    EXPECT_FALSE(spendRuleToggleShown(std::nullopt));
    EXPECT_FALSE(spendRuleToggleShown(0));
    EXPECT_TRUE(spendRuleToggleShown(0.5));
}

TEST(SpendRuleViewRules, CeilingFieldReadsAndWritesTheSystemLocale)
{
    // Written text has to be readable again under the same locale, including its thousands
    // separator, so the expected strings come from QLocale and not from literals.
    const QLocale system = QLocale::system();
    EXPECT_EQ(ceilingFieldText(1500), system.toString(1500.0, 'f', 0));
    EXPECT_EQ(ceilingFromField(system.toString(1500.0, 'f', 0)), 1500.0);
    // Zero is a real ceiling and must stay distinct from no value, which is what empty or
    // unreadable text gives. Spaces around the number are dropped.
    EXPECT_EQ(ceilingFromField(QStringLiteral(" 0 ")), 0.0);
    // The reader passes a negative number through unchanged; it judges only whether the text is a
    // number.
    EXPECT_EQ(ceilingFromField(QStringLiteral("-5")), -5.0);
    EXPECT_EQ(ceilingFromField(QStringLiteral("lots")), std::nullopt);
    EXPECT_EQ(ceilingFromField(QString()), std::nullopt);
}

TEST(PaidProductionRules, LabelsShowTheCreditsTheRunSends)
{
    using Price = ScenePaidAction::Price;
    const QString title = QStringLiteral("Upscale");
    struct Case {
        Price price;
        QString label;
        std::optional<double> credits;
    };
    // An exact price of 0 reads "free", but an estimate of 0 keeps its figure, since an estimate
    // can turn out higher. An unpriced action has the bare title yet sends 0 credits, whereas the
    // kinds that are not named, loading, unknown or unavailable send no figure at all.
    const Case cases[] = {
        {Price::exactly(40), QStringLiteral("Upscale · 40 cr"), 40.0},
        {Price::exactly(12.5), QStringLiteral("Upscale · 12.5 cr"), 12.5},
        {Price::exactly(12.4), QStringLiteral("Upscale · 12.4 cr"), 12.4},
        {Price::exactly(0.4), QStringLiteral("Upscale · 0.4 cr"), 0.4},
        {Price::estimated(12.45), QStringLiteral("Upscale · ≈ 12.45 cr, estimate"), 12.45},
        {Price::exactly(1234), QStringLiteral("Upscale · 1,234 cr"), 1234.0},
        {Price::exactly(0), QStringLiteral("Upscale · free"), 0.0},
        {Price::estimated(120), QStringLiteral("Upscale · ≈ 120 cr, estimate"), 120.0},
        {Price::estimated(0), QStringLiteral("Upscale · ≈ 0 cr, estimate"), 0.0},
        {Price::of(Price::Kind::unpriced), title, 0.0},
        {Price::of(Price::Kind::notNamed), title, std::nullopt},
        {Price::of(Price::Kind::loading), title, std::nullopt},
        {Price::of(Price::Kind::unknown), title, std::nullopt},
        {Price::unavailableBecause(QStringLiteral("No.")), title, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        EXPECT_EQ(paidButtonLabel(title, c.price, kEn), c.label);
        // The label and the credits are checked from the same price, so the button cannot show one
        // amount while the run sends another.
        EXPECT_EQ(paidPriceCredits(c.price), c.credits);
    }
}

TEST(PaidProductionRules, DialogActionsByPriceAndPending)
{
    using Price = ScenePaidAction::Price;
    using Role = PaidConfirmAction::Role;
    // Closes each list below, and is the one action left when the price does not allow a run.
    const PaidConfirmAction cancel{Role::cancel, QStringLiteral("Cancel")};
    // The 150 in the name is the price; the ceiling offered for it is 300.
    const QString remember150 = QStringLiteral("Confirm and don't ask for “Film actions” up to 300 cr");
    struct Case {
        const char *name;
        Price price;
        bool pending;
        std::vector<PaidConfirmAction> actions;
    };
    // Remembering is offered only for a price above zero that is not pending: 0.4 qualifies, with
    // a ceiling of 10, but free and unpriced runs do not. A pending run changes its title to
    // "Resume checking" and drops the amount. The price kind is judged before the pending flag, so
    // the unavailable row is pending and still leaves only Cancel.
    const Case cases[] = {
        {"fixed", Price::exactly(150), false,
            {{Role::run, QStringLiteral("Confirm · 150 cr")}, {Role::runAndRemember, remember150}, cancel}},
        {"estimate", Price::estimated(120), false,
            {{Role::run, QStringLiteral("Confirm the estimate · ≈ 120 cr")},
                {Role::runAndRemember, QStringLiteral("Confirm and don't ask for “Film actions” up to 200 cr")}, cancel}},
        {"free", Price::exactly(0), false, {{Role::run, QStringLiteral("Confirm · free")}, cancel}},
        {"a part of a credit is not free", Price::exactly(0.4), false,
            {{Role::run, QStringLiteral("Confirm · 0.4 cr")},
                {Role::runAndRemember, QStringLiteral("Confirm and don't ask for “Film actions” up to 10 cr")}, cancel}},
        {"unpriced", Price::of(Price::Kind::unpriced), false, {{Role::run, QStringLiteral("Confirm")}, cancel}},
        {"pending", Price::exactly(150), true, {{Role::run, QStringLiteral("Resume checking")}, cancel}},
        {"pending unpriced", Price::of(Price::Kind::unpriced), true, {{Role::run, QStringLiteral("Resume checking")}, cancel}},
        {"not named", Price::of(Price::Kind::notNamed), false, {cancel}},
        {"unavailable", Price::unavailableBecause(QStringLiteral("No.")), true, {cancel}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paidConfirmActions(c.price, c.pending, SpendKind::production, kEn), c.actions);
    }
}

TEST(PaidProductionRules, MessageNamesThePriceKindAndTheWarning)
{
    using Price = ScenePaidAction::Price;
    // The message is built from lines: the explanation, a sentence chosen by the kind of price,
    // and the warning when there is one. Without a warning no line break is left at the end.
    EXPECT_EQ(paidConfirmMessage(QStringLiteral("Makes it sharper."), Price::exactly(10), std::nullopt, kEn),
        QStringLiteral("Makes it sharper.\nThe price comes from the server. Nothing is charged until you confirm."));
    // An empty explanation still keeps its line, so the text begins with a line break.
    EXPECT_EQ(paidConfirmMessage(QString(), Price::of(Price::Kind::unpriced), std::nullopt, kEn),
        QStringLiteral("\nThis server does not name a price here; assembling uses clips that are already paid for."));
    // An estimate must say that the final cost can be higher, which is why it does not share the
    // sentence used for an exact price.
    EXPECT_EQ(paidConfirmMessage(QStringLiteral("E"), Price::estimated(10), QStringLiteral("More than usual."), kEn),
        QStringLiteral("E\nThis is the server's estimate, not a fixed price: the work can cost more. Nothing is charged "
                       "until you confirm.\nMore than usual."));
    // The key joins four parts with slashes and leaves a missing first part empty. The leading
    // slash keeps the other parts in their places, so this key cannot equal one that has a first
    // part.
    EXPECT_EQ(paidQuoteKey(std::nullopt, QStringLiteral("sb"), QStringLiteral("scene-1"), QStringLiteral("remake_scene")),
        QStringLiteral("/sb/scene-1/remake_scene"));
}

TEST(PaidProductionRules, ThreadIDIsReadAsPlainText)
{
    // The object is copied out of the temporary parse result on return. As in the cases below, the
    // text has to be a JSON object.
    const auto object = [](const char *json) { return *JSONValue::parse(QByteArray(json)).asObject(); };
    EXPECT_EQ(ensuredThreadID(object(R"({"thread_id":"th-9"})")), QStringLiteral("th-9"));
    // A plain value of another type is turned into its text, so a server may send the id as a
    // number: 12345 becomes "12345" with no decimals.
    EXPECT_EQ(ensuredThreadID(object(R"({"thread_id":12345})")), QStringLiteral("12345"));
    EXPECT_EQ(ensuredThreadID(object(R"({"thread_id":true})")), QStringLiteral("true"));
    // A missing id, a null, an object and an array have no plain text. They throw instead of
    // returning an empty id that later calls would carry along.
    for (const char *json : {R"({})", R"({"thread_id":null})", R"({"thread_id":{}})", R"({"thread_id":[1]})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)ensuredThreadID(object(json)), MCPClientError);
    }
}
