#pragma once

#include "Tessary/config/ConnectorsCatalog.h"
#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StrictDecoding.h"
#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/config/ToolPolicy.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// One showcase example: a finished picture, clip or sound with the prompt, model and settings that made it. Read from
// the configuration's `showcase.sections` and the built-in document (":/showcase.json") by the same rules: an item
// needs a non-empty id and a kind; addresses are https only; a picture needs its poster, a clip its poster or loop,
// a sound its audio. Texts are read in their plain form.
struct ShowcaseItem {
    enum class Kind { image, video, audio };
    using Sections = std::map<QString, std::vector<ShowcaseItem>>;

    QString id;
    Kind kind = Kind::image;
    QString title;
    QString prompt;
    std::optional<QString> model;
    std::optional<QString> modelLabel;
    std::optional<QString> aspect;
    std::optional<QUrl> poster;
    std::optional<QUrl> loop;
    std::optional<QUrl> video;
    std::optional<QUrl> audio;
    std::optional<QUrl> reference;
    // Lower-cased language codes the example is meant for; empty: every language.
    QStringList languages;
    JSONValue::Object settings;
    std::optional<QString> voiceName;
    std::optional<QString> director;
    std::optional<QString> tool;

    bool operator==(const ShowcaseItem &) const = default;

    // The kind by its exact raw value ("image", "video", "audio").
    [[nodiscard]] static std::optional<Kind> kindFromText(const QString &text);
    [[nodiscard]] static QString kindText(Kind kind);
    // The item, or none when the value is not an object or the rules drop it.
    [[nodiscard]] static std::optional<ShowcaseItem> fromJSON(const JSONValue &json);
    // Each member of `json` (the "sections" object) holding an array becomes a section of the items that read, in
    // their order; empty sections are left out; anything but an object gives none.
    [[nodiscard]] static Sections sections(const JSONValue &json);
    // The built-in document's sections, read once per process (empty when it is missing or unreadable).
    [[nodiscard]] static const Sections &builtInSections();
    // The items of a section: the configured list when it has one (never mixed with the built-in one), else the
    // built-in list; then those meant for `language` (its first two letters, lower-cased, begin one of the item's
    // languages, or the item has none).
    [[nodiscard]] static std::vector<ShowcaseItem> items(const QString &section, const Sections *configured,
        const QString &language);
    // The shape as width / height ("16:9" about 1.778); 1 when `aspect` is not two positive numbers.
    [[nodiscard]] double ratio() const;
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

// The items of a section for the configuration in use: its showcase sections are read once per configuration
// revision (again when the showcase member itself differs), the built-in ones once per process. Main thread only.
[[nodiscard]] std::vector<ShowcaseItem> showcaseItems(const QString &revision, const StudioUIConfiguration &ui,
    const QString &section, const QString &language);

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
