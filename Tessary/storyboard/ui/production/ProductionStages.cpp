/*
 * Works out what the production stages show and do from the inputs it is handed, keeping nothing
 * between calls but constant tables. The rail side starts from a built-in list, lets the workspace
 * replace entries, and derives a stage's state from the snapshot and the scenes. The web stepper
 * side takes its counts from one shared helper, so its progress figures and its current stage rest
 * on the same numbers. Running a stage or moving to one only returns a value for the caller to
 * apply.
 */
#include "Tessary/storyboard/ui/production/ProductionStages.h"

#include "Tessary/directors/DirectorPlanState.h"
#include "Tessary/storyboard/ui/production/FilmSelection.h"
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"

#include <algorithm>
#include <map>

namespace tessary {

namespace {

// These ids are the keys that productionStages matches workspace entries against, and their order
// is the rail's order.
const std::vector<WorkspaceStageConfiguration> &builtInStages()
{
    static const std::vector<WorkspaceStageConfiguration> stages{
        {QStringLiteral("characters"), QStringLiteral("Characters"), QStringLiteral("person.2.crop.square.stack")},
        {QStringLiteral("frames"), QStringLiteral("Frames"), QStringLiteral("photo.on.rectangle")},
        {QStringLiteral("videos"), QStringLiteral("Videos"), QStringLiteral("play.rectangle")},
        {QStringLiteral("export"), QStringLiteral("Export"), QStringLiteral("film.stack")},
        {QStringLiteral("voice"), QStringLiteral("Voices"), QStringLiteral("waveform")},
    };
    return stages;
}

// The stage id maps, each way.
const std::map<QString, QString> &toStoryChat()
{
    static const std::map<QString, QString> table{{QStringLiteral("videos"), QStringLiteral("video")},
        {QStringLiteral("cast"), QStringLiteral("characters")}, {QStringLiteral("export"), QStringLiteral("assembly")}};
    return table;
}

// Not a full mirror of the table above: "cast" goes out as "characters", but "characters" comes
// back as itself, since two production ids share that name.
const std::map<QString, QString> &fromStoryChat()
{
    static const std::map<QString, QString> table{{QStringLiteral("video"), QStringLiteral("videos")},
        {QStringLiteral("assembly"), QStringLiteral("export")}};
    return table;
}

// An id missing from the table is returned as given, so the tables list just the ids that differ.
QString mapped(const std::map<QString, QString> &table, const QString &id)
{
    const auto found = table.find(id);
    return found == table.end() ? id : found->second;
}

// No division takes place, so an empty cast or film gives "0/0".
QString fraction(qint64 done, qint64 all)
{
    return QString::number(done) + u'/' + QString::number(all);
}

// Film scenes drawn, clip scenes shot, and so on, as the stepper counts them.
struct StepperCounts {
    FilmSceneCounts scenes;
    qint64 characters = 0;
    qint64 portraited = 0;
};

StepperCounts stepperCounts(const ProductionInputs &inputs)
{
    return StepperCounts{filmSceneCounts(inputs.scenes), static_cast<qint64>(inputs.characters.size()),
        drawnCharacterCount(inputs.characters)};
}

} // namespace

std::vector<WorkspaceStageConfiguration> productionStages(const std::vector<WorkspaceStageConfiguration> &workspaceStages)
{
    std::map<QString, WorkspaceStageConfiguration> remote;
    for (WorkspaceStageConfiguration entry : workspaceStages) {
        if (entry.id.isEmpty())
            continue;
        if (entry.id == QLatin1String("voices"))
            entry.id = QStringLiteral("voice");
        // The key is read before the entry's contents go: std::move is just a cast, and the move
        // happens inside the assignment, after the lookup. Assigning, unlike emplace, lets a later
        // entry replace an earlier one.
        remote[entry.id] = std::move(entry);
    }
    std::vector<WorkspaceStageConfiguration> stages = builtInStages();
    for (WorkspaceStageConfiguration &stage : stages) {
        // The workspace's entry replaces the built-in one whole, empty fields included; the id
        // stays the same because it was the key.
        if (const auto found = remote.find(stage.id); found != remote.end())
            stage = found->second;
    }
    return stages;
}

StageState stageState(const QString &stage, const ProductionInputs &inputs, const QString &activeStage)
{
    if (!inputs.snapshot)
        return stage == activeStage ? StageState::open : StageState::locked;
    const StoryboardProjectSnapshot &snapshot = *inputs.snapshot;
    // all_of is true for an empty cast, so a film without characters has that stage done and its
    // frames open.
    const bool picturesReady = std::all_of(inputs.characters.begin(), inputs.characters.end(), stageHasPicture);
    const std::vector<StoryboardScene> film = filmScenes(inputs.scenes);
    const qint64 drawn = drawnFrameCount(inputs.scenes, inputs.snapshot);
    // The film's own scenes set the target, and the snapshot's scene count stands in when the film
    // has none: with 8 scenes of which 5 are in the film, 5 drawn frames are enough.
    const bool framesReady = snapshot.sceneCount > 0
        && drawn >= (film.empty() ? snapshot.sceneCount : static_cast<qint64>(film.size()));
    const bool clipsReady = snapshot.sceneCount > 0 && snapshot.videoCount >= snapshot.sceneCount;
    // Done is tested before open, so finished work stays done even when the step before it is not:
    // if every clip is there but a frame is missing, videos are done.
    const auto doneOr = [](bool done, bool open) {
        return done ? StageState::done : (open ? StageState::open : StageState::locked);
    };
    // This comes before the rules of the single stages, so an assembled film keeps its stages done
    // even if a character has no picture.
    if (snapshot.finalVideoURL) {
        if (stage == QLatin1String("voice"))
            return StageState::open;
        const bool firstFour = stage == QLatin1String("characters") || stage == QLatin1String("frames")
            || stage == QLatin1String("videos") || stage == QLatin1String("export");
        return firstFour ? StageState::done : StageState::locked;
    }
    if (stage == QLatin1String("characters"))
        return doneOr(picturesReady, true);
    if (stage == QLatin1String("frames"))
        return doneOr(framesReady, picturesReady);
    if (stage == QLatin1String("videos"))
        return doneOr(clipsReady, framesReady);
    // Export becomes done just through the assembled film above; on this path it can at most be
    // open.
    if (stage == QLatin1String("export"))
        return clipsReady ? StageState::open : StageState::locked;
    return StageState::locked;
}

QString stageLockText(const QString &stage)
{
    if (stage == QLatin1String("frames"))
        return QStringLiteral("Opens once every character has a picture");
    if (stage == QLatin1String("videos"))
        return QStringLiteral("Opens once every scene has its frame");
    if (stage == QLatin1String("export"))
        return QStringLiteral("Opens once every scene has its clip");
    if (stage == QLatin1String("voice"))
        return QStringLiteral("Opens once the film is assembled");
    return QStringLiteral("Opens after the step before it");
}

std::vector<StoryboardStage> webStepperStages(const ProductionInputs &inputs)
{
    const StepperCounts counts = stepperCounts(inputs);
    const bool assembled = finalVideoURL(inputs.snapshot).has_value();
    // currentWebStageIndex returns positions in this list, so the two must change together.
    return {
        {QStringLiteral("characters"), QStringLiteral("Characters"), QStringLiteral("person.2.fill"),
            fraction(counts.portraited, counts.characters), QStringLiteral("Generate")},
        {QStringLiteral("frames"), QStringLiteral("Frames"), QStringLiteral("photo.on.rectangle"),
            fraction(counts.scenes.drawn, counts.scenes.inFilm), QStringLiteral("Create")},
        {QStringLiteral("videos"), QStringLiteral("Videos"), QStringLiteral("video.fill"),
            fraction(counts.scenes.shot, counts.scenes.videoScenes), QStringLiteral("Render")},
        {QStringLiteral("export"), QStringLiteral("Export"), QStringLiteral("film"), QStringLiteral("MP4"),
            assembled ? QStringLiteral("Download") : QStringLiteral("Export")},
        {QStringLiteral("voice"), QStringLiteral("Voices"), QStringLiteral("person.wave.2.fill"),
            QString::number(counts.characters), QStringLiteral("Replace")},
    };
}

int currentWebStageIndex(const ProductionInputs &inputs)
{
    const StepperCounts counts = stepperCounts(inputs);
    const FilmSceneCounts &scenes = counts.scenes;
    // Missing portraits hold the stepper back only while clips are still to shoot. With 2 of 3
    // portraits and 4 of 4 clips this test fails and the next ones decide; with no video scenes
    // counted, 0 of 0 does not pass for finished.
    if (counts.characters > 0 && counts.portraited < counts.characters
        && (scenes.videoScenes == 0 || scenes.shot < scenes.videoScenes))
        return 0;
    if (scenes.drawn < scenes.inFilm)
        return 1;
    if (scenes.shot < scenes.videoScenes)
        return 2;
    return 3;
}

WebStageEffect runWebStage(const QString &stage, const ProductionInputs &inputs, const QString &outputMode)
{
    WebStageEffect effect;
    const FilmSceneCounts scenes = filmSceneCounts(inputs.scenes);
    if (stage == QLatin1String("characters")) {
        const auto unpictured = std::find_if(inputs.characters.begin(), inputs.characters.end(),
            [](const StoryboardCharacter &character) { return !character.imageURL && !character.portraitURL; });
        if (unpictured != inputs.characters.end())
            effect.presentCharacter = *unpictured;
        else if (!inputs.characters.empty())
            effect.presentCharacter = inputs.characters.front();
    } else if (stage == QLatin1String("frames")) {
        if (scenes.drawn < scenes.inFilm)
            effect.batchRequest
                = outputMode == QLatin1String("first_last_frame") ? QStringLiteral("frames") : QStringLiteral("images");
    } else if (stage == QLatin1String("videos")) {
        if (scenes.shot < scenes.videoScenes)
            effect.batchRequest = QStringLiteral("videos");
    } else if (stage == QLatin1String("export")) {
        // webStepperStages makes the same test to label the stage "Download" or "Export", so word
        // and effect agree.
        if (const std::optional<QUrl> film = finalVideoURL(inputs.snapshot))
            effect.saveFilm = film;
        else
            effect.showExport = true;
    }
    return effect;
}

QString storyChatStageID(const QString &productionStage)
{
    return mapped(toStoryChat(), productionStage);
}

QString productionStageID(const QString &storyChatStage)
{
    return mapped(fromStoryChat(), storyChatStage);
}

StageMove goToStage(const QString &stage, bool navigates)
{
    // The story chat's navigation needs its own ids, so "export" leaves as "assembly"; the view's
    // own stage takes the production id, so "video" arrives as "videos". Exactly one of the two
    // members is set.
    if (navigates)
        return StageMove{storyChatStageID(stage), std::nullopt};
    return StageMove{std::nullopt, productionStageID(stage)};
}

} // namespace tessary
