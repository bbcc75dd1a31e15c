#pragma once

#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The production dock without a screen: what its source menu and batch button read on each step, the button's price
// and whether it can be pressed, and what a press does. Texts are English interface texts; `lookup` gives the
// interface language's text of a key. Pure; any thread.
namespace tessary {

// The dock's rows on a step that has a dock ("characters", "frames", "videos").
struct DockRows {
    enum class Sources { providerImages, storyboardImages, storyboardVideos };
    QString sourceTitle;
    QString sourceSymbol;
    Sources sources = Sources::providerImages;
    // The source choice lives in the video key (else the image key).
    bool videoSelection = false;
    QString batchSymbol;
    QString batchTitle;
    QString batchHint;
    // The batch button carries the server's price.
    bool priced = false;

    bool operator==(const DockRows &) const = default;
};
// None on any other step.
[[nodiscard]] std::optional<DockRows> dockRows(const QString &activeStage);

// The dock button's price: "· 12.5 cr" with the estimate in `locale`; without one "· calculating…" while prices
// load or before anything was priced, "· price unavailable" once a snapshot that does not fit exists or the last
// pass failed.
[[nodiscard]] QString dockPriceSuffix(std::optional<double> estimate, bool loading, bool hasSnapshot, bool failed,
    const std::function<QString(const QString &)> &lookup, const QLocale &locale);

// The batch button is disabled: a generation is busy; on "characters" without a picture source; on "frames" and
// "videos" without the step's source, without the server's estimate (a provider's tool has none), or while prices
// load. Other steps have no batch.
[[nodiscard]] bool isBatchDisabled(const QString &activeStage, bool generationBusy,
    const std::optional<GenerationSourceOption> &imageSource, const std::optional<GenerationSourceOption> &stepSource,
    std::optional<double> estimate, bool pricingLoading);

// What the batch button does: the estimate question first on "frames" and "videos" with nothing queued; else the
// start at once (a queued batch continues, characters queue their portraits).
enum class BatchRun { askEstimate, start };
[[nodiscard]] BatchRun runBatchAction(const QString &activeStage, qsizetype queuedItems);

} // namespace tessary
