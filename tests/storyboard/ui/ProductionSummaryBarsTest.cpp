/*
 * Exercises the functions that turn a SummaryBarFacts value, a set of SummaryBarIntents callbacks
 * and a translator into the StepSummaryBarModel of a production step. Facts go in as plain data,
 * and the returned model holds the fields, note, subtitle and actions that the checks read, so no
 * widget or server is involved. A model reflects the facts at the moment of the call, which is why
 * tests change the facts and then build the bar again. Callbacks run only when a test invokes an
 * action or a field's handler, and they usually append to a local list that is compared
 * afterwards.
 */
#include "Tessary/storyboard/ui/production/ProductionSummaryBars.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

using namespace tessary;

namespace {

// Returns its argument unchanged, so that passing it as the translator lets the checks compare
// labels with the English source texts.
QString english(const QString &text)
{
    return text;
}

// Leaves hasImage alone even when `shot` is true, so a scene can have a clip without a drawn
// frame. The drawn count tests depend on that difference.
StoryboardScene scene(const char *id, qint64 seconds, bool inFilm = true, bool shot = false)
{
    StoryboardScene made;
    made.id = made.uid = QString::fromLatin1(id);
    made.duration = seconds;
    made.hasVideo = shot;
    // The card field is written only for an excluded scene. A scene without it counts as part of
    // the film, which is what the default argument relies on.
    if (!inFilm)
        made.cardFields.emplace(QStringLiteral("in_film"), JSONValue(false));
    return made;
}

// Each call takes a fresh random providerID, so two sources in one list stay distinct although
// they share the same tool name.
GenerationSourceOption source(const char *label)
{
    GenerationSourceOption made;
    made.providerID = QUuid::createUuid();
    made.toolName = QStringLiteral("draw");
    made.label = QString::fromLatin1(label);
    return made;
}

// Keeps the order of the actions, so comparing the result checks their sequence as well as their
// presence, and an unexpected extra action fails too.
QStringList ids(const std::vector<StepSummaryBarModel::Action> &actions)
{
    QStringList list;
    for (const StepSummaryBarModel::Action &action : actions)
        list.append(action.id);
    return list;
}

// Also keeps order. Comparing the whole list is how the tests show that an optional field, such as
// "source" or "format", was left out.
QStringList fieldIDs(const StepSummaryBarModel &bar)
{
    QStringList list;
    for (const StepSummaryBarModel::Field &field : bar.fields)
        list.append(field.id);
    return list;
}

} // namespace

TEST(ProductionSummaryBars, TheScriptBarCountsOnlyTheFilmAndItsRuntime)
{
    SummaryBarFacts facts;
    // The two film scenes give 3000 + 600 = 3600 seconds, shown as 60:00 because minutes do not
    // roll over into hours. Counting the excluded scene would give 3 scenes and 61:30.
    facts.inputs.scenes = {scene("a", 3000), scene("out", 90, false), scene("b", 600)};
    QStringList went;
    SummaryBarIntents intents;
    // The lambda holds `went` by reference, so the list must outlive the call to the primary
    // action's run() below.
    intents.goToStage = [&](const QString &stage) { went.append(stage); };
    const StepSummaryBarModel bar = scriptBar(facts, intents, english);
    EXPECT_EQ(bar.field(QStringLiteral("scenes"))->value, QStringLiteral("2"));
    EXPECT_EQ(bar.field(QStringLiteral("runtime"))->value, QStringLiteral("60:00"));
    EXPECT_EQ(ids(bar.secondary), QStringList{"add"});
    ASSERT_TRUE(bar.primary);
    EXPECT_EQ(bar.primary->label, QStringLiteral("Looks good, next →"));
    bar.primary->run();
    EXPECT_EQ(went, QStringList{"characters"});
    EXPECT_EQ(filmRuntimeText({}), QStringLiteral("0:00"));
}

