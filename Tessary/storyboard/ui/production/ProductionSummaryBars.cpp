/*
 * Builds the summary bar of the active stage as a plain model of fields, actions and a note.
 * summaryBar picks one builder by stage id; the builder reads the facts, words its texts through
 * the lookup and wires the intents into actions and choosers. Building runs none of those intents:
 * they are copied into the model to be called later. The bar therefore shows the facts it was
 * built from and needs building anew when they change.
 */
#include "Tessary/storyboard/ui/production/ProductionSummaryBars.h"

#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/ui/production/FilmHeader.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/providerbar/ProviderBarControls.h"
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

using Action = StepSummaryBarModel::Action;
using Field = StepSummaryBarModel::Field;

// The English text is the lookup key. It is read as UTF-8 because some texts hold characters such
// as → and …, which Latin-1 lacks.
QString text(const TextLookup &lookup, const char *english)
{
    return lookup(QString::fromUtf8(english));
}

// The lookup comes first, so the numbers go into the translated text, from left to right: "%lld of
// %lld" with 2 and 5 gives "2 of 5". A translation must therefore keep the numbers in the same
// order. Numbers without a placeholder are dropped, and placeholders without a number stay
// visible.
QString counted(const TextLookup &lookup, const char *format, std::initializer_list<qint64> numbers)
{
    QString filled = text(lookup, format);
    for (const qint64 number : numbers) {
        const qsizetype at = filled.indexOf(QLatin1String("%lld"));
        if (at < 0)
            break;
        filled.replace(at, 4, QString::number(number));
    }
    return filled;
}

Field field(const char *id, QString label, QString value, QString hint = {})
{
    Field made;
    made.id = QString::fromLatin1(id);
    made.label = std::move(label);
    made.value = std::move(value);
    made.hint = std::move(hint);
    return made;
}

Action action(const char *id, QString label, std::function<void()> run, QString hint = {})
{
    Action made;
    made.id = QString::fromLatin1(id);
    made.label = std::move(label);
    made.hint = std::move(hint);
    made.run = std::move(run);
    return made;
}

// The callback and the stage are copied into the closure, so the action does not depend on
// `intents` or the caller's string living on. An unset goToStage makes it do nothing, where
// calling an empty std::function would throw.
std::function<void()> going(const SummaryBarIntents &intents, const char *stage)
{
    return [go = intents.goToStage, stage = QString::fromLatin1(stage)] {
        if (go)
            go(stage);
    };
}

// Names a sheet by a pointer to one of the bool members of Sheets, so a misspelt flag fails to
// compile. Writing the flag is left to the showSheet intent.
std::function<void()> opening(const SummaryBarIntents &intents, bool ProductionState::Sheets::*flag)
{
    return [show = intents.showSheet, flag] {
        if (show)
            show(flag);
    };
}

Action next(const SummaryBarIntents &intents, QString label, const char *stage)
{
    return action("next", std::move(label), going(intents, stage));
}

// A batch's draw action: it reads `pricingLabel` and waits while the batch is being priced.
Action drawAction(const char *id, bool pricing, QString pricingLabel, QString label, std::function<void()> run)
{
    Action draw = action(id, pricing ? std::move(pricingLabel) : std::move(label), std::move(run));
    draw.disabled = pricing;
    return draw;
}

// The chooser of the image source for portraits and references.
Field imageSourceField(const SummaryBarFacts &facts, const SummaryBarIntents &intents, const TextLookup &lookup,
    const char *label)
{
    // Without a chosen source the field reads "not connected" and has no selection, yet the
    // choices are still listed so that one can be picked.
    const std::optional<GenerationSourceOption> chosen = selectedImageSource(facts.sources, facts.inputs);
    Field made = field("image.tool", text(lookup, label), chosen ? lookup(chosen->label) : text(lookup, "not connected"),
        text(lookup, "The price is shown and confirmed before each picture is drawn."));
    for (const GenerationSourceOption &source : facts.inputs.providerImageSources)
        made.choices.push_back({source.identity(), lookup(source.label), source.providerName, std::nullopt});
    if (chosen)
        made.selected = chosen->identity();
    made.select = intents.selectImageSource;
    return made;
}

