/*
 * Holds the dock's decisions as plain functions of their arguments, with no state: what a stage's
 * rows say, how its price reads, whether the batch button is disabled and what pressing it does.
 * The stage's name selects the case in all but the price text.
 */
#include "Tessary/storyboard/ui/production/ProductionDockRules.h"

#include "Tessary/platform/CreditFigures.h"
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"

namespace tessary {

namespace {

constexpr char kMediaHint[] = "Generate missing media with the selected service. Provider confirmations remain explicit.";

} // namespace

// The texts are returned as written here, not looked up. A stage other than these three has no
// rows, and isBatchDisabled keeps its button disabled.
std::optional<DockRows> dockRows(const QString &activeStage)
{
    using Sources = DockRows::Sources;
    if (activeStage == u"characters")
        return DockRows{QStringLiteral("Portraits"), QStringLiteral("photo"), Sources::providerImages, false,
            QStringLiteral("person.2.crop.square.stack"), QStringLiteral("Generate characters"),
            QStringLiteral("Generate missing portraits with the selected image service and attach each result to its "
                           "character."),
            false};
    if (activeStage == u"frames")
        return DockRows{QStringLiteral("Frames"), QStringLiteral("photo"), Sources::storyboardImages, false,
            QStringLiteral("sparkles.rectangle.stack"), QStringLiteral("Generate first frames"),
            QString::fromUtf8(kMediaHint), true};
    if (activeStage == u"videos")
        return DockRows{QStringLiteral("Videos"), QStringLiteral("play.rectangle"), Sources::storyboardVideos, true,
            QStringLiteral("play.fill"), QStringLiteral("Animate all"), QString::fromUtf8(kMediaHint), true};
    return std::nullopt;
}

QString dockPriceSuffix(std::optional<double> estimate, bool loading, bool hasSnapshot, bool failed,
    const std::function<QString(const QString &)> &lookup, const QLocale &locale)
{
    // A usable estimate wins even while prices load, so the old figure stays up during a refresh.
    // An unusable one is treated like none.
    if (estimate && isUsablePrice(*estimate))
        return QStringLiteral("\u00B7 ") + formatCredits(*estimate, locale.bcp47Name())
            + QStringLiteral(" cr");
    // With neither a snapshot nor a failure, pricing has yet to give an answer, so the text says
    // calculating even when nothing is loading.
    if (!loading && (hasSnapshot || failed))
        return lookup(QStringLiteral("\u00B7 price unavailable"));
    return lookup(QStringLiteral("\u00B7 calculating\u2026"));
}

bool isBatchDisabled(const QString &activeStage, bool generationBusy,
    const std::optional<GenerationSourceOption> &imageSource, const std::optional<GenerationSourceOption> &stepSource,
    std::optional<double> estimate, bool pricingLoading)
{
    if (generationBusy)
        return true;
    if (activeStage == u"characters")
        return !imageSource;
    // Stricter than the price text: with an estimate of 12 and pricing still loading, the price
    // shows but the button stays disabled. Characters need only an image source.
    if (activeStage == u"frames" || activeStage == u"videos")
        return !stepSource || !estimate || pricingLoading;
    return true;
}

BatchRun runBatchAction(const QString &activeStage, qsizetype queuedItems)
{
    // Frames with 0 queued items ask for the estimate first, with 3 they start; characters start
    // whatever the count.
    if ((activeStage == u"frames" || activeStage == u"videos") && queuedItems == 0)
        return BatchRun::askEstimate;
    return BatchRun::start;
}

} // namespace tessary