TEST(ProductionSummaryBars, TheCharactersBarDrawsTheMissingPortraitsOnlyWithASource)
{
    SummaryBarFacts facts;
    StoryboardCharacter drawn;
    drawn.id = QStringLiteral("c1");
    drawn.portraitURL = QUrl(QStringLiteral("https://cdn.example.com/c1.png"));
    facts.inputs.characters = {drawn};
    SummaryBarIntents intents;
    // Nothing is missing here, as the only character has a portrait, so the primary action moves
    // on to the next step.
    EXPECT_EQ(charactersBar(facts, intents, english).primary->label, QStringLiteral("Looks good, next →"));
    EXPECT_EQ(charactersBar(facts, intents, english).field(QStringLiteral("image.tool"))->value,
        QStringLiteral("not connected"));

    // A turnaround alone is ready and still missing its portrait.
    StoryboardCharacter turnaround;
    turnaround.id = QStringLiteral("c2");
    turnaround.turnaroundURL = QUrl(QStringLiteral("https://cdn.example.com/c2.png"));
    facts.inputs.characters.push_back(turnaround);
    // One portrait is now missing, but there is still no image source to draw it with, so the
    // primary action stays "next" instead of offering a draw.
    EXPECT_EQ(charactersBar(facts, intents, english).primary->id, QStringLiteral("next"));
    facts.inputs.providerImageSources = {source("Flux"), source("Imagen")};
    StepSummaryBarModel bar = charactersBar(facts, intents, english);
    // Two different counts meet here. The cards field counts ready characters, and a turnaround is
    // enough for that, giving 2 of 2. The draw action counts missing portraits, giving 1.
    EXPECT_EQ(bar.field(QStringLiteral("cards"))->value, QStringLiteral("2 of 2"));
    // With no source chosen explicitly, the first in the list is the one shown, while both remain
    // available as choices.
    EXPECT_EQ(bar.field(QStringLiteral("image.tool"))->value, QStringLiteral("Flux"));
    EXPECT_EQ(bar.field(QStringLiteral("image.tool"))->choices.size(), 2u);
    EXPECT_EQ(bar.primary->id, QStringLiteral("draw-all"));
    EXPECT_EQ(bar.primary->label, QStringLiteral("Draw 1 character"));
    // While the price is being worked out the draw action keeps its place as primary, but changes
    // its label and is disabled so that it cannot be started again.
    facts.portraitsQuoting = true;
    bar = charactersBar(facts, intents, english);
    EXPECT_EQ(bar.primary->label, QStringLiteral("Pricing the portraits…"));
    EXPECT_TRUE(bar.primary->disabled);
    // Without the tool the add action is disabled rather than removed. It is found by position, so
    // a change in the order of the secondary actions affects this check; at() throws if there are
    // fewer than two.
    facts.addCharacterTool = false;
    EXPECT_TRUE(charactersBar(facts, intents, english).secondary.at(1).disabled);
}

