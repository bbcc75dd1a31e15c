/*
 * Derives credit prices from scenes and quotes, and words them as a price suffix. The snapshot's
 * methods each collect one rate per qualifying scene, pass it through addRate and reduce the list
 * with upperMedian, so having no usable rate gives an empty result and not zero. One range check,
 * isUsablePrice, serves both the parsing of a price and its display. The arguments for a scene
 * generation call are built here as well.
 */
#include "Tessary/storyboard/data/StoryboardPricingSnapshot.h"

#include "Tessary/platform/CreditFigures.h"
#include "Tessary/platform/TextForms.h"
#include "Tessary/storyboard/data/StoryboardReading.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/data/StoryboardTexts.h"

#include <cmath>

namespace tessary {

using namespace storyboardjson;

namespace {

// A rate goes into a median only when it is a finite number: a huge price over a tiny duration overflows to
// infinity, which would be shown as a price.
void addRate(std::vector<double> &rates, double rate)
{
    if (std::isfinite(rate))
        rates.push_back(rate);
}

} // namespace

// Takes a copy because sorting reorders it. With an even count the upper of the two middle values
// is returned, so {2, 4, 6, 8} gives 6 and not 5, and the result is always one of the inputs. NaN
// must be kept out, since it breaks the ordering std::sort relies on; addRate does that for the
// callers here.
std::optional<double> upperMedian(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<double> StoryboardPricingSnapshot::medianCostPerSecond(const std::vector<StoryboardScene> &scenes) const
{
    std::vector<double> rates;
    for (const StoryboardScene &scene : scenes) {
        // Guards the division below, where 30 credits over 8 seconds add a rate of 3.75.
        if (scene.duration <= 0)
            continue;
        const auto cost = costs.find(scene.uid);
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // costs; "<= 0" would let it through.
        if (cost == costs.end() || !(cost->second > 0))
            continue;
        // A scene with its own resolution or provider is priced differently from the project's default.
        const auto resolution = text(scene.cardFields, u"video_resolution");
        const auto provider = text(scene.cardFields, u"video_provider");
        if ((resolution && !resolution->isEmpty()) || (provider && !provider->isEmpty()))
            continue;
        addRate(rates, cost->second / double(scene.duration));
    }
    return upperMedian(std::move(rates));
}

std::optional<double> StoryboardPricingSnapshot::costAtResolution(const JSONValue::Object &quote,
                                                                  const QString &resolution)
{
    // A quote that does not name its resolution is refused too, since an empty optional is unequal
    // to any text.
    if (text(quote, u"priced_at_resolution") != resolution)
        return std::nullopt;
    std::vector<double> rates;
    if (const JSONValue::Array *scenes = arrayMember(quote, u"scenes")) {
        for (const JSONValue &element : *scenes) {
            const JSONValue::Object *scene = element.asObject();
            const JSONValue::Object *video = scene ? objectMember(*scene, u"video") : nullptr;
            // The scene's own resolution must match as well, so a quote priced at "1080p" skips a
            // scene whose video says "720p".
            if (!video || text(*video, u"resolution") != resolution)
                continue;
            const auto credits = number(*video, u"credits_if_reshot");
            const auto duration = number(*video, u"duration");
            if (!credits || !(*credits > 0) || !duration || !(*duration > 0))
                continue;
            addRate(rates, *credits / *duration);
        }
    }
    return upperMedian(std::move(rates));
}

std::optional<double> StoryboardPricingSnapshot::parseQuote(const JSONValue::Object &quote, const QString &kind,
                                                            const QString &engineOrProvider)
{
    // Only "video" is priced per second. Any other kind is read as a picture price, one amount per
    // scene: 12 credits with a duration of 6 count as 2 for a video and as 12 otherwise.
    const bool video = kind == QLatin1String("video");
    if (text(quote, video ? u"priced_as_engine" : u"priced_as_image_provider") != engineOrProvider)
        return std::nullopt;
    std::vector<double> rates;
    if (const JSONValue::Array *scenes = arrayMember(quote, u"scenes")) {
        for (const JSONValue &element : *scenes) {
            const JSONValue::Object *scene = element.asObject();
            if (!scene || scene->empty())
                continue;
            // The kind doubles as the member name, so it must be spelled as the quote spells it.
            const JSONValue::Object *price = objectMember(*scene, kind);
            if (!price || price->empty())
                continue;
            const auto credits = number(*price, u"credits_if_reshot");
            if (!credits || !(*credits > 0))
                continue;
            if (!video) {
                addRate(rates, *credits);
                continue;
            }
            const auto duration = number(*price, u"duration");
            if (!duration || !(*duration > 0))
                continue;
            addRate(rates, *credits / *duration);
        }
    }
    return upperMedian(std::move(rates));
}

JSONValue::Object sceneGenerationArguments(const QString &storyboardID, const QString &sceneUID,
                                           StoryboardMediaType kind)
{
    // Each call makes a new op_id, so two calls for the same scene give different arguments. A
    // caller that needs the same id twice must keep the object.
    return JSONValue::Object{
        {QStringLiteral("storyboard_id"), storyboardID},
        {QStringLiteral("scene"), JSONValue(JSONValue::Object{{QStringLiteral("uid"), sceneUID}})},
        {QStringLiteral("kind"), storyboardMediaTypeText(kind)},
        {QStringLiteral("confirm"), false},
        {QStringLiteral("op_id"), newUUIDText()},
    };
}

// Has no upper limit, unlike priceCredits, so a caller that shows the amount as a price still
// needs isUsablePrice.
std::optional<double> nonNegativeNumber(const JSONValue &value)
{
    const auto amount = value.doubleValue();
    if (!amount || !std::isfinite(*amount) || *amount < 0)
        return std::nullopt;
    return amount;
}

bool isUsablePrice(double credits)
{
    // Both ends are included, so zero is a valid price and differs from having none.
    return std::isfinite(credits) && credits >= 0 && credits <= kLargestPriceCredits;
}

std::optional<double> priceCredits(const JSONValue &value)
{
    const auto amount = value.doubleValue();
    if (!amount || !isUsablePrice(*amount))
        return std::nullopt;
    // Negative zero passes the range check; adding 0.0 makes it plain zero, so no minus sign can
    // reach the displayed price. Other amounts are unchanged.
    return *amount + 0.0;
}

QString storyboardPriceSuffix(std::optional<double> credits, bool calculating, const QLocale &locale)
{
    // A price that is not a usable price is no price: never " · nan cr.", " · inf cr." or a 20-digit amount.
    if (!credits || !isUsablePrice(*credits)) {
        // The calculating flag matters only without a usable price, so a known price stays visible
        // while a new one is being worked out.
        return storyboardLocalized(calculating ? storyboardtext::priceCalculating : storyboardtext::priceUnavailable);
    }
    return QStringLiteral(" \u00B7 ") + formatCredits(*credits, locale.bcp47Name()) + u' '
        + storyboardLocalized(storyboardtext::creditsUnit);
}

} // namespace tessary

namespace tessary {

QString storyboardPriceSuffix(std::optional<double> credits, bool calculating)
{
    // Asks for the interface locale on each call and keeps no copy, leaving the other overload
    // usable with an explicit locale.
    return storyboardPriceSuffix(credits, calculating, interfaceLocale());
}

} // namespace tessary
