#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/ProductionRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The summary bars over the production view's embedded steps (script, cast, references, frames, video, export):
// pure builders of `StepSummaryBarModel` values whose fields and actions carry ids; what an action does is one of
// the view's intents handed in. Texts go through `lookup` (English keys; "%lld" filled in order). Any thread.
namespace tessary {

// What a bar's actions do in the view.
struct SummaryBarIntents {
    // A step's move to another step ("characters", "references", "frames", "video").
    std::function<void(const QString &stage)> goToStage;
    // Opens one of the view's sheets.
    std::function<void(bool ProductionState::Sheets::*flag)> showSheet;
    std::function<void()> drawPortraits;
    std::function<void()> drawProposedReferences;
    std::function<void()> runStageBatch;
    std::function<void()> stopRemaining;
    std::function<void()> refreshPrices;
    std::function<void(const QUrl &film)> openFilm;
    std::function<void(const QString &sourceKey)> selectImageSource;
    // The embedding workspace's shoot-all action (the Video bar's primary when given).
    std::optional<StepSummaryBarModel::Action> shootAll;
};

// What the bars read beyond the model's storyboard.
struct SummaryBarFacts {
    ProductionInputs inputs;
    ProductionState::Sources sources;
    StoryboardReferenceBoard board;
    qint64 queuedBatchItems = 0;
    bool portraitsQuoting = false;
    bool referenceBatchBusy = false;
    bool addCharacterTool = true;
    bool addReferenceTool = true;
    BatchPricingState pricing;
    std::optional<double> estimate;
    // The setting writer's and the engine switcher's last errors.
    std::optional<QString> writerError;
    std::optional<QString> switcherError;
    std::optional<int> shootETA;
    // The film's frame engine, video engine and resolution as the service names them (empty: not read).
    QString frameEngine;
    QString videoEngine;
    std::optional<QString> resolution;
    QStringList resolutions;
    QString language;
};

// The film's runtime: the film scenes' seconds as "%d:%02d" (3600 → "60:00").
[[nodiscard]] QString filmRuntimeText(const std::vector<StoryboardScene> &scenes);

[[nodiscard]] StepSummaryBarModel scriptBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup);
[[nodiscard]] StepSummaryBarModel charactersBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup);
[[nodiscard]] StepSummaryBarModel referencesBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup);
[[nodiscard]] StepSummaryBarModel framesBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup);
[[nodiscard]] StepSummaryBarModel videoBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup);
[[nodiscard]] StepSummaryBarModel exportBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup);
// The bar of an embedded step ("script", "cast", "references", "frames", "videos", "export"); none for any other.
[[nodiscard]] std::optional<StepSummaryBarModel> summaryBar(const QString &activeStage, const SummaryBarFacts &facts,
    const SummaryBarIntents &intents, const TextLookup &lookup);

} // namespace tessary