TEST(ProductionSummaryBars, TheReferencesBarFollowsTheDrawnAndProposedCounts)
{
    // Builds a board with the given numbers of cards and proposals, numbering each from 0. The
    // slots are filled by member position, so reordering the members of that type would change
    // what these values mean.
    const auto board = [](int drawn, int proposed) {
        StoryboardReferenceBoard made;
        for (int index = 0; index < drawn; ++index) {
            StoryboardReferenceCard card;
            card.id = QString::number(index);
            made.cards.push_back(card);
        }
        for (int index = 0; index < proposed; ++index)
            made.referenceSlots.push_back({QString::number(index), QStringLiteral("p"), QStringLiteral("prop"), {}});
        return made;
    };
    // The last two members have defaults so that rows not concerned with a held draw can leave
    // them out.
    struct Case {
        int drawn;
        int proposed;
        bool busy;
        QStringList secondary;
        const char *primary;
        const char *label;
        // A held draw of the batch, and the items its Check again draws after it under the approval given.
        bool held = false;
        qint64 after = 0;
    };
    // A single proposal on an empty board still leads to "suggest", while two or three lead to
    // "draw-proposed". With 3 cards and no proposals, "next" becomes the primary action and
    // therefore disappears from the secondary ones. The last two rows differ only in the items
    // left after the held draw: 0 gives the short label, 2 adds "then draw 2 more".
    const Case cases[] = {
        {0, 0, false, {"own", "next"}, "suggest", "Suggest references"},
        {3, 0, false, {"own"}, "next", "On to the frames →"},
        {0, 1, false, {"own", "next"}, "suggest", "Suggest references"},
        {2, 2, false, {"own", "next"}, "draw-proposed", "Draw 2 proposed"},
        {0, 3, true, {"own", "next"}, "draw-proposed", "Pricing the references…"},
        {0, 3, false, {"own", "next"}, "draw-proposed", "Check again", true, 0},
        {0, 3, false, {"own", "next"}, "draw-proposed", "Check again, then draw 2 more as approved", true, 2},
    };
    for (const Case &c : cases) {
        SummaryBarFacts facts;
        facts.board = board(c.drawn, c.proposed);
        facts.referenceBatchBusy = c.busy;
        facts.referenceBatchHeld = c.held;
        facts.referenceBatchItemsAfterHeld = c.after;
        // The empty intents show that a bar can be built with no callbacks set, as long as none of
        // its actions is run.
        const StepSummaryBarModel bar = referencesBar(facts, {}, english);
        EXPECT_EQ(ids(bar.secondary), c.secondary) << c.drawn << "/" << c.proposed;
        ASSERT_TRUE(bar.primary);
        EXPECT_EQ(bar.primary->id, QString::fromLatin1(c.primary)) << c.drawn << "/" << c.proposed;
        // The labels contain arrows and an ellipsis, so they are read as UTF-8, unlike the plain
        // ASCII ids.
        EXPECT_EQ(bar.primary->label, QString::fromUtf8(c.label));
        // Only the busy flag disables the button. A held draw must leave it enabled, because
        // checking again is the way forward.
        EXPECT_EQ(bar.primary->disabled, c.busy);
    }
}

TEST(ProductionSummaryBars, TheFramesAndVideoBarsShowTheirSettingsBatchAndErrors)
{
    SummaryBarFacts facts;
    facts.inputs.scenes = {scene("a", 5), scene("b", 5)};
    facts.inputs.storyboardImageSources = {source("Project engine")};
    StoryboardProjectSnapshot snapshot;
    snapshot.aspectRatio = QStringLiteral("16:9");
    snapshot.sceneCount = 2;
    // Neither scene is built with a clip, so the "1 of 2" expected later in the video bar's shot
    // field comes from this count.
    snapshot.videoCount = 1;
    facts.inputs.snapshot = snapshot;
    facts.pricing.error = QStringLiteral("Prices could not be read.");
    StepSummaryBarModel frames = framesBar(facts, {}, english);
    // With a single image source there is nothing to choose between, so no "source" field appears.
    EXPECT_EQ(fieldIDs(frames), (QStringList{"engine", "drawn", "format"}));
    EXPECT_EQ(frames.field(QStringLiteral("drawn"))->value, QStringLiteral("0 of 2"));
    EXPECT_EQ(frames.note, QStringLiteral("Prices could not be read."));
    EXPECT_EQ(frames.primary->id, QStringLiteral("draw"));
    EXPECT_EQ(ids(frames.more), QStringList{"prices"});
    EXPECT_EQ(ids(frames.secondary), QStringList{"next"});
    // Two sources: the choice shows; the writer's error wins over the pricing's.
    facts.inputs.storyboardImageSources.push_back(source("Flux"));
    facts.writerError = QStringLiteral("The engine could not be saved.");
    // Queued items put the remaining count in the subtitle and place "stop" ahead of "next".
    facts.queuedBatchItems = 3;
    frames = framesBar(facts, {}, english);
    EXPECT_EQ(fieldIDs(frames), (QStringList{"engine", "source", "drawn", "format"}));
    EXPECT_EQ(frames.note, QStringLiteral("The engine could not be saved."));
    EXPECT_EQ(frames.subtitle, QStringLiteral("3 remaining"));
    EXPECT_EQ(ids(frames.secondary), (QStringList{"stop", "next"}));

    // The video bar: the given shoot-all action is the primary, the scenes action moves beside it.
    facts.queuedBatchItems = 0;
    facts.shootETA = 3;
    // Resolutions are offered but none is chosen, so the field is present and its value says the
    // engine decides.
    facts.resolutions = {QStringLiteral("720p"), QStringLiteral("1080p")};
    SummaryBarIntents intents;
    StepSummaryBarModel::Action shootAll;
    shootAll.id = QStringLiteral("shoot-all");
    intents.shootAll = shootAll;
    const StepSummaryBarModel video = videoBar(facts, intents, english);
    EXPECT_EQ(fieldIDs(video), (QStringList{"engine", "resolution", "shot", "eta"}));
    EXPECT_EQ(video.field(QStringLiteral("resolution"))->value, QStringLiteral("as the engine"));
    EXPECT_EQ(video.field(QStringLiteral("eta"))->value, QStringLiteral("about 3 min"));
    EXPECT_EQ(video.field(QStringLiteral("shot"))->value, QStringLiteral("1 of 2"));
    EXPECT_EQ(video.primary->id, QStringLiteral("shoot-all"));
    EXPECT_EQ(ids(video.secondary), QStringList{"scenes"});
}