// While batch items are queued their count replaces the stage's usual subtitle: 4 queued gives "4
// remaining".
QString batchSubtitle(const SummaryBarFacts &facts, const TextLookup &lookup, const char *otherwise)
{
    return facts.queuedBatchItems > 0 ? counted(lookup, "%lld remaining", {facts.queuedBatchItems})
                                      : text(lookup, otherwise);
}

std::vector<Action> stopRemaining(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup)
{
    // An empty list, rather than a disabled action, keeps the button off the bar; callers assign
    // the result to `secondary` and append to it.
    if (facts.queuedBatchItems <= 0)
        return {};
    return {action("stop", text(lookup, "Stop the rest"), intents.stopRemaining,
        text(lookup, "Scenes already sent keep rendering."))};
}

std::vector<Action> refreshPrices(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup)
{
    Action refresh = action("prices", text(lookup, "Refresh prices from server"), intents.refreshPrices);
    refresh.disabled = facts.pricing.loading;
    return {refresh};
}

// The order of the arguments is the order of importance, since the note has room for one error. An
// empty string counts as no error and lets the next one through.
std::optional<QString> firstError(std::initializer_list<std::optional<QString>> errors)
{
    for (const std::optional<QString> &error : errors) {
        if (error && !error->isEmpty())
            return error;
    }
    return std::nullopt;
}

// A per-second rate as shown on the bar; none for a rate that is not a finite number ≥ 0.
std::optional<QString> rateText(const std::optional<double> &rate, const QString &language)
{
    // isfinite is needed beside the sign test because NaN < 0 is false, so NaN would pass as a
    // price. Zero is kept and shown as a rate.
    if (!rate || !std::isfinite(*rate) || *rate < 0)
        return std::nullopt;
    return optionCardPriceText(rate, QStringLiteral("cr/s"), language);
}

// After a failed read of the film's settings the engine bars say so and offer to read them again.
void addSettingsRetry(StepSummaryBarModel &bar, const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup)
{
    if (!facts.settingsError)
        return;
    // Goes to the front of the secondary actions, so it must run after `secondary` has been
    // assigned; an assignment afterwards would wipe it out.
    bar.secondary.insert(bar.secondary.begin(),
        action("settings-retry", text(lookup, "Read the settings again"), intents.retrySettings));
}

} // namespace

// The engine in use may be missing from the offered list. It is then put first under the caller's
// label, so the selection still has an entry to point at: current "a" with engines "b" and "c"
// gives a, b, c. If it is already offered, the list gains no duplicate.
std::vector<StepSummaryBarModel::Choice> frameEngineChoices(const std::optional<QString> &current,
    const QString &currentLabel, const std::vector<SceneImageEngine> &engines)
{
    std::vector<StepSummaryBarModel::Choice> choices;
    if (current && std::none_of(engines.begin(), engines.end(), [&](const SceneImageEngine &engine) {
            return engine.value == *current;
        }))
        choices.push_back({*current, currentLabel, std::nullopt, std::nullopt});
    for (const SceneImageEngine &engine : engines)
        choices.push_back({engine.value, engine.label, std::nullopt, std::nullopt});
    return choices;
}

// Follows the same rule as frameEngineChoices, with each engine's note added; a current engine
// that is not offered has no note to show.
std::vector<StepSummaryBarModel::Choice> videoEngineChoices(const std::optional<QString> &current,
    const QString &currentLabel, const std::vector<VideoEngineChoice> &engines)
{
    std::vector<StepSummaryBarModel::Choice> choices;
    if (current && std::none_of(engines.begin(), engines.end(), [&](const VideoEngineChoice &engine) {
            return engine.value == *current;
        }))
        choices.push_back({*current, currentLabel, std::nullopt, std::nullopt});
    for (const VideoEngineChoice &engine : engines)
        choices.push_back({engine.value, engine.label, engine.note, std::nullopt});
    return choices;
}

