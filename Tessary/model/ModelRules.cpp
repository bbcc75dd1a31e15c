/*
 * Turns credit rates, scene orders, JSON arguments and remote configuration into figures, request
 * values and choices, keeping nothing between calls. Input that gives no usable answer comes back
 * as an empty optional or list, or falls back to a default, so callers test the result instead of
 * catching errors. The two video-length overloads share one split between seconds and minutes.
 * withProductionPurpose and ensuredThreadKey both take "production" as the purpose when none is
 * given, and those two defaults must stay the same.
 */
#include "Tessary/model/ModelRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/platform/LocaleFormat.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// The last length written in seconds: 120 still reads as seconds, 121 already reads as 2 minutes.
constexpr qint64 kLongestSecondsText = 120;

QString filled(const QString &format, qint64 number, const QString &language)
{
    // The translation is looked up with "%@" still in the format; putting the number in first
    // would make a different key for every figure.
    QString text = applicationText(format, language);
    text.replace(QStringLiteral("%@"), localeformat::wholeNumber(double(number), language));
    return text;
}

std::optional<QString> argumentText(const JSONValue::Object &arguments, const char *key)
{
    const auto found = arguments.find(QString::fromLatin1(key));
    if (found == arguments.end())
        return std::nullopt;
    const JSONValue &value = found->second;
    // Null, arrays and objects count as no argument, just like a missing key, so only scalars
    // reach the text of a key.
    if (!value.isString() && !value.isNumber() && !value.isBool())
        return std::nullopt;
    return value.plainText();
}

} // namespace

QString formatCompactNumber(double value, const QString &language)
{
    return localeformat::compactNumber(value, language);
}

std::optional<qint64> videoSecondsForCredits(std::optional<double> rate, double credits)
{
    // Written as !(rate > 0) so that a NaN rate is turned away along with zero and negative ones.
    if (!rate || !(*rate > 0) || !std::isfinite(credits) || credits < 0)
        return std::nullopt;
    // Rounds down so the figure never promises more than the credits buy: 100 credits at 8 per
    // second give 12.5, shown as 12.
    const double seconds = std::floor(credits / *rate);
    // Beyond 2^63 the figure means nothing (an absurdly small rate): no figure rather than an overflow.
    if (!std::isfinite(seconds) || seconds >= 9.2e18)
        return std::nullopt;
    return qint64(seconds);
}

QString videoLengthText(qint64 seconds, const QString &language)
{
    return videoLengthText(seconds, QStringLiteral("≈ %@ min of video"), QStringLiteral("≈ %@ s of video"), language);
}

QString videoLengthText(qint64 seconds, const QString &minutesFormat, const QString &secondsFormat, const QString &language)
{
    if (seconds <= kLongestSecondsText)
        return filled(secondsFormat, seconds, language);
    // Integer division drops the rest: 179 seconds read as 2 minutes, 180 as 3.
    return filled(minutesFormat, seconds / 60, language);
}

std::optional<QString> recommendedCreditPackID(const std::vector<WebCreditPack> &packs, std::optional<double> needed)
{
    if (!needed || packs.empty())
        return std::nullopt;
    std::vector<WebCreditPack> sorted = packs;
    // The sort is stable, so of two packs with equal credits that both cover the need, the one
    // listed first wins. With packs of 500, 100 and 1000, a need of 300 picks 500.
    std::stable_sort(sorted.begin(), sorted.end(), [](const WebCreditPack &a, const WebCreditPack &b) {
        return a.credits.value_or(0) < b.credits.value_or(0);
    });
    for (const auto &pack : sorted) {
        if (pack.credits.value_or(0) >= *needed)
            return pack.id;
    }
    // No pack covers the need, so the last and largest is offered: a need of 2000 against 500, 100
    // and 1000 gives 1000.
    return sorted.back().id;
}

std::optional<JSONValue> sceneMoveAnchor(const QString &moving, const QString &onto, const QStringList &order)
{
    if (moving == onto || !order.contains(moving) || !order.contains(onto))
        return std::nullopt;
    QStringList without = order;
    without.removeAll(moving);
    const qsizetype target = without.indexOf(onto);
    if (target < 0)
        return std::nullopt;
    const auto uidObject = [](const QString &uid) { return JSONValue::object({{QStringLiteral("uid"), uid}}); };
    // A scene dragged down lands after its target. In A B C D, moving A onto C anchors on C and
    // gives B C A D.
    if (order.indexOf(moving) < order.indexOf(onto))
        return uidObject(onto);
    // A scene dragged up takes its target's place, and the first place has no scene before it to
    // anchor on.
    if (target == 0)
        return JSONValue(QStringLiteral("start"));
    // The anchor is the scene just before the target. In A B C D, moving D onto B anchors on A and
    // gives A D B C.
    return uidObject(without.at(target - 1));
}

std::vector<StoryboardCreationOptionConfiguration> styleOptions(const JSONValue &styles,
    const std::function<std::optional<StoryboardCreationOptionConfiguration>(const JSONValue &)> &styleOption)
{
    std::vector<StoryboardCreationOptionConfiguration> options;
    const auto *array = styles.asArray();
    // Calling an empty std::function throws, so a missing reader yields no options instead.
    if (!array || !styleOption)
        return options;
    for (const auto &element : *array) {
        if (auto option = styleOption(element))
            options.push_back(std::move(*option));
    }
    return options;
}