TEST(ProductionSummaryBars, DrawnCountsTheFramesThemselvesAndTheFormatIsNeverMadeUp)
{
    SummaryBarFacts facts;
    // A director shot every scene without drawing its frame: no frame is drawn.
    facts.inputs.scenes = {scene("a", 5, true, true), scene("b", 5, true, true), scene("c", 5, true, true)};
    facts.inputs.storyboardImageSources = {source("Project engine")};
    // A default snapshot carries no aspect ratio, which makes the format fall back to
    // projectAspectRatio. In the previous test the snapshot supplied its own.
    facts.inputs.snapshot = StoryboardProjectSnapshot{};
    facts.inputs.projectAspectRatio = QStringLiteral("9:16");
    StepSummaryBarModel frames = framesBar(facts, {}, english);
    EXPECT_EQ(frames.field(QStringLiteral("drawn"))->value, QStringLiteral("0 of 3"));
    // The status left the shape out: the film list's.
    EXPECT_EQ(frames.field(QStringLiteral("format"))->value, QStringLiteral("9:16"));
    // Only hasImage moves the drawn count. The clips set on all three scenes left it at 0.
    facts.inputs.scenes[1].hasImage = true;
    frames = framesBar(facts, {}, english);
    EXPECT_EQ(frames.field(QStringLiteral("drawn"))->value, QStringLiteral("1 of 3"));
    // Neither says: no format field at all.
    facts.inputs.projectAspectRatio.clear();
    frames = framesBar(facts, {}, english);
    EXPECT_EQ(fieldIDs(frames), (QStringList{"engine", "drawn"}));
}

// The Frames step's button follows its own "Drawn" count, whatever an older priced batch said (here: an empty
// one at 0 cr.): never "Every frame is drawn" beside "Drawn 0 of 3".
TEST(ProductionSummaryBars, TheDrawButtonFollowsTheDrawnCount)
{
    // The label counts what is left, 3 minus `drawn`, and turns singular at 1. At 0 the button
    // stays in place but is disabled.
    const struct {
        int drawn;
        const char *drawnText;
        const char *label;
        bool disabled;
    } cases[] = {
        {0, "0 of 3", "Draw 3 missing frames", false},
        {1, "1 of 3", "Draw 2 missing frames", false},
        {2, "2 of 3", "Draw 1 missing frame", false},
        {3, "3 of 3", "Every frame is drawn", true},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.drawnText);
        SummaryBarFacts facts;
        facts.inputs.scenes = {scene("a", 5), scene("b", 5), scene("c", 5)};
        // Marks the first `drawn` scenes. The index is not checked, so a row must not ask for more
        // than the three scenes made above.
        for (int index = 0; index < each.drawn; ++index)
            facts.inputs.scenes[std::size_t(index)].hasImage = true;
        facts.inputs.storyboardImageSources = {source("Project engine")};
        facts.inputs.snapshot = StoryboardProjectSnapshot{};
        // Pricing and estimate are the same in every row, so a different label can come only from
        // the number of drawn frames.
        facts.pricing.pricing = StoryboardPricingSnapshot{};
        facts.estimate = 0;
        const StepSummaryBarModel frames = framesBar(facts, {}, english);
        EXPECT_EQ(frames.field(QStringLiteral("drawn"))->value, QString::fromLatin1(each.drawnText));
        ASSERT_TRUE(frames.primary.has_value());
        EXPECT_EQ(frames.primary->label, QString::fromLatin1(each.label));
        EXPECT_EQ(frames.primary->disabled, each.disabled);
    }
}

