#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"
#include "Tessary/storyboard/ui/production/ProductionRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"

#include <QCoroTask>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The production view's batches without a screen: the server's estimate of the next frames or clips batch and its
// confirmation, what a confirmed start does (and the credits it approves), the priced batch controls of the Frames
// and Video steps, the portraits to price and their prompts, and the shooting time the server estimates. Texts are
// English interface texts; where a text is filled in, `Lookup` gives the interface language's text of a key. Pure;
// any thread.
namespace tessary {

using TextLookup = std::function<QString(const QString &english)>;

// The sources in effect for frames and clips: the storyboard's option with the chosen key, else its first, else none.
[[nodiscard]] std::optional<GenerationSourceOption> selectedFrameSource(const ProductionState::Sources &sources,
    const ProductionInputs &inputs);
[[nodiscard]] std::optional<GenerationSourceOption> selectedVideoSource(const ProductionState::Sources &sources,
    const ProductionInputs &inputs);
// The source of a step's batch: clips on "videos", frames on any other step.
[[nodiscard]] std::optional<GenerationSourceOption> stepBatchSource(const QString &activeStage,
    const ProductionState::Sources &sources, const ProductionInputs &inputs);

// The snapshot's price of its batch: the sum over its batch scenes when each has a price (0 without batch scenes);
// none when one is unpriced or a price is not a finite number of at least 0.
[[nodiscard]] std::optional<double> batchTotal(const StoryboardPricingSnapshot &pricing);

// The server's price of the next frames or clips batch: the snapshot's total, only when it is this project's and this
// account's, of the step's kind (video on "videos", image elsewhere), and the step's source is the project engine.
[[nodiscard]] std::optional<double> batchEstimateCredits(const std::optional<StoryboardPricingSnapshot> &pricing,
    const ProductionInputs &inputs, const QString &activeStage, const std::optional<GenerationSourceOption> &source);

// What the estimate confirmation reads.
struct EstimateInputs {
    std::optional<StoryboardPricingSnapshot> pricing;
    std::optional<double> estimate;
    // The snapshot engine's name as the step words it; empty: "project engine".
    QString engineLabel;
    std::optional<double> filmCreditsPerSecond;
    // The interface language's code ("en", "de"...).
    QString language;
};
// "Estimate unavailable. Refresh prices." without a snapshot or an estimate; else the count, the engine, the estimate
// and its share of the snapshot's balance ("balance share unavailable" without a positive balance), then the line
// about the server checking each price again, and the length of video the estimate buys when the rate is known.
[[nodiscard]] QString estimateMessage(const EstimateInputs &inputs, const TextLookup &lookup);
// The credits to buy before a batch of `total` can go: the total when the balance is known and lower than it; none
// (the start is offered) otherwise, also when the total equals the balance or is not known. Every priced batch of the
// production view (frames and clips, portraits, references) asks this one rule.
[[nodiscard]] std::optional<double> creditsToBuy(std::optional<double> total, std::optional<double> balance);
// The credits to buy before the snapshot's batch can go (creditsToBuy of its total).
[[nodiscard]] std::optional<double> estimatePurchaseNeed(const std::optional<StoryboardPricingSnapshot> &pricing,
    std::optional<double> storyChatBalance);

// The estimate a confirmation shows: its film and step, the scenes of the priced batch and their total (none:
// unpriced, and then no scenes).
struct ShownEstimate {
    QString projectID;
    QString stage;
    QStringList batchSceneIDs;
    std::optional<double> total;

    bool operator==(const ShownEstimate &) const = default;
};
// What "Continue with this estimate" does: nothing when the question's film is no longer the open one; a saved batch
// resumes; the question is asked again when the estimate now is not the one shown (another total, none, other scenes);
// else the batch starts, approving exactly the total shown.
enum class EstimateContinuation { nothing, resume, askAgain, start };
[[nodiscard]] EstimateContinuation estimateContinuation(const ShownEstimate &shown, const ShownEstimate &now,
    const std::optional<QString> &openProjectID, bool batchQueued);

// The steps whose batch the server prices beforehand: "frames" and "videos".
[[nodiscard]] bool isPricedStage(const QString &activeStage);

// What a confirmed batch start does on the active step.
struct BatchStart {
    enum class Kind { nothing, resume, portraits, scenes, exportNotice };
    Kind kind = Kind::nothing;
    std::optional<GenerationSourceOption> source;
    StoryboardMediaType media = StoryboardMediaType::image;
    // The credits the person approved for the scenes' batch: the confirmed estimate, none without one (an approval
    // of an earlier batch never carries over).
    std::optional<double> approval;

