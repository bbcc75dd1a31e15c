/*
 * Holds the decisions behind the provider bar's engine choices as functions of their arguments,
 * with no stored state. pickEngine() selects the question a pick leads to, engineRows() and
 * engineModes() prepare what the column shows, and engineSwitchMessage() and russianAdviceNames()
 * supply wording. A mode makes a round trip: engineModes() presents a stored setting as text
 * values, and engineSettingChoice() turns a chosen text back into the form in which it is stored.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarEngineRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/projects/ProjectVideoSettingsReading.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"
#include "Tessary/storyboard/ui/workspace/EngineSwitcher.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

namespace tessary::providerbar {

namespace {

QString text(const char *english, const QString &language)
{
    return applicationText(QString::fromUtf8(english), language);
}

// A mode's value as text: a string as it is, a number or a bool in its plain form; none for anything else.
std::optional<QString> modeText(const JSONValue::Object &settings, const QString &key)
{
    const auto found = settings.find(key);
    // A missing key gives no text, which later leaves every chip of the row inactive.
    return found == settings.end() ? std::nullopt : found->second.plainText();
}

} // namespace

// The order of the tests matters. Picking the current engine ends at once, even when the Russian
// alert would apply. The alert needs all three conditions: Russian speech, an engine that is not
// among the best at it, and Grok on offer. Everything else gets the plain confirmation, including
// a first pick when no engine is set.
EnginePick pickEngine(const VideoEngineChoice &engine, const std::optional<QString> &currentEngine,
    const ProjectVideoSettings &video)
{
    if (currentEngine && engine.value == *currentEngine)
        return EnginePick::nothing;
    if (isRussianSpeech(video.speechLanguage) && !speaksRussianBest(engine.value) && offersGrok(video))
        return EnginePick::russianAlert;
    return EnginePick::confirmation;
}

std::optional<double> currentEngineRate(const std::optional<StoryboardPricingSnapshot> &pricing,
    const std::vector<StoryboardScene> &scenes)
{
    // A snapshot of another media kind is ignored, since its prices say nothing about a second of
    // video.
    if (!pricing || pricing->kind != StoryboardMediaType::video)
        return std::nullopt;
    return pricing->medianCostPerSecond(scenes);
}

std::vector<EngineRow> engineRows(const ProjectVideoSettings &video, const std::optional<QString> &currentEngine,
    const std::map<QString, double> &rates, const std::optional<double> &currentRate,
    const std::optional<QString> &busyKey, const QString &loneNote)
{
    std::vector<EngineRow> rows;
    // An empty list still shows the engine in use as one selected card. With no current engine
    // either, there is nothing to show and the result is empty.
    if (video.engines.empty()) {
        if (!currentEngine)
            return rows;
        EngineRow lone;
        lone.engine.value = *currentEngine;
        // The label stored with the film wins; otherwise one is derived from the engine's value.
        lone.engine.label = video.engineLabel.value_or(engineLabel(*currentEngine));
        lone.engine.note = loneNote;
        lone.selected = true;
        lone.lone = true;
        lone.creditsPerSecond = currentRate;
        rows.push_back(std::move(lone));
        return rows;
    }
    const bool writingEngine = busyKey && *busyKey == u"engine";
    for (const VideoEngineChoice &engine : video.engines) {
        EngineRow row;
        row.engine = engine;
        row.selected = currentEngine && engine.value == *currentEngine;
        // Set on all rows alike; the option card narrows it to the selected one when it decides
        // whether to spin.
        row.busy = writingEngine;
        // The film's own rate wins over the table for the current engine. With a table rate of 10
        // and a current rate of 12, the selected card shows 12, while the other cards keep their
        // table rates. An engine with neither has no price.
        if (row.selected && currentRate) {
            row.creditsPerSecond = currentRate;
        } else if (const auto rate = rates.find(engine.value); rate != rates.end()) {
            row.creditsPerSecond = rate->second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString engineSwitchMessage(const VideoEngineChoice &engine, const QString &language)
{
    // The note and the resolutions each take a line of their own and are left out when absent, so
    // the message has one to three lines. Resolutions "720p" and "1080p" end it with "Resolutions:
    // 720p, 1080p".
    QStringList lines;
    lines << mcp::fillFormat(text("Every scene of the film moves to %@. Scenes longer or shorter than it can shoot are "
                                  "adjusted to its limits. Clips already shot stay; the price of the rest is "
                                  "recalculated by the server. Nothing is shot or charged now.",
                                 language),
        {engine.label});
    if (engine.note)
        lines << *engine.note;
    if (!engine.resolutions.isEmpty())
        lines << mcp::fillFormat(text("Resolutions: %@", language), {engine.resolutions.join(QStringLiteral(", "))});
    return lines.join(u'\n');
}

EngineModes engineModes(const std::optional<QString> &currentEngine, const JSONValue::Object &engineSettings,
    const JSONValue::Object &metadata, const std::optional<StoryboardProjectSnapshot> &snapshot,
    const QString &language)
{
    EngineModes modes;
    // The switch exists only if the project's limits allow toggling. Then a missing setting counts
    // as off, which differs from no value at all: off shows a switch, no value hides it.
    if (snapshot && snapshot->limits.audioMode == u"toggle") {
        const auto audio = engineSettings.find(QStringLiteral("audio"));
        modes.audio = audio != engineSettings.end() && audio->second.asBool() == true;
    }
    // No current engine becomes an empty name, which matches none of the tests below, so no rows
    // are added.
    const QString engine = currentEngine.value_or(QString());
    if (engine == u"veo31") {
        modes.rows.push_back(ModeRow{QStringLiteral("veo_mode"),
            {QStringLiteral("lite"), QStringLiteral("fast"), QStringLiteral("pro")},
            {QStringLiteral("Lite"), QStringLiteral("Fast"), QStringLiteral("Pro")},
            modeText(engineSettings, QStringLiteral("veo_mode")), providerBarColor(ProviderBarColor::mint), {}});
    }
    // A prefix test, so every engine whose value begins with "kling" shares this row, while the
    // other two rows ask for an exact value.
    if (engine.startsWith(u"kling")) {
        modes.rows.push_back(ModeRow{QStringLiteral("kling_mode"), {QStringLiteral("standard"), QStringLiteral("pro")},
            {text("Standard", language), QStringLiteral("Pro")}, modeText(engineSettings, QStringLiteral("kling_mode")),
            StoryboardPalette::orange(), {}});
    }
    if (engine == u"seedance2") {
        // Stored as a bool but offered as two chips. Anything other than true, a missing entry
        // included, marks "standard", so this row always has an active chip.
        const auto fast = engineSettings.find(QStringLiteral("seedance2_fast"));
        const bool isFast = fast != engineSettings.end() && fast->second.asBool() == true;
        modes.rows.push_back(ModeRow{QStringLiteral("seedance2_fast"), {QStringLiteral("standard"), QStringLiteral("fast")},
            {text("Standard", language), text("Fast", language)},
            isFast ? QStringLiteral("fast") : QStringLiteral("standard"), StoryboardPalette::purple(), {}});
        // Read from the metadata, not from the engine settings like the other rows;
        // isMetadataMode() must name the same key. Without a stored value "first_frame" is marked
        // as active.
        const QString mode = modeText(metadata, QStringLiteral("seedance2_mode")).value_or(QStringLiteral("first_frame"));
        modes.rows.push_back(ModeRow{QStringLiteral("seedance2_mode"),
            {QStringLiteral("first_frame"), QStringLiteral("references")},
            {text("First Frame", language), text("Reference", language)}, mode, StoryboardPalette::purple(),
            mode == u"references"
                ? text("Reference mode: no first frames; each clip is made from the prompt, the references and the "
                       "characters' photos.",
                      language)
                : text("First Frame mode: a frame is drawn for each scene first, then animated.", language)});
    }
    return modes;
}

// Tells a writer of modes which keys belong in the metadata. A new metadata row in engineModes()
// has to be added here too.
bool isMetadataMode(const QString &key)
{
    return key == u"seedance2_mode";
}

JSONValue::Object engineSettingChoice(const QString &key, const QString &value)
{
    // Reverses the mapping of engineModes(): "fast" is stored as true and "standard" as false.
    // Other keys keep their text, so "kling_mode" with "pro" gives the string "pro".
    if (key == u"seedance2_fast")
        return {{key, JSONValue(value == u"fast")}};
    return {{key, JSONValue(value)}};
}

std::optional<RussianAdviceNames> russianAdviceNames(const ProjectVideoSettings &video,
    const std::optional<QString> &currentEngine)
{
    // The lines below dereference currentEngine, so they rely on showsRussianAdvice() being false
    // when there is none.
    if (!showsRussianAdvice(video, currentEngine))
        return std::nullopt;
    // Starts with the raw engine value as the name, which remains if the list has no such engine.
    // Otherwise the label of the first match replaces it.
    RussianAdviceNames names{*currentEngine, grokEngineLabel(video)};
    for (const VideoEngineChoice &engine : video.engines) {
        if (engine.value == *currentEngine) {
            names.engine = engine.label;
            break;
        }
    }
    return names;
}

} // namespace tessary::providerbar