// The resolution serves as both id and label and is not translated. One without a known or usable
// rate stays in the list, just without a price.
std::vector<StepSummaryBarModel::Choice> resolutionChoices(const QStringList &offered,
    const std::map<QString, double> &rates, const QString &language)
{
    std::vector<StepSummaryBarModel::Choice> choices;
    for (const QString &resolution : offered) {
        const auto rate = rates.find(resolution);
        choices.push_back({resolution, resolution,
            rateText(rate == rates.end() ? std::nullopt : std::optional<double>(rate->second), language),
            std::nullopt});
    }
    return choices;
}

// Counts the scenes filmScenes picks, and treats a negative duration as zero so that it cannot
// shorten the total: 5, -1 and 8 seconds give 13.
QString filmRuntimeText(const std::vector<StoryboardScene> &scenes)
{
    qint64 seconds = 0;
    for (const StoryboardScene &scene : filmScenes(scenes))
        seconds += std::max<qint64>(scene.duration, 0);
    return filmDurationText(seconds);
}

StepSummaryBarModel scriptBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents, const TextLookup &lookup)
{
    StepSummaryBarModel bar;
    bar.title = text(lookup, "Script");
    bar.subtitle = text(lookup, "Open a scene to edit its description, dialogue and cast.");
    const std::vector<StoryboardScene> film = filmScenes(facts.inputs.scenes);
    bar.fields = {field("scenes", text(lookup, "Scenes"), QString::number(film.size())),
        field("runtime", text(lookup, "Runtime"), filmRuntimeText(facts.inputs.scenes),
            text(lookup, "The sum of the scene durations in the film."))};
    bar.secondary = {action("add", text(lookup, "Add scene"), opening(intents, &ProductionState::Sheets::showingAddScene))};
    bar.primary = next(intents, text(lookup, "Looks good, next →"), "characters");
    return bar;
}

// The primary action turns from drawing to moving on. It draws while there are portrait candidates
// and an image source is chosen; otherwise it leads to the references, so a missing source does
// not block the way.
StepSummaryBarModel charactersBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup)
{
    StepSummaryBarModel bar;
    bar.title = text(lookup, "Characters");
    bar.subtitle = text(lookup, "Keep faces, wardrobe and voices consistent across every scene.");
    const std::vector<StoryboardCharacter> &cast = facts.inputs.characters;
    const qint64 ready = std::count_if(cast.begin(), cast.end(), stageHasPicture);
    bar.fields = {imageSourceField(facts, intents, lookup, "Portraits"),
        field("cards", text(lookup, "Ready"), counted(lookup, "%lld of %lld", {ready, qint64(cast.size())}))};
    Action add = action("add", text(lookup, "Add character"), opening(intents, &ProductionState::Sheets::showingAddCharacter));
    add.disabled = !facts.addCharacterTool;
    bar.secondary = {action("library", text(lookup, "Take a character from another film"),
                         opening(intents, &ProductionState::Sheets::showingCastLibrary)),
        add};
    const qint64 missing = qint64(portraitCandidates(cast).size());
    if (missing > 0 && selectedImageSource(facts.sources, facts.inputs)) {
        bar.primary = drawAction("draw-all", facts.portraitsQuoting, text(lookup, "Pricing the portraits…"),
            missing == 1 ? text(lookup, "Draw 1 character") : counted(lookup, "Draw %lld characters", {missing}),
            intents.drawPortraits);
    } else {
        bar.primary = next(intents, text(lookup, "Looks good, next →"), "references");
    }
    return bar;
}