// The film's engine and resolution fields: the current engine first when the list lacks it, each choice goes to its
// intent by id, resolutions noted with their rates (none for a rate that is no price), and a failed settings read
// shows as the note with a retry.
TEST(ProductionSummaryBars, TheEngineAndResolutionFieldsOfferTheFilmsChoices)
{
    SummaryBarFacts facts;
    facts.language = QStringLiteral("en");
    facts.frameEngine = QStringLiteral("Old Brush");
    facts.frameEngineID = QStringLiteral("old-brush");
    // The current engine "old-brush" is not in this list, so the field is expected to hold two
    // choices: the current one first, then "north".
    facts.imageEngines = {{QStringLiteral("north"), QStringLiteral("North Star")}};
    facts.videoEngineID = QStringLiteral("cinema_v2");
    facts.videoEngine = QStringLiteral("Cinema 2");
    facts.videoEngines = {{QStringLiteral("cinema_v2"), QStringLiteral("Cinema 2"), std::nullopt, {}},
        {QStringLiteral("swift"), QStringLiteral("Swift"), QStringLiteral("Fast drafts"), {}}};
    facts.resolutions = {QStringLiteral("720p"), QStringLiteral("1080p"), QStringLiteral("4k")};
    // Only 6.0 is a usable rate. NaN compares false with every number, so a check such as `rate <
    // 0` alone would let it through; the second and third entries cover the two cases separately.
    facts.resolutionRates = {{QStringLiteral("720p"), 6.0}, {QStringLiteral("1080p"), std::nan("")},
        {QStringLiteral("4k"), -2.0}};
    // This key marks just the frame engine field as busy. The resolution field is checked below to
    // stay free.
    facts.busyKey = QStringLiteral("image_provider");
    QStringList called;
    SummaryBarIntents intents;
    intents.selectFrameEngine = [&](const QString &id) { called << QStringLiteral("frame:") + id; };
    intents.chooseVideoEngine = [&](const QString &id) { called << QStringLiteral("video:") + id; };
    intents.selectResolution = [&](const QString &id) { called << QStringLiteral("resolution:") + id; };
    intents.loadResolutionRates = [&] { called << QStringLiteral("rates"); };

    const StepSummaryBarModel frames = framesBar(facts, intents, english);
    const StepSummaryBarModel::Field *frameEngine = frames.field(QStringLiteral("engine"));
    ASSERT_EQ(frameEngine->choices.size(), 2u);
    EXPECT_EQ(frameEngine->choices[0].id, QStringLiteral("old-brush"));
    EXPECT_EQ(frameEngine->choices[0].name, QStringLiteral("Old Brush"));
    EXPECT_EQ(frameEngine->choices[1].id, QStringLiteral("north"));
    EXPECT_EQ(frameEngine->selected, QStringLiteral("old-brush"));
    EXPECT_TRUE(frameEngine->busy);
    frameEngine->select(QStringLiteral("north"));

    const StepSummaryBarModel video = videoBar(facts, intents, english);
    const StepSummaryBarModel::Field *engine = video.field(QStringLiteral("engine"));
    ASSERT_EQ(engine->choices.size(), 2u) << "a listed current engine is not added twice";
    EXPECT_EQ(engine->choices[1].note, QStringLiteral("Fast drafts"));
    EXPECT_EQ(engine->selected, QStringLiteral("cinema_v2"));
    engine->select(QStringLiteral("swift"));
    const StepSummaryBarModel::Field *resolution = video.field(QStringLiteral("resolution"));
    EXPECT_EQ(resolution->value, QStringLiteral("as the engine"));
    EXPECT_FALSE(resolution->selected.has_value());
    EXPECT_FALSE(resolution->busy);
    ASSERT_EQ(resolution->choices.size(), 3u);
    EXPECT_EQ(resolution->choices[0].note, QStringLiteral("≈ 6 credits a second"));
    EXPECT_FALSE(resolution->choices[1].note.has_value()) << "NaN is no rate";
    EXPECT_FALSE(resolution->choices[2].note.has_value()) << "a negative rate is no rate";
    // Rates are requested when the field is opened, not when the bar is built. The recorded order
    // proves it: "rates" comes after both engine choices and before the resolution choice.
    resolution->onOpen();
    resolution->select(QStringLiteral("720p"));
    EXPECT_EQ(called, (QStringList{"frame:north", "video:swift", "rates", "resolution:720p"}));

    // An unlisted current video engine comes first; without a resolution or offers the field goes.
    facts.videoEngineID = QStringLiteral("retired");
    facts.videoEngine = QStringLiteral("retired");
    facts.resolutions.clear();
    facts.settingsError = QStringLiteral("The settings could not be read.");
    facts.writerError = QStringLiteral("The engine could not be saved.");
    const StepSummaryBarModel failed = videoBar(facts, intents, english);
    EXPECT_EQ(failed.field(QStringLiteral("engine"))->choices.front().id, QStringLiteral("retired"));
    EXPECT_EQ(failed.field(QStringLiteral("resolution")), nullptr);
    // The settings error takes precedence over the writer's error, which in turn was shown above
    // to win over a pricing error. Both are set here so that the order is really tested.
    EXPECT_EQ(failed.note, QStringLiteral("The settings could not be read."));
    EXPECT_EQ(ids(failed.secondary).front(), QStringLiteral("settings-retry"));
    EXPECT_EQ(framesBar(facts, intents, english).note, QStringLiteral("The settings could not be read."));
}