JSONValue::Object withProductionPurpose(JSONValue::Object arguments, bool toolTakesPurpose)
{
    const QString key = QStringLiteral("purpose");
    // A purpose already present is kept whatever its value, even null; ensuredThreadKey reads that
    // null as "production".
    if (!toolTakesPurpose)
        arguments.erase(key);
    else if (!arguments.count(key))
        arguments.emplace(key, QStringLiteral("production"));
    return arguments;
}

std::optional<QString> ensuredThreadKey(const QString &scope, const JSONValue::Object &arguments)
{
    // Plain number text: a cache key must not change with the locale ("1,234" against "1234").
    const auto storyboard = argumentText(arguments, "storyboard_id");
    if (!storyboard || storyboard->isEmpty())
        return std::nullopt;
    // A call without a purpose shares its key with one that says "production": scope "s" and
    // storyboard 1234 give "s|1234|production" either way.
    const QString purpose = argumentText(arguments, "purpose").value_or(QStringLiteral("production"));
    return scope + u'|' + *storyboard + u'|' + purpose;
}

std::vector<ConnectorsCatalogConfiguration::Entry> connectorsCatalogEntries(const TessaryRemoteConfiguration &configuration)
{
    const auto &catalog = configuration.ui.connectorsCatalog;
    if (catalog && !catalog->entries.empty())
        return catalog->entries;
    return connectorsCatalogDefault().entries;
}

QStringList configuredAspectRatios(const TessaryRemoteConfiguration &configuration, CreationKind kind)
{
    // The picture list counts as soon as it is present: an empty one is returned empty, without
    // falling back to the general list.
    if (kind == CreationKind::image && configuration.ui.imageAspectRatios)
        return *configuration.ui.imageAspectRatios;
    return configuration.ui.aspectRatios;
}

VideoToolCapabilities videoToolCapabilities(const VideoCapabilityConfiguration &configuration)
{
    const auto flag = [](const std::optional<bool> &value) { return value.value_or(false); };
    // Limits never drop below one: absent, 0 and -3 all become 1, while 4 stays 4. Whether the
    // input is supported at all is told by the separate flags.
    const auto maximum = [](const std::optional<qint64> &value) { return value && *value >= 2 ? *value : qint64(1); };
    VideoToolCapabilities capabilities;
    capabilities.supportsReferences = flag(configuration.references);
    capabilities.supportsReferenceImages = flag(configuration.referenceImages);
    capabilities.supportsReferenceVideos = flag(configuration.referenceVideos);
    capabilities.supportsReferenceAudios = flag(configuration.referenceAudios);
    capabilities.supportsSourceVideo = flag(configuration.sourceVideo);
    capabilities.supportsFirstFrame = flag(configuration.firstFrame);
    capabilities.supportsLastFrame = flag(configuration.lastFrame);
    capabilities.supportsNativeAudio = flag(configuration.nativeAudio);
    capabilities.supportsElements = flag(configuration.elements);
    capabilities.supportsElementVideos = flag(configuration.elementVideos);
    capabilities.supportsVoiceReferences = flag(configuration.voiceReferences);
    capabilities.maximumReferences = maximum(configuration.maximumReferences);
    capabilities.maximumReferenceImages = maximum(configuration.maximumReferenceImages);
    capabilities.maximumReferenceVideos = maximum(configuration.maximumReferenceVideos);
    capabilities.maximumReferenceAudios = maximum(configuration.maximumReferenceAudios);
    capabilities.maximumElements = maximum(configuration.maximumElements);
    capabilities.maximumElementImages = maximum(configuration.maximumElementImages);
    capabilities.maximumVoiceReferences = maximum(configuration.maximumVoiceReferences);
    if (configuration.exclusiveReferenceGroups) {
        for (const auto &group : *configuration.exclusiveReferenceGroups) {
            std::vector<ReferenceRole> roles;
            for (const auto &name : group) {
                // Names that match no role are skipped, and the rest of the group still counts.
                if (const auto role = referenceRoleFromAliasKey(name))
                    roles.push_back(*role);
            }
            // A group left with no known role is dropped, so every group stored here has at least
            // one.
            if (!roles.empty())
                capabilities.exclusiveReferenceGroups.push_back(std::move(roles));
        }
    }
    // Support follows from the list being present, so an empty list still means the argument is
    // taken, with no ratios named.
    capabilities.supportsAspectRatio = configuration.aspectRatios.has_value();
    capabilities.aspectRatios = configuration.aspectRatios.value_or(QStringList());
    // A list or either bound alone is enough to support durations.
    capabilities.supportsDuration = configuration.durations || configuration.minimumDuration || configuration.maximumDuration;
    if (configuration.durations)
        capabilities.durations.assign(configuration.durations->begin(), configuration.durations->end());
    capabilities.minimumDuration = configuration.minimumDuration;
    capabilities.maximumDuration = configuration.maximumDuration;
    // An explicit flag wins over the list: false switches resolution off even when resolutions are
    // given, though the list is still copied. Without a flag, the list's presence decides. Bitrate
    // follows the same rule.
    capabilities.supportsResolution = configuration.supportsResolution.value_or(configuration.resolutions.has_value());
    capabilities.resolutions = configuration.resolutions.value_or(std::vector<StudioChoiceConfiguration>());
    capabilities.supportsBitrate = configuration.supportsBitrate.value_or(configuration.bitrates.has_value());
    capabilities.bitrates = configuration.bitrates.value_or(std::vector<StudioChoiceConfiguration>());
    return capabilities;
}

} // namespace tessary
