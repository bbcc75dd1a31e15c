/*
 * Turns the pricing state into the texts of the estimate box, leaving a line unset when there is
 * nothing to say. The price part picks one of headline, waiting text or neither; the time to shoot
 * and the error are then filled in independently of it. Texts pass through the given lookup before
 * their values are inserted.
 */
#include "Tessary/storyboard/ui/production/EstimatePanelRules.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/platform/CreditFigures.h"
#include "Tessary/storyboard/ui/production/ProductionBatches.h"
#include "Tessary/storyboard/ui/production/ProductionLabels.h"

namespace tessary {

QString estimateEngineLabel(const QString &activeStage, const QString &engineID,
    const std::function<QString(const QString &id)> &imageEngineLabel)
{
    // An empty label function counts as having no labels, since calling it would throw.
    if (activeStage == QLatin1String("videos") || !imageEngineLabel)
        return engineID;
    return imageEngineLabel(engineID);
}

EstimatePanelTexts estimatePanelTexts(const EstimatePanelInputs &inputs,
    const std::function<QString(const QString &)> &lookup, const QLocale &locale)
{
    EstimatePanelTexts texts;
    texts.loading = inputs.loading;
    // An estimate already at hand wins over loading, so the headline stays up while prices are
    // fetched again.
    if (inputs.estimate && inputs.pricing) {
        const StoryboardPricingSnapshot &pricing = *inputs.pricing;
        const QString engine = pricing.engine
            ? estimateEngineLabel(inputs.activeStage, *pricing.engine, inputs.imageEngineLabel)
            : lookup(QStringLiteral("project engine"));
        texts.headline = mcp::fillFormat(lookup(QStringLiteral("%lld scenes · %@ · %@ cr")),
            {QString::number(pricing.batchSceneIDs.size()), engine,
                formatCredits(*inputs.estimate, locale.bcp47Name())});
        // Every batch scene priced (an empty batch too) and a balance to measure it against.
        const std::optional<double> total = batchTotal(pricing);
        // The balance must be above zero because it is the divisor. A total of 30 against a
        // balance of 120 passes on 25.
        if (total && pricing.balance && *pricing.balance > 0)
            texts.share = balanceShareText(100 * *total / *pricing.balance);
    } else if (inputs.loading) {
        texts.waiting = lookup(QStringLiteral("Getting prices from the server…"));
    } else if (!inputs.error) {
        // With an error and no estimate, the waiting text stays unset and the error line speaks
        // alone.
        texts.waiting = lookup(QStringLiteral("Estimate unavailable for the selected generator"));
    }
    if (inputs.activeStage == QLatin1String("videos")) {
        if (inputs.shootETA)
            texts.shootTime = mcp::fillFormat(lookup(QStringLiteral("Shooting what is left takes about %lld min.")),
                {QString::number(*inputs.shootETA)});
        else if (inputs.shootETALoaded)
            texts.shootTime = lookup(QStringLiteral("Render time: no estimate provided by the server"));
    }
    texts.error = inputs.error;
    return texts;
}

} // namespace tessary