TEST(ProductionSummaryBars, TheExportBarSaysWhatTheFilmStillNeeds)
{
    // `open` says whether the bar has a primary action at all, not whether that action is enabled.
    struct Case {
        bool finished;
        bool allShot;
        const char *subtitle;
        QStringList secondary;
        bool open;
    };
    // The primary action depends on the finished film alone, and "next" on a scene still lacking
    // its clip. The first row combines them: a final video exists, so the film is ready although
    // one scene has no clip.
    const Case cases[] = {
        {true, false, "Your film is ready", {"next"}, true},
        {true, true, "Your film is ready", {}, true},
        {false, true, "Your clips are ready to assemble", {}, false},
        {false, false, "Every scene of the film needs a clip first.", {"next"}, false},
    };
    for (const Case &c : cases) {
        SummaryBarFacts facts;
        // The runtime is 5 + 7 = 12 seconds in every row, whatever has been shot. The excluded
        // scene would otherwise raise it to 0:21 and the total to 3.
        facts.inputs.scenes = {scene("a", 5, true, true), scene("b", 7, true, c.allShot), scene("out", 9, false)};
        if (c.finished) {
            StoryboardProjectSnapshot snapshot;
            snapshot.finalVideoURL = QUrl(QStringLiteral("https://cdn.example.com/final.mp4"));
            facts.inputs.snapshot = snapshot;
        }
        const StepSummaryBarModel bar = exportBar(facts, {}, english);
        EXPECT_EQ(bar.subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(ids(bar.secondary), c.secondary) << c.subtitle;
        EXPECT_EQ(bar.primary.has_value(), c.open) << c.subtitle;
        EXPECT_EQ(bar.field(QStringLiteral("shot"))->value, c.allShot ? QStringLiteral("2 of 2") : QStringLiteral("1 of 2"));
        EXPECT_EQ(bar.field(QStringLiteral("runtime"))->value, QStringLiteral("0:12"));
    }
    // A stage without a summary bar yields an empty result, so callers must test it before reading
    // the model.
    EXPECT_FALSE(summaryBar(QStringLiteral("voice"), {}, {}, english));
    // "cast" is accepted as a stage name too, and gives the bar titled Characters.
    EXPECT_EQ(summaryBar(QStringLiteral("cast"), {}, {}, english)->title, QStringLiteral("Characters"));
}
