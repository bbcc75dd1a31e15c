// Every price text of a paid road writes the figure as the service named it (12.4 reads 12.4, never 12): the
// narration lane's question, a trend's caption, the home tiles, the engine cards and Shoot all's question. And every
// place that writes a credit figure writes it through the one formatter: the service's fraction kept, a balance never
// above what it is, a price never below.
#include "Tessary/app/RootTopBar.h"
#include "Tessary/billing/PaidProductionButton.h"
#include "Tessary/billing/PlanCardTexts.h"
#include "Tessary/billing/PlanPurchase.h"
#include "Tessary/billing/QuoteConfirmation.h"
#include "Tessary/billing/SpendRules.h"
#include "Tessary/billing/SpendingLimitSection.h"
#include "Tessary/chat/core/ChatModels.h"
#include "Tessary/chat/screen/ChatThreadRules.h"
#include "Tessary/chat/screen/ProposalQuote.h"
#include "Tessary/chat/ui/PromptBlock.h"
#include "Tessary/config/AppLanguage.h"
#include "Tessary/create/home/HomeShelves.h"
#include "Tessary/create/home/HomeTiles.h"
#include "Tessary/create/screen/CreateRules.h"
#include "Tessary/directors/DirectorDecisions.h"
#include "Tessary/directors/DirectorPlanRules.h"
#include "Tessary/generation/routing/GenerationFailure.h"
#include "Tessary/generation/runs/KeptCalls.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/music/tracks/MusicTrackRules.h"
#include "Tessary/narration/NarrationVoicingViews.h"
#include "Tessary/platform/Defaults.h"
#include "Tessary/settings/SettingsPages.h"
#include "Tessary/settings/SpendingViews.h"
#include "Tessary/storyboard/actions/ScenePreparation.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/ui/cast/CastRules.h"
#include "Tessary/storyboard/ui/creation/NewStoryboardSubmitRules.h"
#include "Tessary/storyboard/ui/creation/StoryboardRecentRules.h"
#include "Tessary/storyboard/ui/production/EstimatePanelRules.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/ProductionDockRules.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"
#include "Tessary/storyboard/ui/references/ReferenceDrawRules.h"
#include "Tessary/storyboard/ui/script/ScriptPreviewState.h"
#include "Tessary/storyboard/ui/sheets/CharacterDetailController.h"
#include "Tessary/storyboard/ui/webcard/WebSceneCardRules.h"
#include "Tessary/storyboard/ui/workspace/BatchButtonController.h"
#include "Tessary/storychat/StoryChatSendDecision.h"
#include "Tessary/storychat/chatwindow/ChatScreenRules.h"
#include "Tessary/storychat/workspace/StoryChatSendRoad.h"
#include "Tessary/storychat/workspace/StoryChatShootAll.h"
#include "Tessary/tools/runs/ToolPriceTexts.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include <functional>

using namespace tessary;

namespace {

// Two table-driven tests call the text builders of many parts directly with credit figures and
// check what they write; no window is opened. The first table pins whole lines for 12.4 and 12.5,
// the second runs each place with five figures and looks only for the figure inside the text,
// rounded one way for prices and the other for balances. Both tests keep a LanguageChosen alive
// for their whole length, because it sets the language for the entire process and some builders
// get no language argument.
struct LanguageChosen {
    LanguageChosen() { AppLanguage::setChosen(QStringLiteral("en")); }
    // Runs at the end of the test's scope, however that is left. It clears the choice to none and
    // does not bring back one made before the guard.
    ~LanguageChosen() { AppLanguage::setChosen(std::nullopt); }
};

} // namespace

