#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
#include "Tessary/platform/CreditFigures.h" // formatCredits: every credit figure
#include "Tessary/storyboard/data/StoryboardReading.h" // httpsURL

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

// Pure rules of the model: credit figures, request shaping for the storyboard workspace and story chat, the
// default video capabilities and the directors offered on the home shelves. No state, no input or output.
namespace tessary {

// --- Credit figures

// A count (no credits) for tight places: whole below 10000 in magnitude, compact names from there ("12K", "15.3K").
[[nodiscard]] QString formatCompactNumber(double value, const QString &language);
// Whole seconds of video `credits` buy at `rate` credits per second; none without a positive rate, for negative
// or non-finite credits, or when the figure does not fit in 64 bits.
[[nodiscard]] std::optional<qint64> videoSecondsForCredits(std::optional<double> rate, double credits);
// "≈ <n> s of video" up to 120 s, else "≈ <whole minutes> min of video", the format translated first.
[[nodiscard]] QString videoLengthText(qint64 seconds, const QString &language);
// The same split with the caller's formats (each with one "%@").
[[nodiscard]] QString videoLengthText(qint64 seconds, const QString &minutesFormat, const QString &secondsFormat,
    const QString &language);
// The pack to highlight for a shortfall: the smallest (absent credits count as 0) that covers it, else the largest.
[[nodiscard]] std::optional<QString> recommendedCreditPackID(const std::vector<WebCreditPack> &packs,
    std::optional<double> needed);

// --- Storyboard and story-chat request shaping

// The "after" argument of `move_scene` for dropping scene `moving` onto scene `onto`: "start" or {"uid": ...};
// none when there is nothing to do.
[[nodiscard]] std::optional<JSONValue> sceneMoveAnchor(const QString &moving, const QString &onto, const QStringList &order);
// The style options of a `list_styles` answer's "styles" value, each read by `styleOption` (unreadable ones
// skipped); nothing unless it is an array.
[[nodiscard]] std::vector<StoryboardCreationOptionConfiguration> styleOptions(const JSONValue &styles,
    const std::function<std::optional<StoryboardCreationOptionConfiguration>(const JSONValue &)> &styleOption);
// Adds "purpose": "production" when the tool takes a purpose and none is given; drops it when the tool takes none.
[[nodiscard]] JSONValue::Object withProductionPurpose(JSONValue::Object arguments, bool toolTakesPurpose);
// "<scope>|<storyboard id>|<purpose>" for the cache of `storychat_ensure_thread`; none without a storyboard id.
[[nodiscard]] std::optional<QString> ensuredThreadKey(const QString &scope, const JSONValue::Object &arguments);

// --- Choices the configuration offers

// The connectors catalogue: the configuration's entries when it lists any, else the built-in ones.
[[nodiscard]] std::vector<ConnectorsCatalogConfiguration::Entry> connectorsCatalogEntries(
    const TessaryRemoteConfiguration &configuration);
// The aspect ratios a draft may use when the selected tool names none: the configuration's lists (the picture
// list for pictures when it has one).
[[nodiscard]] QStringList configuredAspectRatios(const TessaryRemoteConfiguration &configuration, CreationKind kind);

// --- Default video capabilities

[[nodiscard]] VideoToolCapabilities videoToolCapabilities(const VideoCapabilityConfiguration &configuration);

} // namespace tessary