    bool operator==(const BatchStart &) const = default;
};
// A saved batch resumes first, whatever the step; else "characters" queues the missing portraits, "frames" and
// "videos" the missing frames or clips with the step's source (nothing without one), "export" posts the export
// notice; any other step does nothing.
[[nodiscard]] BatchStart batchStart(bool batchQueued, const QString &activeStage,
    const std::optional<GenerationSourceOption> &imageSource, const std::optional<GenerationSourceOption> &stepSource,
    std::optional<double> estimate);

// Where the pricing pass stands, for the batch controls.
struct BatchPricingState {
    std::optional<StoryboardPricingSnapshot> pricing;
    bool loading = false;
    std::optional<QString> error;
    bool generationBusy = false;
    bool batchQueued = false;
    // The queued batch's next item is a start whose answer was lost, kept to be asked for again.
    bool nextItemKept = false;
};
// " · 84 cr." with the estimate in `locale`; without one " · calculating…" while a pass runs, " · price unavailable"
// once a snapshot exists or the last pass failed, else " · calculating…" (the storyboard's price suffix).
[[nodiscard]] QString batchPriceLabel(std::optional<double> estimate, const BatchPricingState &state,
    const QLocale &locale);
// The batch is blocked: a generation is busy; or no source for the step, no estimate, or a pricing pass runs.
[[nodiscard]] bool batchBlocked(const BatchPricingState &state, const std::optional<GenerationSourceOption> &source,
    std::optional<double> estimate);
// The Frames step's "draw" and the Video step's "scenes" actions (their `run` left for the caller): "Check again"
// without a price, the paid road's lost text as its hint and pressable whenever no generation is busy, while the
// queued batch's next item is a kept start (the kept call goes again, nothing new is charged); "Continue batch"
// without a price while a batch is queued; "Draw %lld missing frames" / "Every frame is drawn" (disabled) by the
// frames the film still misses (`missing`, by its scenes' own states, as the step's "Drawn" count says) or else by the
// priced batch's size, "Draw missing frames" without either; "Scene by scene" on the Video step, never disabled by
// an empty batch.
[[nodiscard]] StepSummaryBarModel::Action frameBatchAction(std::optional<double> estimate,
    const BatchPricingState &state, const std::optional<GenerationSourceOption> &source, const TextLookup &lookup,
    const QLocale &locale, std::optional<qint64> missing = std::nullopt);
[[nodiscard]] StepSummaryBarModel::Action videoBatchAction(std::optional<double> estimate,
    const BatchPricingState &state, const std::optional<GenerationSourceOption> &source, const TextLookup &lookup,
    const QLocale &locale);

// The characters the portrait batch prices: those with neither a main picture nor a portrait (a turnaround or an
// angle alone does not count), in the model's order.
[[nodiscard]] std::vector<StoryboardCharacter> portraitCandidates(const std::vector<StoryboardCharacter> &characters);
// A portrait's prompt: the trimmed appearance, else the trimmed description, else the name as it is.
[[nodiscard]] QString portraitPromptFor(const StoryboardCharacter &character);

// Prices each character's portrait ("4:5", its prompt) one after another, never two at once, and sums them. None at
// the first price that fails or is no usable price: the prices already given are dropped and nothing more is asked.
using PortraitQuote = std::function<QCoro::Task<double>(GenerationSourceOption source, QString prompt, QString ratio)>;
[[nodiscard]] QCoro::Task<std::optional<PortraitsTotal>> pricePortraits(std::vector<StoryboardCharacter> characters,
    GenerationSourceOption source, PortraitQuote quote);

// The server's estimate of the remaining shooting time in whole minutes from an "agent_run" status reply: a finite
// number above 0 (or a text reading as one) rounded half away from zero; none otherwise, and none when the open
// storyboard is no longer the one asked about, or when the reply's "pending_scenes" says nothing is left to shoot.
[[nodiscard]] std::optional<qint64> shootETA(const JSONValue::Object &reply, const QString &askedStoryboardID,
    const std::optional<QString> &openStoryboardID);

} // namespace tessary