// Three primary actions compete. Two or more proposals offer the batch; drawn references with no
// proposal left lead on to the frames; all else, a single proposal included, offers suggestions.
// So 3 drawn and 1 proposed gives "Suggest references".
StepSummaryBarModel referencesBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents,
    const TextLookup &lookup)
{
    StepSummaryBarModel bar;
    bar.title = text(lookup, "References");
    bar.subtitle = text(lookup, "Locations, props and visual anchors available to every scene.");
    const qint64 drawn = qint64(facts.board.cards.size());
    const qint64 proposed = qint64(facts.board.referenceSlots.size());
    bar.fields = {imageSourceField(facts, intents, lookup, "Image model"),
        field("drawn", text(lookup, "Drawn"), QString::number(drawn), text(lookup, "References with a picture, pinned to the film.")),
        field("proposed", text(lookup, "Proposed"), QString::number(proposed),
            text(lookup, "Suggested by the agent and not drawn yet."))};
    Action own = action("own", text(lookup, "Your own reference"), opening(intents, &ProductionState::Sheets::showingAddReference));
    own.disabled = !facts.addReferenceTool;
    bar.secondary = {own};
    const Action frames = next(intents, text(lookup, "On to the frames →"), "frames");
    // The exact opposite of the case in which this action becomes primary below, so the way to the
    // frames is on the bar once, whichever case holds. Change both tests together.
    if (drawn == 0 || proposed > 0)
        bar.secondary.push_back(frames);
    if (proposed >= 2) {
        // A held batch changes the label from a count of proposals to a renewed check: with 2
        // items after the held one it reads "Check again, then draw 2 more as approved", with none
        // just "Check again". The callback is the same in each case.
        bar.primary = drawAction("draw-proposed", facts.referenceBatchBusy, text(lookup, "Pricing the references…"),
            !facts.referenceBatchHeld                ? counted(lookup, "Draw %lld proposed", {proposed})
                : facts.referenceBatchItemsAfterHeld > 0 ? counted(lookup, "Check again, then draw %lld more as approved",
                                                               {facts.referenceBatchItemsAfterHeld})
                                                         : text(lookup, "Check again"),
            intents.drawProposedReferences);
    } else if (drawn > 0 && proposed == 0) {
        bar.primary = frames;
    } else {
        bar.primary = action("suggest", text(lookup, "Suggest references"),
            opening(intents, &ProductionState::Sheets::showingSuggestions),
            text(lookup, "The agent proposes what is missing; the analysis is free. Each drawing shows its price."));
    }
    return bar;
}

