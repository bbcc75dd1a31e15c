#pragma once

#include "Tessary/storyboard/data/StoryboardReferenceBoard.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/ProductionRules.h"
#include "Tessary/storyboard/ui/workspace/StepSummaryBarModel.h"

#include <QString>
#include <QUrl>

#include <map>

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
    // The film's engines and resolution: the frame engine written at once, the video engine through its questions,
    // the resolution written at once; the rates of the offered resolutions asked when their list opens; the film's
    // settings read again after a failed read.
    std::function<void(const QString &engine)> selectFrameEngine;
    std::function<void(const QString &engine)> chooseVideoEngine;
    std::function<void(const QString &resolution)> selectResolution;
    std::function<void()> loadResolutionRates;
    std::function<void()> retrySettings;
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
    // A draw of a proposal whose answer was lost is held: the batch's action checks it again.
    bool referenceBatchHeld = false;
    // The batch's items its Check again draws after the held ones, under the approval given.
    qint64 referenceBatchItemsAfterHeld = 0;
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
    // The ids behind them and what they can become: the film's frame engine id and the picture engines it may use,
    // the video engine id and the listed engines, each offered resolution's credits a second.
    std::optional<QString> frameEngineID;
    std::vector<SceneImageEngine> imageEngines;
    std::optional<QString> videoEngineID;
    std::vector<VideoEngineChoice> videoEngines;
    std::map<QString, double> resolutionRates;
    // The credits a second of the current engine over the film's scenes (the latest video pricing pass).
    std::optional<double> currentRate;
    // The setting being written (its field shows busy).
    std::optional<QString> busyKey;
    // The failure of the last read of the film's settings (its engine lists are empty then).
    std::optional<QString> settingsError;
};

// The frame engine's choices: the film's own engine first when none of `engines` is it (named `currentLabel`), then
// each engine.
[[nodiscard]] std::vector<StepSummaryBarModel::Choice> frameEngineChoices(const std::optional<QString> &current,
    const QString &currentLabel, const std::vector<SceneImageEngine> &engines);
// The video engine's choices: each listed engine with its note, after the film's own engine when it is known and not
// listed (named `currentLabel`).
[[nodiscard]] std::vector<StepSummaryBarModel::Choice> videoEngineChoices(const std::optional<QString> &current,
    const QString &currentLabel, const std::vector<VideoEngineChoice> &engines);
// The resolution choices, each noted with its credits a second when `rates` holds a finite rate ≥ 0 for it.
[[nodiscard]] std::vector<StepSummaryBarModel::Choice> resolutionChoices(const QStringList &offered,
    const std::map<QString, double> &rates, const QString &language);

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
