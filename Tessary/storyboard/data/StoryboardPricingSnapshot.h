#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

struct StoryboardScene;

// The result of one pricing pass over the open storyboard for one media type.
struct StoryboardPricingSnapshot {
    QString scope;
    QString projectID;
    StoryboardMediaType kind = StoryboardMediaType::video;
    QDateTime fetchedAt;
    std::optional<double> balance; // a balance that is not a number never equals anything
    std::optional<QString> engine;
    QStringList resolutions;
    std::map<QString, double> costs; // credits per scene uid
    std::map<QString, double> shares;
    std::map<QString, QString> errors;
    QStringList batchSceneIDs;

    // The median credits per second of the scenes that have a positive duration and cost and no resolution or
    // provider of their own.
    [[nodiscard]] std::optional<double> medianCostPerSecond(const std::vector<StoryboardScene> &scenes) const;
    // The median credits per second of a quote priced at the given resolution.
    [[nodiscard]] static std::optional<double> costAtResolution(const JSONValue::Object &quote,
                                                                const QString &resolution);
    // The median rate of a quote priced as the given engine ("video": credits per second) or image provider (any
    // other kind: credits per item).
    [[nodiscard]] static std::optional<double> parseQuote(const JSONValue::Object &quote, const QString &kind,
                                                          const QString &engineOrProvider);

    bool operator==(const StoryboardPricingSnapshot &) const = default;
};

// The median of the pricing arithmetic: the element at n / 2 of the sorted values, so an even count gives the upper
// of the two middle values; none for no values.
[[nodiscard]] std::optional<double> upperMedian(std::vector<double> values);

// The arguments of a per-scene price question or generation request, with a new operation id on every call.
[[nodiscard]] JSONValue::Object sceneGenerationArguments(const QString &storyboardID, const QString &sceneUID,
                                                         StoryboardMediaType kind);

// A JSON number, or a string that is wholly a decimal number, when finite and not negative; none otherwise.
[[nodiscard]] std::optional<double> nonNegativeNumber(const JSONValue &value);

// The most credits anything the service sells can cost. A number above it is no price: it comes from a broken or
// hostile reply, and near the 64-bit edge it would wrap where it becomes whole credits.
inline constexpr double kLargestPriceCredits = 1e9;
// Whether credits held are a price: finite, from 0 up to the largest price.
[[nodiscard]] bool isUsablePrice(double credits);
// A price read from a reply: a JSON number, or a string that is wholly a decimal number, that is a usable price;
// negative zero reads as 0. None otherwise.
[[nodiscard]] std::optional<double> priceCredits(const JSONValue &value);

// The short price text after a storyboard action: " · 12 cr.", " · calculating…" or " · price unavailable".
// Credits are written in the interface language's number style.
[[nodiscard]] QString storyboardPriceSuffix(std::optional<double> credits, bool calculating);
[[nodiscard]] QString storyboardPriceSuffix(std::optional<double> credits, bool calculating, const QLocale &locale);

} // namespace tessary