StepSummaryBarModel framesBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents, const TextLookup &lookup)
{
    StepSummaryBarModel bar;
    bar.title = text(lookup, "Frames");
    bar.subtitle = batchSubtitle(facts, lookup,
        "Every scene keeps its cast, dialogue, references, frame and final clip together.");
    const ProductionInputs &inputs = facts.inputs;
    Field engine = field("engine", text(lookup, "Frames"),
        facts.frameEngine.isEmpty() ? text(lookup, "project engine") : facts.frameEngine,
        text(lookup, "The film's frame engine. A scene can use another one from its own card."));
    engine.choices = frameEngineChoices(facts.frameEngineID, engine.value, facts.imageEngines);
    engine.selected = facts.frameEngineID;
    engine.busy = facts.busyKey == u"image_provider";
    engine.select = intents.selectFrameEngine;
    bar.fields.push_back(engine);
    const std::optional<GenerationSourceOption> source = selectedFrameSource(facts.sources, inputs);
    // With fewer than two sources there is nothing to choose, so the field is left out. `source`
    // is still used for the batch action below.
    if (inputs.storyboardImageSources.size() >= 2) {
        Field draw = field("source", text(lookup, "Draw with"), source ? lookup(source->label) : text(lookup, "not connected"));
        for (const GenerationSourceOption &option : inputs.storyboardImageSources)
            draw.choices.push_back({option.identity(), lookup(option.label), option.providerName, std::nullopt});
        if (source)
            draw.selected = source->identity();
        // Frames draw with the picture source the film keeps for them.
        draw.select = intents.selectImageSource;
        bar.fields.push_back(draw);
    }
    // Stays empty without a snapshot, so that frameBatchAction can tell an unknown count from
    // zero.
    std::optional<qint64> missing;
    if (inputs.snapshot) {
        const FilmSceneCounts counts = filmSceneCounts(inputs.scenes);
        const qint64 all = counts.inFilm > 0 ? counts.inFilm : inputs.snapshot->sceneCount;
        // The frames' own states: a scene shot without its frame has no frame drawn.
        const qint64 drawn = inputs.scenes.empty() ? inputs.snapshot->imageCount : counts.framed;
        bar.fields.push_back(field("drawn", text(lookup, "Drawn"), counted(lookup, "%lld of %lld", {drawn, all})));
        // With 8 scenes in the film and 5 framed, the field reads "5 of 8" and 3 are missing.
        missing = all - drawn;
        const QString shape = filmShape(inputs.snapshot, inputs.projectAspectRatio);
        if (!shape.trimmed().isEmpty())
            bar.fields.push_back(field("format", text(lookup, "Format"), shape, text(lookup, "Set for the whole film.")));
    }
    // This assignment sets the list, so it comes before the push and before addSettingsRetry. With
    // a queue and a failed settings read the order is retry, stop, next.
    bar.secondary = stopRemaining(facts, intents, lookup);
    bar.secondary.push_back(next(intents, text(lookup, "All frames are good → animate"), "video"));
    Action draw = frameBatchAction(facts.estimate, facts.pricing, source, lookup, QLocale(facts.language), missing);
    draw.run = intents.runStageBatch;
    bar.primary = draw;
    bar.more = refreshPrices(facts, intents, lookup);
    addSettingsRetry(bar, facts, intents, lookup);
    // A settings error hides a write error, and either hides a price error.
    bar.note = firstError({facts.settingsError, facts.writerError, facts.pricing.error});
    return bar;
}

StepSummaryBarModel videoBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents, const TextLookup &lookup)
{
    StepSummaryBarModel bar;
    bar.title = text(lookup, "Video");
    bar.subtitle = batchSubtitle(facts, lookup, "Animate approved frames. Each clip keeps its own duration and cast.");
    const ProductionInputs &inputs = facts.inputs;
    Field engine = field("engine", text(lookup, "Engine"),
        facts.videoEngine.isEmpty() ? text(lookup, "project engine") : facts.videoEngine,
        text(lookup, "The film's video engine. A scene can use another one from its own card."));
    engine.choices = videoEngineChoices(facts.videoEngineID, engine.value, facts.videoEngines);
    engine.selected = facts.videoEngineID;
    engine.select = intents.chooseVideoEngine;
    bar.fields.push_back(engine);
    // An empty string counts as not set, so the field then says "as the engine" and selects
    // nothing.
    const bool resolutionSet = facts.resolution && !facts.resolution->isEmpty();
    if (resolutionSet || !facts.resolutions.isEmpty()) {
        Field resolution = field("resolution", text(lookup, "Resolution"),
            resolutionSet ? *facts.resolution : text(lookup, "as the engine"),
            text(lookup, "Changes the price of every clip still to shoot."));
        resolution.price = rateText(facts.currentRate, facts.language);
        resolution.choices = resolutionChoices(facts.resolutions, facts.resolutionRates, facts.language);
        resolution.selected = resolutionSet ? facts.resolution : std::nullopt;
        resolution.busy = facts.busyKey == u"video_resolution";
        resolution.select = intents.selectResolution;
        // Rates are asked for when the chooser opens, so until they arrive choices may have no
        // price.
        resolution.onOpen = intents.loadResolutionRates;
        bar.fields.push_back(resolution);
    }
    // These are the snapshot's counts, while the assembly bar counts hasVideo over the film's
    // scenes, so the two may differ.
    if (inputs.snapshot)
        bar.fields.push_back(field("shot", text(lookup, "Shot"),
            counted(lookup, "%lld of %lld", {inputs.snapshot->videoCount, inputs.snapshot->sceneCount})));
    if (facts.shootETA)
        bar.fields.push_back(field("eta", text(lookup, "Time"), counted(lookup, "about %lld min", {*facts.shootETA}),
            text(lookup, "How long the server expects the remaining shoot to take.")));
    Action scenes = videoBatchAction(facts.estimate, facts.pricing, selectedVideoSource(facts.sources, inputs), lookup,
        QLocale(facts.language));
    scenes.run = intents.runStageBatch;
    bar.secondary = stopRemaining(facts, intents, lookup);
    // A given shootAll takes the primary place and the stage batch moves to the secondary actions,
    // after any stop action; without it the batch stays primary.
    if (intents.shootAll) {
        bar.secondary.push_back(scenes);
        bar.primary = intents.shootAll;
    } else {
        bar.primary = scenes;
    }
    bar.more = refreshPrices(facts, intents, lookup);
    addSettingsRetry(bar, facts, intents, lookup);
    bar.note = firstError({facts.settingsError, facts.switcherError, facts.writerError, facts.pricing.error});
    return bar;
}

