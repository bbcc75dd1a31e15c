#pragma once

#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StrictDecoding.h"
#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/JSONValue.h"

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One showcase example. Until the directors home reads showcase items in full, an item is the raw object,
// accepted when it carries a non-empty string `id`.
struct ShowcaseItem {
    QString id;
    JSONValue raw;

    bool operator==(const ShowcaseItem &) const = default;

    [[nodiscard]] static std::optional<ShowcaseItem> fromJSON(const JSONValue &json);
    // Every member holding an array becomes a section of the items that read; empty sections are left out.
    [[nodiscard]] static std::map<QString, std::vector<ShowcaseItem>> sections(const JSONValue &json);
};

struct DurationRangeConfiguration {
    qint64 minimum = 0;
    qint64 maximum = 0;
    qint64 defaultValue = 0;

    bool operator==(const DurationRangeConfiguration &) const = default;
    [[nodiscard]] static DurationRangeConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

// Reads an https address from a member of an object, tolerantly: anything but a string whose scheme is
// written "https" exactly gives absent.
[[nodiscard]] std::optional<ConfigurationURL> decodeHTTPSURL(const JSONValue::Object *object, QStringView key);

// Pictures and clips of the home screen's tiles; read tolerantly (in JSON the bare array of cards).
struct HomeCardsConfiguration {
    struct Card {
        std::optional<QString> id;
        std::optional<ConfigurationURL> poster;
        std::optional<ConfigurationURL> loop;
        std::optional<QString> aspect;

        bool operator==(const Card &) const = default;
        [[nodiscard]] static Card fromJSON(const JSONValue &json);
        [[nodiscard]] JSONValue toJSON() const;
    };

    std::vector<Card> cards;

    bool operator==(const HomeCardsConfiguration &) const = default;
    [[nodiscard]] static HomeCardsConfiguration fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;

    // The first card of that id (exact) that has a poster or a loop.
    [[nodiscard]] std::optional<Card> card(const QString &id) const;
};

struct WelcomeReelConfiguration {
    std::optional<ConfigurationURL> poster;
    std::optional<ConfigurationURL> loop;

    bool operator==(const WelcomeReelConfiguration &) const = default;
    [[nodiscard]] static WelcomeReelConfiguration fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// The service's content host, where the built-in media lie.
inline constexpr char kContentHost[] = "cdn.vemaris.com";

[[nodiscard]] const WelcomeReelConfiguration &welcomeReelDefault();

// What the create screens offer (strict, except the home cards, welcome reel and connectors catalogue).
struct StudioUIConfiguration {
    std::vector<CreationKind> enabledCreationKinds;
    QStringList aspectRatios;
    std::optional<QStringList> imageAspectRatios;
    std::optional<std::vector<StudioChoiceConfiguration>> imageQualities;
    std::optional<std::vector<StudioChoiceConfiguration>> imageResolutions;
    std::optional<std::vector<StudioChoiceConfiguration>> imageBackgrounds;
    std::optional<qint64> maximumImageCount;
    std::optional<std::vector<StudioChoiceConfiguration>> videoResolutions;
    std::optional<std::vector<StudioChoiceConfiguration>> videoBitrates;
    std::optional<VideoCapabilityConfiguration> videoDefaultCapabilities;
    std::map<QString, DurationRangeConfiguration> durationRanges;
    std::map<QString, QString> defaultPrompts;
    std::map<QString, QString> headlines;
    std::optional<HomeCardsConfiguration> homeCards;
    std::optional<WelcomeReelConfiguration> welcomeReel;
    std::optional<ConnectorsCatalogConfiguration> connectorsCatalog;
    std::optional<JSONValue> showcase;
    std::optional<JSONValue> homeReels;

    bool operator==(const StudioUIConfiguration &) const = default;
    [[nodiscard]] static StudioUIConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;

    // The headline of a kind, or the kind's raw value when none is configured.
    [[nodiscard]] QString headline(CreationKind kind) const;
    // The duration range of a kind, when configured.
    [[nodiscard]] std::optional<DurationRangeConfiguration> durationRange(CreationKind kind) const;
    // The sections of `showcase.sections`; none when absent or empty.
    [[nodiscard]] std::optional<std::map<QString, std::vector<ShowcaseItem>>> showcaseSections() const;
};

// Feature switches; all four required.
struct FeatureConfiguration {
    bool customProviders = false;
    bool referenceImages = false;
    bool videoFirstLastFrames = false;
    bool creditConfirmation = false;

    bool operator==(const FeatureConfiguration &) const = default;
    [[nodiscard]] static FeatureConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;
};

} // namespace tessary
