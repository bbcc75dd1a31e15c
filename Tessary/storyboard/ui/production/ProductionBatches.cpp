/*
 * Works out what a paid batch costs, whether it may start and what its button says. A pricing
 * snapshot is summed by batchTotal and accepted for the open project, account and stage by
 * batchEstimateCredits; such an estimate feeds the question text, the block check and the button
 * models. For an answered question, estimateContinuation compares the shown estimate with the
 * present one, and batchStart says what kind of run a stage begins. An absent estimate means
 * unknown, which is not the same as zero. Portraits use no snapshot: pricePortraits asks for a
 * quote for each character in turn.
 */
#include "Tessary/storyboard/ui/production/ProductionBatches.h"

#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/model/ModelRules.h"
#include "Tessary/model/PaidCall.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"

#include <cmath>

namespace tessary {

namespace {

constexpr char kEstimateUnavailable[] = "Estimate unavailable. Refresh prices.";
constexpr char kEstimateFormat[] = "%lld scenes · %@\n%@ credits · %@.\nBefore each scene, the server will check its "
                                   "price again and ask you to confirm.";
constexpr char kContinueBatch[] = "Continue batch";

QString filled(QString format, std::initializer_list<QString> arguments)
{
    return mcp::fillFormat(format, arguments);
}

} // namespace

std::optional<GenerationSourceOption> selectedFrameSource(const ProductionState::Sources &sources,
    const ProductionInputs &inputs)
{
    return sourceInEffect(sources.imageSourceID, inputs.storyboardImageSources);
}

std::optional<GenerationSourceOption> selectedVideoSource(const ProductionState::Sources &sources,
    const ProductionInputs &inputs)
{
    return sourceInEffect(sources.videoSourceID, inputs.storyboardVideoSources);
}

std::optional<GenerationSourceOption> stepBatchSource(const QString &activeStage,
    const ProductionState::Sources &sources, const ProductionInputs &inputs)
{
    return activeStage == QLatin1String("videos") ? selectedVideoSource(sources, inputs)
                                                   : selectedFrameSource(sources, inputs);
}

std::optional<double> batchTotal(const StoryboardPricingSnapshot &pricing)
{
    double total = 0;
    for (const QString &id : pricing.batchSceneIDs) {
        // The total is all or nothing: with costs of 3 and 4 and a third scene unpriced the result
        // is none, not 7, so a partial sum does not pass for the price. An empty batch gives 0,
        // which is a known total.
        const auto cost = pricing.costs.find(id);
        if (cost == pricing.costs.end() || !isUsablePrice(cost->second))
            return std::nullopt;
        total += cost->second;
    }
    return total;
}

std::optional<double> batchEstimateCredits(const std::optional<StoryboardPricingSnapshot> &pricing,
    const ProductionInputs &inputs, const QString &activeStage, const std::optional<GenerationSourceOption> &source)
{
    // The snapshot may have been taken for another project or account, so it counts only when both
    // match the present ones; without an account scope nothing matches.
    if (!pricing || pricing->projectID != inputs.projectID || !inputs.accountScope
        || *inputs.accountScope != pricing->scope)
        return std::nullopt;
    const StoryboardMediaType kind
        = activeStage == QLatin1String("videos") ? StoryboardMediaType::video : StoryboardMediaType::image;
    // Image prices must not stand for a video batch or the other way round. Only a source that is
    // a project engine gets an estimate from the snapshot.
    if (pricing->kind != kind || !source || !source->isProjectEngine())
        return std::nullopt;
    return batchTotal(*pricing);
}

QString estimateMessage(const EstimateInputs &inputs, const TextLookup &lookup)
{
    if (!inputs.pricing || !inputs.estimate)
        return lookup(QString::fromUtf8(kEstimateUnavailable));
    const StoryboardPricingSnapshot &pricing = *inputs.pricing;
    const QString engine = inputs.engineLabel.isEmpty() ? lookup(QStringLiteral("project engine")) : inputs.engineLabel;
    const std::optional<double> total = batchTotal(pricing);
    std::optional<QString> share;
    // The share uses the snapshot's own total: 30 credits of a balance of 120 give 25. A zero or
    // unknown balance is kept out of the division and leads to the "unavailable" words below.
    if (total && pricing.balance && *pricing.balance > 0)
        share = balanceShareText(100 * *total / *pricing.balance);
    QString message = filled(lookup(QString::fromUtf8(kEstimateFormat)),
        {QString::number(pricing.batchSceneIDs.size()), engine,
            formatCredits(*inputs.estimate, inputs.language),
            share.value_or(lookup(QStringLiteral("balance share unavailable")))});
    if (const std::optional<qint64> seconds = videoSecondsForCredits(inputs.filmCreditsPerSecond, *inputs.estimate))
        message += u'\n' + videoLengthText(*seconds, inputs.language);
    return message;
}

std::optional<double> creditsToBuy(std::optional<double> total, std::optional<double> balance)
{
    // The negated comparison also turns away a total that is not a number. An equal balance is
    // enough, so 20 against 20 gives none, while 30 against 20 gives 30, the whole total and not
    // the missing 10.
    if (!total || !balance || !(*total > *balance))
        return std::nullopt;
    return total;
}

std::optional<double> estimatePurchaseNeed(const std::optional<StoryboardPricingSnapshot> &pricing,
    std::optional<double> storyChatBalance)
{
    return creditsToBuy(pricing ? batchTotal(*pricing) : std::nullopt, storyChatBalance);
}

EstimateContinuation estimateContinuation(const ShownEstimate &shown, const ShownEstimate &now,
    const std::optional<QString> &openProjectID, bool batchQueued)
{
    // The question may be answered after another project was opened, so this test comes first and
    // lets neither a start nor a resume through there.
    if (openProjectID != shown.projectID)
        return EstimateContinuation::nothing;
    // A queued batch goes on without comparing estimates; only a new one must still match what was
    // shown, and a changed estimate asks again.
    if (batchQueued)
        return EstimateContinuation::resume;
    return now == shown ? EstimateContinuation::start : EstimateContinuation::askAgain;
}

bool isPricedStage(const QString &activeStage)
{
    return activeStage == QLatin1String("frames") || activeStage == QLatin1String("videos");
}

BatchStart batchStart(bool batchQueued, const QString &activeStage,
    const std::optional<GenerationSourceOption> &imageSource, const std::optional<GenerationSourceOption> &stepSource,
    std::optional<double> estimate)
{
    using Kind = BatchStart::Kind;
    // The queue is tested first, so a waiting batch resumes from any stage, even one that starts
    // nothing itself.
    if (batchQueued)
        return {Kind::resume, std::nullopt, StoryboardMediaType::image, std::nullopt};
    if (activeStage == QLatin1String("characters"))
        return imageSource ? BatchStart{Kind::portraits, imageSource, StoryboardMediaType::image, std::nullopt}
                           : BatchStart{};
    if (activeStage == QLatin1String("frames") || activeStage == QLatin1String("videos")) {
        if (!stepSource)
            return {};
        const StoryboardMediaType media
            = activeStage == QLatin1String("videos") ? StoryboardMediaType::video : StoryboardMediaType::image;
        return {Kind::scenes, stepSource, media, estimate};
    }
    if (activeStage == QLatin1String("export"))
        return {Kind::exportNotice, std::nullopt, StoryboardMediaType::image, std::nullopt};
    return {};
}

QString batchPriceLabel(std::optional<double> estimate, const BatchPricingState &state, const QLocale &locale)
{
    // Before the first answer there is neither a snapshot nor an error, which counts as
    // calculating. After an error without a snapshot it no longer does, unless a new load is
    // running.
    const bool calculating = state.loading || (!state.pricing && !state.error);
    return storyboardPriceSuffix(estimate, calculating, locale);
}

bool batchBlocked(const BatchPricingState &state, const std::optional<GenerationSourceOption> &source,
    std::optional<double> estimate)
{
    // !estimate asks whether a value is present, so an estimate of 0 does not block.
    return state.generationBusy || !source || !estimate || state.loading;
}

namespace {

// The priced batch's number of scenes: known with an estimate and a snapshot.
std::optional<qint64> batchSceneCount(std::optional<double> estimate, const BatchPricingState &state)
{
    if (!estimate || !state.pricing)
        return std::nullopt;
    return state.pricing->batchSceneIDs.size();
}

StepSummaryBarModel::Action batchAction(const char *id, QString label, const char *hint,
    std::optional<double> estimate, const BatchPricingState &state, const std::optional<GenerationSourceOption> &source,
    const TextLookup &lookup, const QLocale &locale)
{
    StepSummaryBarModel::Action action;
    action.id = QString::fromLatin1(id);
    action.label = state.batchQueued ? lookup(QString::fromUtf8(kContinueBatch)) : std::move(label);
    // Nothing to pay for (an empty batch, or every scene under way already) shows no price rather than "0 cr.".
    const bool nothingToPay = estimate && *estimate == 0;
    if (!state.batchQueued && !nothingToPay)
        action.price = batchPriceLabel(estimate, state, locale);
    action.hint = lookup(QString::fromUtf8(hint));
    action.disabled = batchBlocked(state, source, estimate);
    action.busy = state.generationBusy;
    // Comes last to override the label, hint and state set above. A kept item can be checked even
    // when the source or the estimate is missing, so only a running generation disables it.
    if (state.batchQueued && state.nextItemKept) {
        action.label = lookup(QStringLiteral("Check again"));
        action.hint = paidCallLostText();
        action.disabled = state.generationBusy;
    }
    return action;
}

} // namespace

StepSummaryBarModel::Action frameBatchAction(std::optional<double> estimate, const BatchPricingState &state,
    const std::optional<GenerationSourceOption> &source, const TextLookup &lookup, const QLocale &locale,
    std::optional<qint64> missing)
{
    // The film's own count wins over the priced batch's, which may be older: the button never says every frame is
    // drawn beside "Drawn 0 of 3".
    const std::optional<qint64> count = missing ? std::optional<qint64>(std::max<qint64>(*missing, 0))
                                                : batchSceneCount(estimate, state);
    // A count of 3 gives "Draw 3 missing frames" and 1 the singular; a negative missing count was
    // raised to 0 and reads "Every frame is drawn". Only an unknown count gives the wording
    // without a number.
    QString label;
    if (!count)
        label = lookup(QStringLiteral("Draw missing frames"));
    else if (*count == 1)
        label = lookup(QStringLiteral("Draw 1 missing frame"));
    else if (*count > 0)
        label = filled(lookup(QStringLiteral("Draw %lld missing frames")), {QString::number(*count)});
    else
        label = lookup(QStringLiteral("Every frame is drawn"));
    StepSummaryBarModel::Action action = batchAction("draw", std::move(label),
        "Generate missing media with the selected service. Provider confirmations remain explicit.", estimate, state, source,
        lookup, locale);
    // An unknown count does not equal 0, so it leaves the state batchAction chose. A queued batch
    // is left alone too, since it can still be continued with no frame missing.
    if (!state.batchQueued && count == 0)
        action.disabled = true;
    return action;
}

StepSummaryBarModel::Action videoBatchAction(std::optional<double> estimate, const BatchPricingState &state,
    const std::optional<GenerationSourceOption> &source, const TextLookup &lookup, const QLocale &locale)
{
    return batchAction("scenes", lookup(QStringLiteral("Scene by scene")),
        "Shoots the scenes still without a clip one after another. Before each scene, the server checks its price "
        "again and asks you to confirm.",
        estimate, state, source, lookup, locale);
}

std::vector<StoryboardCharacter> portraitCandidates(const std::vector<StoryboardCharacter> &characters)
{
    std::vector<StoryboardCharacter> missing;
    for (const StoryboardCharacter &character : characters) {
        if (!character.imageURL && !character.portraitURL)
            missing.push_back(character);
    }
    return missing;
}

QString portraitPromptFor(const StoryboardCharacter &character)
{
    const QString appearance = character.appearance.trimmed();
    // Text of spaces alone counts as empty, so the prompt falls from appearance to description and
    // then to the name, which is used untrimmed.
    if (!appearance.isEmpty())
        return appearance;
    const QString description = character.description.trimmed();
    return description.isEmpty() ? character.name : description;
}

// The parameters are taken by value because the coroutine can suspend at each quote, and
// references to a caller's objects could dangle when it resumes. One failed or unusable quote
// gives up the whole total rather than returning too low a sum.
QCoro::Task<std::optional<PortraitsTotal>> pricePortraits(std::vector<StoryboardCharacter> characters,
    GenerationSourceOption source, PortraitQuote quote)
{
    PortraitsTotal total;
    for (const StoryboardCharacter &character : characters) {
        double price = 0;
        try {
            price = co_await quote(source, portraitPromptFor(character), QStringLiteral("4:5"));
        } catch (...) {
            co_return std::nullopt;
        }
        if (!isUsablePrice(price))
            co_return std::nullopt;
        total.credits += price;
        ++total.count;
    }
    co_return total;
}

std::optional<qint64> shootETA(const JSONValue::Object &reply, const QString &askedStoryboardID,
    const std::optional<QString> &openStoryboardID)
{
    // The reply may arrive after another storyboard was opened, and its time must not show there.
    if (openStoryboardID != askedStoryboardID)
        return std::nullopt;
    // Nothing left to shoot takes no time, whatever estimate the reply still carries.
    const auto pending = reply.find(QStringLiteral("pending_scenes"));
    if (pending != reply.end()) {
        // A count that is absent or not a number decides nothing, and the minutes are then used as
        // they come.
        const std::optional<double> left = pending->second.doubleValue();
        if (left && *left <= 0)
            return std::nullopt;
    }
    const auto minutes = reply.find(QStringLiteral("eta_minutes"));
    return roundedEstimate(minutes == reply.end() ? std::nullopt : minutes->second.doubleValue());
}

} // namespace tessary
