/*
 * Works out how far the open film has come in a stage, and gives the words, colour and symbol that
 * show it. StageProgressInputs::of() gathers views of the loaded storyboard and of the idea
 * document, and stageProgress() turns them into a mark with a short text. stageHelp() and
 * stageMarkColor() then take that mark further. Nothing is cached here, so the inputs have to be
 * gathered again after the model changes.
 */
#include "Tessary/storychat/workspace/StoryChatStageProgress.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/mcp/MCPTexts.h"
#include "Tessary/storyboard/projects/StoryboardProjects.h"
#include "Tessary/storychat/ideas/StoryChatIdeaState.h"
#include "Tessary/storychat/workspace/StoryChatMessageText.h"
#include "Tessary/storychat/workspace/StoryChatWorkspaceState.h"
#include "Tessary/ui/NamedColors.h"

#include <algorithm>

namespace tessary {

namespace {

// One picture of any kind is enough: a portrait, an image, a turnaround or a single angle.
bool hasPicture(const StoryboardCharacter &character)
{
    return character.portraitURL || character.imageURL || character.turnaroundURL || !character.angles.empty();
}

QString count(qsizetype n)
{
    return QString::number(n);
}

QString share(qsizetype n, qsizetype total)
{
    return QString::number(n) + QLatin1Char('/') + QString::number(total);
}

// Done when all, in progress when some, unmarked when none.
StageMark partMark(qsizetype n, qsizetype total)
{
    // A total of 0 would count as done, since 0 == 0, so callers return early for an empty film.
    if (n == total)
        return StageMark::done;
    return n > 0 ? StageMark::inProgress : StageMark::none;
}

} // namespace

StageProgressInputs StageProgressInputs::of(const StoryChatWorkspaceState &state)
{
    StageProgressInputs inputs;
    if (state.selected())
        inputs.filmStoryboardID = state.selected()->project.id;
    // Without projects the open storyboard id stays empty, and stageProgress() then leaves a
    // film's stages unmarked.
    if (const StoryboardProjects *projects = StoryboardProjects::of(state.model())) {
        inputs.openStoryboardID = projects->selectedStoryboardID();
        inputs.scenes = projects->storyboardScenes();
        inputs.characters = projects->storyboardCharacters();
        inputs.referenceCards = projects->storyboardReferenceBoard().cards;
    }
    if (state.idea())
        inputs.ideaProject = &state.idea()->project();
    return inputs;
}

std::vector<const StoryboardScene *> filmScenes(std::span<const StoryboardScene> scenes)
{
    // The result points into the caller's scenes, so it is valid only as long as they stay in
    // place.
    std::vector<const StoryboardScene *> kept;
    for (const StoryboardScene &scene : scenes) {
        const auto found = scene.cardFields.find(QStringLiteral("in_film"));
        // A scene without the field stays in the film; it has to be taken out explicitly.
        if (found != scene.cardFields.end() && found->second.asBool() == false)
            continue;
        kept.push_back(&scene);
    }
    return kept;
}

StageProgress stageProgress(const StageProgressInputs &inputs, StoryChatStage stage)
{
    // The first test is needed because two empty ids would compare equal. The second keeps one
    // film from showing the numbers of another while its own storyboard is not the open one.
    if (!inputs.filmStoryboardID || inputs.openStoryboardID != inputs.filmStoryboardID)
        return {};
    const std::vector<const StoryboardScene *> film = filmScenes(inputs.scenes);
    const auto total = qsizetype(film.size());
    const auto withVideo = qsizetype(std::ranges::count_if(film, [](const auto *scene) { return scene->hasVideo; }));
    switch (stage) {
    case StoryChatStage::idea:
        return {inputs.ideaProject && !inputs.ideaProject->empty() ? StageMark::done : StageMark::none, {}};
    case StoryChatStage::scenes:
        // An empty film reads as in progress here, while the picture stages below stay unmarked.
        if (film.empty())
            return {StageMark::inProgress, {}};
        // The count takes in scenes left out of the film, while the mark looks at the film alone:
        // six scenes with one left out show "6" here and shares of 5 under video.
        return {StageMark::done, count(qsizetype(inputs.scenes.size()))};
    case StoryChatStage::characters:
        // all_of() is true for an empty list, so without this return a film with no characters
        // would be marked done.
        if (inputs.characters.empty())
            return {};
        return {std::ranges::all_of(inputs.characters, hasPicture) ? StageMark::done : StageMark::inProgress,
            count(qsizetype(inputs.characters.size()))};
    case StoryChatStage::references:
        if (inputs.referenceCards.empty())
            return {};
        return {StageMark::done, count(qsizetype(inputs.referenceCards.size()))};
    case StoryChatStage::frames: {
        if (film.empty())
            return {};
        // A scene with a video counts as framed even without an image. With 5 scenes, 2 framed
        // gives "2/5" in progress, 0 gives an unmarked "0/5", and 5 gives a plain "5".
        const auto framed = qsizetype(
            std::ranges::count_if(film, [](const auto *scene) { return scene->hasImage || scene->hasVideo; }));
        return {partMark(framed, total), framed == total ? count(framed) : share(framed, total)};
    }
    case StoryChatStage::video:
        if (film.empty())
            return {};
        return {partMark(withVideo, total), share(withVideo, total)};
    case StoryChatStage::assembly:
        // The empty film is tested on its own: with 0 of 0 scenes shot, the comparison alone would
        // unlock the assembly.
        return {film.empty() || withVideo < total ? StageMark::locked : StageMark::done, {}};
    case StoryChatStage::filmBoard:
        return {};
    }
    return {};
}

QString stageHelp(StageMark mark, StoryChatStage stage)
{
    const QString title = storyChatStageTitle(stage);
    switch (mark) {
    case StageMark::done:
        return mcp::fillFormat(AppLanguage::localized(QStringLiteral("%@ · ready")), {title});
    case StageMark::inProgress:
        return mcp::fillFormat(AppLanguage::localized(QStringLiteral("%@ · in progress")), {title});
    case StageMark::locked:
        return mcp::fillFormat(AppLanguage::localized(QStringLiteral("%@ · unlocks when every scene is shot")), {title});
    case StageMark::none:
        break;
    }
    return title;
}

QColor stageMarkColor(StageMark mark, ColorScheme scheme)
{
    switch (mark) {
    case StageMark::done:
        return namedColor(NamedColor::systemGreen, scheme);
    case StageMark::inProgress:
        return namedColor(NamedColor::appAccent, scheme);
    case StageMark::locked:
        return withOpacity(secondaryColor(scheme), 0.7);
    case StageMark::none:
        break;
    }
    // Fully transparent means no dot: the stage row tests the alpha and skips the drawing.
    return Qt::transparent;
}

QString stageSymbolName(StoryChatStage stage)
{
    switch (stage) {
    case StoryChatStage::idea:
        return QStringLiteral("bubble.left.and.bubble.right");
    case StoryChatStage::scenes:
        return QStringLiteral("text.alignleft");
    case StoryChatStage::characters:
        return QStringLiteral("person.2");
    case StoryChatStage::references:
        return QStringLiteral("photo.on.rectangle.angled");
    case StoryChatStage::frames:
        return QStringLiteral("photo");
    case StoryChatStage::video:
        return QStringLiteral("play.rectangle");
    case StoryChatStage::assembly:
        return QStringLiteral("film.stack");
    case StoryChatStage::filmBoard:
        return QStringLiteral("square.grid.2x2");
    }
    return {};
}

} // namespace tessary
