#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StoryboardCreationConfiguration.h"
#include "Tessary/config/TessaryRemoteConfiguration.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/model/AppModelTypes.h"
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

// A credit amount as every screen writes it: a whole number (ties to even) grouped as the interface language
// does, whatever the system region; no unit.
[[nodiscard]] QString formatCredits(double credits, const QString &language);
// The figure a price is shown as: whole credits as they are, anything else rounded up to the tenth, so a price
// never reads lower than the amount sent for it (0.4 reads 0.4, 12.5 reads 12.5, 12.41 reads 12.5).
[[nodiscard]] double shownPrice(double credits);
// A balance shown beside a price: the same form rounded down to the tenth, so that a shortfall worked out from the
// two shown figures is never below the real one.
[[nodiscard]] double shownBalance(double credits);
// A price as every sheet and button writes it: shownPrice with one fraction digit when it has one, grouped as the
// interface language does; no unit. Whole prices read as formatCredits writes them.
[[nodiscard]] QString formatPrice(double credits, const QString &language);
// A balance beside a price: shownBalance written as formatPrice writes a price.
[[nodiscard]] QString formatBalanceBesidePrice(double credits, const QString &language);
// A count for tight places: as formatCredits below 10000 in magnitude, compact names from there ("12K", "15.3K").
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
