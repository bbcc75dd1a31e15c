/*
 * Turns the project's settings, its snapshot and the pricing pass into the values the bar shows,
 * keeping no state between calls. For engine, image provider and resolution a project value wins
 * and the snapshot's text is the fallback, where blank counts as absent. summaryRow expects the
 * current engine, image provider and aspect already worked out in its inputs, but reads music,
 * lighting, seamless frames and the resolution fallback itself.
 */
#include "Tessary/storyboard/ui/providerbar/ProviderBarRules.h"

#include "Tessary/config/LocalizedText.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarLookups.h"
#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

#include <algorithm>

namespace tessary::providerbar {

namespace {

// A text trimmed of white space and line breaks; none when nothing is left.
std::optional<QString> nonBlank(const QString &text)
{
    // Only the ends are trimmed: " veo31 " gives "veo31", inner spaces stay, and a text of nothing
    // but spaces gives none.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Returns a pointer into the object, valid only while that object lives and keeps the entry. Null
// means the key is missing; a key that holds some other kind of value still gives a pointer, so
// callers must check the kind too.
const JSONValue *member(const JSONValue::Object &object, const char *key)
{
    const auto found = object.find(QString::fromLatin1(key));
    return found == object.end() ? nullptr : &found->second;
}

// The entry of `list` whose value is `current`, else the first one (then not active); none for an empty list.
template<typename Entry>
std::optional<std::pair<Entry, bool>> chosenEntry(const std::vector<Entry> &list, const std::optional<QString> &current)
{
    if (list.empty())
        return std::nullopt;
    if (current) {
        // With duplicate values the first entry wins. The entry is copied into the result, which
        // therefore does not depend on the list afterwards.
        const auto found = std::find_if(list.begin(), list.end(), [&](const Entry &entry) { return entry.value == *current; });
        if (found != list.end())
            return std::pair(*found, true);
    }
    return std::pair(list.front(), false);
}

SummaryItem separator()
{
    return SummaryItem{SummaryItem::Kind::separator, QString(), QColor(), false};
}

} // namespace

JSONValue::Object projectSettingsMetadata(const JSONValue &document)
{
    const JSONValue::Object *whole = document.asObject();
    if (!whole)
        return {};
    // An empty "metadata" object is still an object and is returned empty, even when the outer
    // document has settings of its own. A "metadata" that is a string is passed over, and the keys
    // are read from the outer level.
    if (const JSONValue *metadata = document.find("metadata"); metadata && metadata->asObject())
        return *metadata->asObject();
    return *whole;
}

bool musicOn(const JSONValue::Object &metadata, const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    // The kind check comes before the dereference, which needs a bool to be there. A false here
    // overrides a snapshot whose flag is true.
    if (const JSONValue *music = member(metadata, "background_music"); music && music->isBool())
        return *music->asBool();
    return snapshot ? snapshot->musicEnabled : false;
}

std::optional<QString> defaultLighting(const JSONValue::Object &metadata)
{
    const JSONValue *lighting = member(metadata, "default_lighting");
    if (!lighting)
        return std::nullopt;
    // The id may go back to the service: its plain form, whatever the locale.
    const std::optional<QString> text = lighting->plainText();
    return text ? nonBlank(*text) : std::nullopt;
}

bool seamlessFrames(const JSONValue::Object &metadata)
{
    const JSONValue *seamless = member(metadata, "seamless_frames");
    // An empty optional never equals true, so a value of another kind counts as off without a
    // separate check.
    return seamless && seamless->asBool() == true;
}

std::optional<QString> currentEngine(const ProjectVideoSettings &video,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    // A set engine is returned as it stands, untrimmed; only the snapshot's text goes through
    // nonBlank.
    if (video.engine)
        return video.engine;
    return snapshot ? nonBlank(snapshot->engine) : std::nullopt;
}

std::optional<QString> currentImageProvider(const std::optional<QString> &projectImageProvider,
    const std::optional<StoryboardProjectSnapshot> &snapshot)
{
    if (projectImageProvider)
        return projectImageProvider;
    return snapshot ? nonBlank(snapshot->imageProvider) : std::nullopt;
}

QString currentAspect(const std::optional<StoryboardProjectSnapshot> &snapshot, const StoryboardProject &project)
{
    return filmShape(snapshot, project.aspectRatio);
}

bool hasGeneratedMedia(const std::vector<StoryboardScene> &scenes)
{
    return std::any_of(scenes.begin(), scenes.end(),
        [](const StoryboardScene &scene) { return scene.hasImage || scene.hasVideo; });
}

std::vector<SceneImageEngine> availableImageEngines(const std::vector<SceneImageEngine> &projectEngines,
    const std::vector<SceneImageEngine> &sceneEngines)
{
    // The lists are never merged: a project list with one model hides a longer scene list.
    return projectEngines.empty() ? sceneEngines : projectEngines;
}

// `available` is taken by value, so appending to it leaves the caller's list alone.
std::vector<SceneImageEngine> offeredImageEngines(std::vector<SceneImageEngine> available,
    const std::optional<QString> &current, const std::optional<QString> &projectLabel,
    const std::function<QString(const QString &)> &labelOf)
{
    if (!current)
        return available;
    const bool listed = std::any_of(available.begin(), available.end(),
        [&](const SceneImageEngine &engine) { return engine.value == *current; });
    if (listed)
        return available;
    // For the id "seedream", a project label "My Model" is used as it is; a label that merely
    // repeats "seedream" is passed over for labelOf. Testing labelOf first matters, since calling
    // an empty std::function throws; the id itself is then the label.
    const QString label = projectLabel && *projectLabel != *current ? *projectLabel
        : labelOf                                                  ? labelOf(*current)
                                                                   : *current;
    available.push_back(SceneImageEngine{*current, label});
    return available;
}

std::optional<double> priceStillToShoot(const std::optional<StoryboardPricingSnapshot> &pricing)
{
    if (!pricing || pricing->kind != StoryboardMediaType::video || pricing->batchSceneIDs.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const QString &id : pricing->batchSceneIDs) {
        const auto cost = pricing->costs.find(id);
        // A cost that is no price (negative, not finite, absurd) makes the whole sum unknown rather than wrong.
        if (cost == pricing->costs.end() || !isUsablePrice(cost->second))
            return std::nullopt;
        sum += cost->second;
    }
    // Scenes that all cost 0 give none, so a caller never receives a price of 0.
    return sum > 0 ? std::optional<double>(sum) : std::nullopt;
}

std::optional<QString> errorLine(const std::optional<QString> &switchError, const std::optional<QString> &writerError,
    const std::optional<QString> &pricingError)
{
    // Presence decides, not content: an empty text that is set still hides the errors after it.
    if (switchError)
        return switchError;
    if (writerError)
        return writerError;
    return pricingError;
}

QString moreMarkerText(qsizetype count)
{
    return QStringLiteral("+") + QString::number(count) + QStringLiteral(" \u25BE");
}

std::vector<SummaryItem> summaryRow(const SummaryInputs &inputs, const QString &language)
{
    using Kind = SummaryItem::Kind;
    std::vector<SummaryItem> row;
    // The tint follows the entry shown, not the current id. With veo31 and ltx listed and "grok"
    // current, the chip shows veo31's label in mint, inactive, followed by "+1 ▾".
    if (const auto engine = chosenEntry(inputs.engines, inputs.currentEngine))
        row.push_back(SummaryItem{Kind::engine, engine->first.label, engineTint(engine->first.value), engine->second});
    // The size check keeps the count at 1 or more, so "+0" never appears.
    if (inputs.engines.size() >= 2)
        row.push_back(SummaryItem{Kind::engineMore, moreMarkerText(qsizetype(inputs.engines.size()) - 1), QColor(), false});
    // Both separators are added unconditionally, so without engines the row begins with one.
    row.push_back(separator());
    if (const auto model = chosenEntry(inputs.imageEngines, inputs.currentImageProvider)) {
        row.push_back(
            SummaryItem{Kind::imageModel, model->first.label, imageModelTint(model->first.value), model->second});
    }
    if (inputs.imageEngines.size() >= 2) {
        row.push_back(
            SummaryItem{Kind::imageModelMore, moreMarkerText(qsizetype(inputs.imageEngines.size()) - 1), QColor(), false});
    }
    row.push_back(separator());
    row.push_back(SummaryItem{Kind::format, inputs.aspect, providerBarColor(ProviderBarColor::gold), true});

    std::optional<QString> resolution = inputs.projectResolution;
    // The snapshot is asked only when the project's value is unset; an empty project text counts
    // as set and gives a chip with empty text.
    if (!resolution && inputs.snapshot)
        resolution = nonBlank(inputs.snapshot->resolution);
    if (resolution)
        row.push_back(SummaryItem{Kind::resolution, *resolution, StoryboardPalette::indigo(), true});

    const bool music = musicOn(inputs.metadata, inputs.snapshot);
    // The note sign is part of the translation key, so changing it here also changes the key
    // looked up.
    row.push_back(SummaryItem{Kind::music, applicationText(music ? QStringLiteral("♫ On") : QStringLiteral("♫ Off"), language),
        StoryboardPalette::purple(), music});

    if (inputs.snapshot) {
        // A default QColor is invalid, so this chip carries no tint of its own.
        if (const std::optional<QString> style = nonBlank(inputs.snapshot->style))
            row.push_back(SummaryItem{Kind::style, *style, QColor(), false});
    }

    if (const std::optional<QString> lighting = defaultLighting(inputs.metadata)) {
        // The bulb is joined on after translation because lightingLabel looks up the preset's name
        // alone; the fallback below has the bulb inside its key.
        row.push_back(SummaryItem{Kind::lighting, QStringLiteral("💡 ") + lightingLabel(*lighting, language),
            StoryboardPalette::amber(), true});
    } else {
        row.push_back(SummaryItem{Kind::lighting, applicationText(QStringLiteral("💡 Lighting"), language),
            StoryboardPalette::amber(), false});
    }

    // The output mode alone decides whether the chip appears; the metadata flag only sets it
    // active or inactive, so a film with seamless frames off still shows it.
    if (inputs.outputMode == u"first_last_frame") {
        row.push_back(SummaryItem{Kind::seamless, applicationText(QStringLiteral("Seamless"), language),
            StoryboardPalette::pink(), seamlessFrames(inputs.metadata)});
    }
    return row;
}

} // namespace tessary::providerbar