TEST(PriceTexts, EveryRoadWritesTheServicePriceWithItsFraction)
{
    // The guard needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, and the rows would run with no language chosen.
    const LanguageChosen english;
    const QString en = QStringLiteral("en");
    // Stands in for the translation function some builders ask for. It hands back the source text
    // unchanged, so the expected strings are the English ones.
    const auto same = [](const QString &text) { return text; };
    struct Case {
        const char *road;
        // Rows capture the locals above by reference, so those must be declared before the table
        // and live as long as it does.
        std::function<QString(double)> text;
        // What the text reads for 12.4 and for 12.5.
        QString at124;
        QString at125;
    };
    const std::vector<Case> cases{
        {"the narration lane's question", [](double price) { return voiceConfirmTitle(1, price); },
            QStringLiteral("Voice 1 scene · 12.4 cr"), QStringLiteral("Voice 1 scene · 12.5 cr")},
        {"a trend's caption",
            [&](double price) {
                // With a single resolution priced, the lowest price the caption can start from is
                // the one under test.
                AppTrend trend;
                trend.prices = {{QStringLiteral("480p"), price}};
                // Only the caption's first line is compared; whatever the caption puts below the
                // price does not matter to this row.
                return trendCardCaption(trend, en, same).section(u'\n', 0, 0);
            },
            QStringLiteral("from 12.4 cr"), QStringLiteral("from 12.5 cr")},
        {"a home tile",
            [&](double price) {
                // The price is looked up by the tool name, so the key in the map and the second
                // argument must be equal. A missing price gives no value, which becomes an empty
                // string and fails the comparison instead of reading an empty optional.
                return homePriceText({{QStringLiteral("image"), price}}, QStringLiteral("image"), en, QStringLiteral("≈ %@ cr"))
                    .value_or(QString());
            },
            QStringLiteral("≈ 12.4 cr"), QStringLiteral("≈ 12.5 cr")},
        {"an engine card", [&](double price) { return optionCardPriceText(price, QStringLiteral("cr"), en).value_or(QString()); },
            QStringLiteral("12.4 cr"), QStringLiteral("12.5 cr")},
        {"Shoot all's ceiling",
            [&](double price) {
                // The price goes in as the quote's third value, the ceiling, while the second
                // stays at 10, so a summary that mixed up the two would write 10 here.
                const QString summary = shootAllSummary(AgentRunState::Quote{2, 10, price, {}, {}}, std::nullopt, std::nullopt, en);
                // Counts lines from the end: of "a\nb\nc" this takes "b". Lines added at the top
                // of the summary leave the row valid, a line added after the ceiling breaks it.
                return summary.section(u'\n', -2, -2);
            },
            QStringLiteral("The run stops at a ceiling of 12.4 cr."), QStringLiteral("The run stops at a ceiling of 12.5 cr.")},
    };
    // The expectations do not stop the test, so one run reports each failing row, and the trace
    // names the road it belongs to.
    for (const Case &row : cases) {
        SCOPED_TRACE(row.road);
        EXPECT_EQ(row.text(12.4), row.at124);
        EXPECT_EQ(row.text(12.5), row.at125);
    }
}

