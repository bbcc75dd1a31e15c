#pragma once

#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// The "Run estimate" panel of the Frames and Video steps without a screen: what the server's price of the next
// batch and its shooting time read as, and the texts shown while they are missing. Texts are English interface
// texts passed through `lookup`. Pure; any thread (the lookup's own rules aside).
namespace tessary {

// The name of a priced engine as a step shows it: the id itself on "videos" (clip engines are named by id), else the
// image engine's label (an unknown id shows as the label lookup words it).
[[nodiscard]] QString estimateEngineLabel(const QString &activeStage, const QString &engineID,
    const std::function<QString(const QString &id)> &imageEngineLabel);

struct EstimatePanelInputs {
    QString activeStage;
    std::optional<StoryboardPricingSnapshot> pricing;
    // The server's price of the next batch (none unless priced for this film, account, kind and source).
    std::optional<double> estimate;
    bool loading = false;
    std::optional<QString> error;
    std::optional<int> shootETA;
    bool shootETALoaded = false;
    std::function<QString(const QString &id)> imageEngineLabel;
};

struct EstimatePanelTexts {
    // The spinner shows and the refresh waits.
    bool loading = false;
    // "7 scenes · <engine> · 84 cr", with the batch's share of a positive balance under it.
    std::optional<QString> headline;
    std::optional<QString> share;
    // Without a price: "Getting prices from the server…" while a pass runs, else the unavailable text unless an
    // error says more.
    std::optional<QString> waiting;
    // The Video step's line of the time to shoot what is left.
    std::optional<QString> shootTime;
    // The last pass's error, shown whether or not a price is.
    std::optional<QString> error;

    bool operator==(const EstimatePanelTexts &) const = default;
};
// `locale` formats the credits (the interface language's); the share uses the share's own format.
[[nodiscard]] EstimatePanelTexts estimatePanelTexts(const EstimatePanelInputs &inputs,
    const std::function<QString(const QString &)> &lookup, const QLocale &locale);

} // namespace tessary