// An assembled film decides the subtitle before the clips are looked at, so it reads as ready even
// when a clip is missing; the way to the video stage is still offered then.
StepSummaryBarModel exportBar(const SummaryBarFacts &facts, const SummaryBarIntents &intents, const TextLookup &lookup)
{
    StepSummaryBarModel bar;
    bar.title = text(lookup, "Assembly");
    const std::vector<StoryboardScene> film = filmScenes(facts.inputs.scenes);
    const qint64 total = qint64(film.size());
    const qint64 missing = std::count_if(film.begin(), film.end(), [](const StoryboardScene &scene) { return !scene.hasVideo; });
    const std::optional<QUrl> finished = finalVideoURL(facts.inputs.snapshot);
    if (finished)
        bar.subtitle = text(lookup, "Your film is ready");
    else if (missing == 0)
        bar.subtitle = text(lookup, "Your clips are ready to assemble");
    else
        bar.subtitle = text(lookup, "Every scene of the film needs a clip first.");
    bar.fields = {field("shot", text(lookup, "Shot"), counted(lookup, "%lld of %lld", {total - missing, total})),
        field("runtime", text(lookup, "Runtime"), filmRuntimeText(facts.inputs.scenes))};
    if (missing > 0)
        bar.secondary = {next(intents, text(lookup, "Go to Video"), "video")};
    if (finished) {
        // The film's URL is copied at build time, so the action opens the film this bar was built
        // for. Without an assembled film the primary action keeps its default.
        bar.primary = action("open", text(lookup, "Open film"), [open = intents.openFilm, film = *finished] {
            if (open)
                open(film);
        });
    }
    return bar;
}

// The ids tested include "cast" and "videos", not the words of the titles or the "video" that the
// bars pass to goToStage. A stage outside these six, such as "voice", has no bar.
std::optional<StepSummaryBarModel> summaryBar(const QString &activeStage, const SummaryBarFacts &facts,
    const SummaryBarIntents &intents, const TextLookup &lookup)
{
    if (activeStage == QLatin1String("script"))
        return scriptBar(facts, intents, lookup);
    if (activeStage == QLatin1String("cast"))
        return charactersBar(facts, intents, lookup);
    if (activeStage == QLatin1String("references"))
        return referencesBar(facts, intents, lookup);
    if (activeStage == QLatin1String("frames"))
        return framesBar(facts, intents, lookup);
    if (activeStage == QLatin1String("videos"))
        return videoBar(facts, intents, lookup);
    if (activeStage == QLatin1String("export"))
        return exportBar(facts, intents, lookup);
    return std::nullopt;
}

} // namespace tessary