// Wording is left free here; only the figure is pinned. A place is called with each of the five
// figures, and its kind decides the expected column: 12.345 must read 12.35 where it is a price
// and 12.34 where it is a balance.
TEST(PriceTexts, EveryPlaceWritesItsCreditFigureThroughTheOneFormatter)
{
    const LanguageChosen english;
    const QString en = QStringLiteral("en");
    // For the builders that take a locale in place of a language code. English grouping is what
    // makes 1987.6 read "1,987.6".
    const QLocale locale(QStringLiteral("en"));
    const auto same = [](const QString &text) { return text; };
    using Figure = CreditFigure;
    using Price = ScenePaidAction::Price;
    // The figures the service names (12.2 and 1,987.6 as balances, 12.4 and 62.5 as prices) are written as they are
    // wherever they stand; one worked out to a finer fraction (12.345) goes up for a price and down for a balance.
    const struct {
        // The value handed to the builder. Only 12.345 has more than two decimals, so it is the
        // only row whose two expected texts differ and the only one that shows a builder rounding
        // in the wrong direction.
        double credits;
        const char *price;
        const char *balance;
    } figures[] = {
        {12.2, "12.2", "12.2"},
        {12.4, "12.4", "12.4"},
        {62.5, "62.5", "62.5"},
        {1987.6, "1,987.6", "1,987.6"},
        {12.345, "12.35", "12.34"},
    };
    // The smallest pricing the estimate builders are given: one storyboard with one scene in its
    // batch. The scene's cost stays at 1, and the figure under test is passed beside the snapshot
    // as the estimate, so a text built from the scene costs would not match.
    const auto snapshot = [] {
        StoryboardPricingSnapshot pricing;
        pricing.projectID = QStringLiteral("sb-1");
        pricing.batchSceneIDs = {QStringLiteral("a")};
        pricing.costs = {{QStringLiteral("a"), 1.0}};
        return pricing;
    };
    // Serves three rows: the balance (cost 1, balance x), the price (cost x, no balance) and the
    // shortfall (cost 100 + x against 100). In doubles 112.4 - 100 is about 12.400000000000006,
    // which a bare rounding up to hundredths would turn into 12.41; the shortfall row still
    // expects 12.4.
    const auto quoteSheet = [&](double cost, std::optional<double> balance) {
        QuoteConfirmationInputs inputs;
        GenerationQuote quote;
        quote.tool.name = QStringLiteral("generate_image");
        quote.expectedCost = cost;
        inputs.quote = quote;
        inputs.storyChatBalance = balance;
        inputs.language = en;
        return quoteConfirmationContent(inputs);
    };
    // The same pattern as the quote sheet: without a balance the title carries the price, and with
    // 100 credits against a price of 100 + x it has to carry the missing x.
    const auto createButton = [&](double price, std::optional<double> balance) {
        CreateButtonInputs inputs;
        inputs.hasTool = true;
        inputs.status = PriceStatus::priced(price);
        inputs.balance = balance;
        inputs.hasPricingPage = true;
        return createButtonTitle(inputs, same, en);
    };
    auto rules = std::make_shared<SpendRules>(std::make_shared<MemoryDefaults>());
    // The limit of 1 credit lies below the smallest figure of the table, 12.2, so each figure
    // counts as above the usual and a text is due. With a limit above a figure the row could get
    // no text and would fail.
    rules->setLimit(1, SpendKind::image);
    // One builder with the direction its figure rounds in. The choice of figure is part of the
    // rule being tested, not a mere label.
    struct Place {
        const char *place;
        Figure figure;
        std::function<QString(double)> text;
    };
    // For a new place, choose the kind by what the number means to the person: what is owned,
    // granted or allowed is a balance and goes down, what is charged or lacking is a price and
    // goes up. The functions hold the helpers above by reference.
    const std::vector<Place> places{
        // Balances.
        {"the top bar's balance", Figure::balance, [&](double x) { return balanceLabel(x, en, nullptr); }},
        {"the top bar's balance help", Figure::balance, [&](double x) { return balanceHelp(x, std::nullopt, en, nullptr); }},
        {"Settings' balance row", Figure::balance, [&](double x) { return balanceRowText(x, std::nullopt, en); }},
        {"the quote sheet's balance", Figure::balance, [&](double x) { return quoteSheet(1, x).balanceText; }},
        {"a director's ceiling", Figure::balance, [&](double x) { return ceilingValueText(x, en); }},
        {"a key's fixed budget", Figure::balance,
            [&](double x) { return fixedBudgetText(KeyBudget{false, x, std::nullopt}, nullptr, en); }},
        {"a plan's credits every month", Figure::balance,
            [&](double x) {
                SubscriptionPlan plan;
                plan.id = QStringLiteral("pro");
                plan.creditsPerMonth = x;
                // The credits are expected in the first allowance line, so a line placed before it
                // breaks this row, and the list must not be empty.
                return planAllowanceLines(plan, std::nullopt, std::nullopt, en).front().text;
            }},
        {"an upgrade's credits added", Figure::balance,
            [&](double x) {
                // The added credits arrive as an argument; the plan's own monthly credits are left
                // unset, so they cannot supply the figure.
                SubscriptionPlan plan;
                plan.id = QStringLiteral("pro");
                return changeOutcomeText(plan, QStringLiteral("upgrade"), x, en);
            }},
        // Prices, charges and shortfalls.
        {"the quote sheet's price", Figure::price, [&](double x) { return quoteSheet(x, std::nullopt).costAmount; }},
        {"the quote sheet's shortfall", Figure::price, [&](double x) { return quoteSheet(100 + x, 100).statusText; }},
        // The service writes its figure to the hundredth, as the stand-in does.
        {"the service's refusal", Figure::price,
            [&](double x) {
                // The figure enters as 1987.60 and must leave as 1,987.6, and 12.40 as 12.4. The
                // row therefore passes only if the number is read out of the message and written
                // anew, not if the service's sentence is passed through.
                return classifyFailureMessage(
                    QStringLiteral("Not enough credits: %1 credits are required.").arg(QString::number(x, 'f', 2)))
                    .message;
            }},
        {"a paid question", Figure::price, [&](double x) { return paidPriceCreditsText(PaidCallQuote{x}, en); }},
        {"Create's button", Figure::price, [&](double x) { return createButton(x, std::nullopt); }},
        {"Create's shortfall", Figure::price, [&](double x) { return createButton(100 + x, 100); }},
        {"the improved prompt's charge", Figure::price, [&](double x) { return improvedNote(x, en, same); }},
        {"a storyboard action's price", Figure::price,
            [&](double x) { return storyboardPriceSuffix(x, false, locale); }},
        {"the production dock's batch", Figure::price,
            [&](double x) { return dockPriceSuffix(x, false, true, false, same, locale); }},
        {"Run estimate", Figure::price,
            [&](double x) {
                // The stage is named because the panel's texts depend on the inputs as a whole; an
                // absent headline becomes an empty string and fails the search below.
                EstimatePanelInputs inputs;
                inputs.activeStage = QStringLiteral("videos");
                inputs.pricing = snapshot();
                inputs.estimate = x;
                return estimatePanelTexts(inputs, same, locale).headline.value_or(QString());
            }},
        {"the batch estimate's question", Figure::price,
            [&](double x) { return estimateMessage(EstimateInputs{snapshot(), x, {}, std::nullopt, en}, same); }},
        {"Animate All's description", Figure::price,
            [&](double x) { return batchTooltip(QStringLiteral("Animate All"), Price::estimated(x), std::nullopt, en); }},
        {"a scene card's draw", Figure::price, [&](double x) { return webCardPriceLabel(QStringLiteral("Draw"), x, en); }},
        {"an engine card", Figure::price,
            [&](double x) { return optionCardPriceText(x, QStringLiteral("cr/s"), en).value_or(QString()); }},
        {"the provider bar's capsule", Figure::price, [&](double x) { return providerbar::compactCredits(x, en); }},
        {"a music action", Figure::price,
            [&](double x) {
                // The price's key is asked from the same function the program uses, so the row
                // follows if that name changes.
                return actionTitle(MusicTrackAction::extend, {{actionPriceName(MusicTrackAction::extend), x}}, en, {});
            }},
        {"a catalogue tool's tariff", Figure::price, [&](double x) { return creditAmountText(x); }},
        {"a chat prompt's Create", Figure::price,
            [&](double x) { return pricedTitle(x, QStringLiteral("%@ cr"), en).value_or(QString()); }},
        {"a chat answer's charge", Figure::price,
            [&](double x) {
                // The answer carries its own charge and no estimate is passed, so the figure can
                // come only from chargedCredits. The next row is the reverse case.
                GeneralChat::Message message;
                message.id = QStringLiteral("m");
                message.role = QStringLiteral("assistant");
                message.chargedCredits = x;
                return answerPriceText(message, {message}, std::nullopt, std::nullopt, en).value_or(QString());
            }},
        {"a chat answer's estimate", Figure::price,
            [&](double x) {
                // Neither message has a charge, so the only source of the figure is the estimate
                // given as the third argument. The question stands before the answer, as in a real
                // thread.
                GeneralChat::Message question;
                question.id = QStringLiteral("q");
                question.role = QStringLiteral("user");
                GeneralChat::Message answer;
                answer.id = QStringLiteral("a");
                answer.role = QStringLiteral("assistant");
                return answerPriceText(answer, {question, answer}, x, std::nullopt, en).value_or(QString());
            }},
        {"a chat model's price", Figure::price, [&](double x) { return GeneralChat::chatPriceText(x, std::nullopt, true); }},
        {"a story chat model's price", Figure::price,
            [&](double x) {
                ChatModelOption model;
                model.id = model.label = QStringLiteral("fast");
                model.creditsPerMessageEstimate = x;
                return chatModelMenuEntry(model, en).price;
            }},
        {"a repeated proposal's question", Figure::price, [&](double x) { return GeneralChat::repeatQuestionTitle(x, en); }},
        {"a message to the director", Figure::price, [&](double x) { return directorSendLabel(x, en); }},
        {"the director's send question", Figure::price,
            [&](double x) { return PaidSendQuestion::forEstimate(x, false, en).message; }},
        {"Shoot all's price", Figure::price,
            [&](double x) {
                // Here the figure is the quote's second value and there is no ceiling, the
                // counterpart of the ceiling row in the test above; the price is expected in the
                // summary's first line.
                return shootAllSummary(AgentRunState::Quote{2, x, std::nullopt, {}, {}}, std::nullopt, std::nullopt, en)
                    .section(u'\n', 0, 0);
            }},
        {"a new storyboard's script", Figure::price, [&](double x) { return creationPriceText(x, en); }},
        {"a portrait's draw", Figure::price, [&](double x) { return portraitGenerateTitle(x, false, en, {}); }},
        {"a cast draw", Figure::price, [&](double x) { return cast::pricedDrawTitle(QStringLiteral("Draw"), x, en, {}); }},
        {"a reference batch", Figure::price, [&](double x) { return referenceBatchSummary(1, x, en); }},
        {"a new script's question", Figure::price, [&](double x) { return scriptConfirmTitle(x, en); }},
        {"a translation's price", Figure::price, [&](double x) { return translatePriceText(Price::exactly(x), en); }},
        {"a scene preparation's breakdown", Figure::price,
            [&](double x) {
                // This builder reads a raw JSON object, so the member names "item" and "credits"
                // must be spelled as it expects them; otherwise the figure is missing from the
                // text.
                return ScenePreparation::breakdownLine(JSONValue::object({{QStringLiteral("item"), QStringLiteral("Frame")},
                                                                         {QStringLiteral("credits"), x}}))
                    .value_or(QString());
            }},
        {"a paid production button", Figure::price,
            [&](double x) { return paidButtonLabel(QStringLiteral("Upscale"), Price::exactly(x), en); }},
        {"a director's choice", Figure::price,
            [&](double x) {
                return decisionConfirmationLabel(DirectorDecisions::Option{QStringLiteral("Reshoot"), {}, x, false}, en);
            }},
        {"a charge above the usual", Figure::price,
            [&](double x) { return rules->aboveUsualText(SpendKind::image, x, en).value_or(QString()); }},
        {"the spending history", Figure::price, [&](double x) { return spendingAmountText(x, en); }},
        {"a checked call's charge", Figure::price,
            [&](double x) {
                // The second argument of the outcome text is null, so the receipt's expected cost
                // is the only place the figure can come from.
                ConfirmedCallReceipt receipt;
                receipt.expectedCost = x;
                receipt.prompt = QStringLiteral("A red tram in the snow");
                return keptCallOutcomeText(PaidCallEnd::answered, nullptr, receipt, en);
            }},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.place);
        for (const auto &figure : figures) {
            const QString text = place.text(figure.credits);
            // The place's kind picks the column, so the same credits are held to a different text
            // in a price row and in a balance row.
            const QString shown = QString::fromUtf8(place.figure == Figure::price ? figure.price : figure.balance);
            // The figure whole, as a number of its own (not a part of a longer one), in the text.
            const QRegularExpression written(
                QStringLiteral("(?<![0-9.,])") + QRegularExpression::escape(shown) + QStringLiteral("(?![0-9])"));
            // For 12.4 the pattern accepts "≈ 12.4 cr" and "12.4." at the end of a sentence, but
            // not "112.4" or "12.45". This is why a shortfall row cannot pass by showing the full
            // price of 112.4 instead of the missing 12.4.
            EXPECT_TRUE(written.match(text).hasMatch()) << figure.credits << ": " << text.toStdString();
        }
    }
    // A variable price is marked as one beside its title.
    EXPECT_EQ(batchTooltip(QStringLiteral("Animate All"), Price::estimated(62.5), std::nullopt, en),
        QStringLiteral("Animate All · ≈ 62.5 cr"));
}
