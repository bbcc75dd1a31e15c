/*
 * Turns facts about a film into plain structs that say what its web-style editor shows. The mode
 * string picks the cases by exact comparison, while the next-step string decides which toolbar
 * button stands out and the scene counts decide what is shown and enabled. The functions keep no
 * state between calls, so a caller asks again whenever the film changes.
 */
#include "Tessary/storyboard/ui/sheets/WebLayoutRules.h"

#include "Tessary/storyboard/ui/workspace/StoryboardPalette.h"

namespace tessary {

WebCastPanelInputs webCastPanelInputs(const WebCastPanelFacts &facts)
{
    WebCastPanelInputs inputs;
    // The remaining fields are filled in even when the panel is hidden, so a reader has to look at
    // `shown` first.
    inputs.shown = !(facts.outputMode == QLatin1String("voice_first") && facts.characters.empty());
    inputs.narrator.shown = narratorShown(facts.narrator.set, facts.scenes);
    inputs.narrator.description = facts.narrator.description;
    inputs.narrator.voice = facts.narrator.voice;
    inputs.missingPortraits = castMissingPortraits(facts.characters);
    inputs.generate = facts.imageSourceChosen;
    inputs.removeReference = facts.removeTool;
    inputs.renameReference = facts.updateTool;
    return inputs;
}

WebSceneCardInputs webSceneCardInputs(const std::vector<StoryboardScene> &scenes, const StoryboardScene &scene,
    const QString &outputMode, const std::function<std::optional<StoryboardScene>(const StoryboardScene &)> &seamlessSource)
{
    WebSceneCardInputs inputs;
    // The uid is compared rather than the whole scene, so a copy edited since the list was taken
    // still matches. A lone scene is both first and last; with an empty list neither flag is set,
    // and front() and back() are not called.
    inputs.isFirst = !scenes.empty() && scenes.front().uid == scene.uid;
    inputs.isLast = !scenes.empty() && scenes.back().uid == scene.uid;
    // Calling an empty std::function throws, so a caller without a lookup simply gets no linked
    // scene.
    if (outputMode == QLatin1String("first_last_frame") && seamlessSource)
        inputs.linkedFrom = seamlessSource(scene);
    return inputs;
}

QColor toolbarFuchsia()
{
    return QColor(217, 70, 239);
}

std::vector<ToolbarBatch> toolbarButtons(const FilmSceneCounts &counts, const QString &outputMode,
    const QString &nextStep)
{
    using Kind = ToolbarBatch::Kind;
    const bool firstLast = outputMode == QLatin1String("first_last_frame");
    const qint64 sceneCount = counts.inFilm;

    ToolbarBatch frames;
    frames.kind = Kind::frames;
    frames.shown = sceneCount >= 1;
    frames.title = firstLast ? QStringLiteral("Generate All Frames") : QStringLiteral("Generate First Frames");
    frames.symbol = QStringLiteral("photo.stack.fill");
    frames.generateType = firstLast ? QStringLiteral("frames") : QStringLiteral("images");
    frames.colors = firstLast ? QList<QColor>{StoryboardPalette::pink(), toolbarFuchsia()}
                              : QList<QColor>{StoryboardPalette::coral(), StoryboardPalette::coralDeep()};
    // Full size only while drawing is the film's next step; at any other step the button shrinks
    // to its compact form.
    frames.compact = nextStep != QLatin1String("images");
    // With 5 scenes in the film, 4 drawn leaves the button enabled and 5 disables it.
    frames.disabled = counts.drawn >= sceneCount;
    frames.confirmTitle = QStringLiteral("Draw the missing frames?");
    frames.confirmMessage = QStringLiteral("Every scene with an image prompt and no frame yet is drawn. The price is the "
                                           "server's for the whole batch.");
    frames.followsRequest = true;

    ToolbarBatch redraw;
    redraw.kind = Kind::redrawAll;
    // One framed scene is enough, since this button replaces pictures that exist instead of
    // filling gaps.
    redraw.shown = counts.framed >= 1;
    redraw.title = QStringLiteral("Regenerate all images");
    redraw.symbol = QStringLiteral("arrow.triangle.2.circlepath");
    redraw.generateType = QStringLiteral("images");
    // The one batch that sets `force`. Its type stays "images" even in a "first_last_frame" film,
    // where the frames button asks for "frames".
    redraw.force = true;
    redraw.colors = {StoryboardPalette::amber()};
    redraw.compact = true;
    redraw.disabled = false;
    redraw.confirmTitle = QStringLiteral("Regenerate All Images?");
    redraw.confirmMessage = QStringLiteral("This will regenerate %1 completed images. Credits will be charged again for "
                                           "each image.")
                                .arg(counts.framed);

    ToolbarBatch voice;
    voice.kind = Kind::voice;
    voice.shown = outputMode == QLatin1String("voiceover") || outputMode == QLatin1String("video_voiceover");
    voice.title = QStringLiteral("Voice All");
    voice.symbol = QStringLiteral("mic.fill");
    voice.generateType = QStringLiteral("audio");
    voice.colors = {StoryboardPalette::leafGreen(), StoryboardPalette::brightGreen()};
    voice.compact = false;
    // Voicing waits for the pictures: 3 framed scenes out of 4 keep it disabled, 4 out of 4 enable
    // it.
    voice.disabled = counts.framed < sceneCount;
    voice.confirmTitle = QStringLiteral("Voice every scene?");
    voice.confirmMessage = QStringLiteral("Scenes with dialogue and no voiceover yet are voiced. The price is the "
                                          "server's for the whole batch.");

    ToolbarBatch animate;
    animate.kind = Kind::animate;
    // A "video_voiceover" film therefore gets both this button and the voice button, while a
    // "voiceover" film gets the voice button alone.
    animate.shown = outputMode != QLatin1String("voiceover");
    animate.title = QStringLiteral("Animate All");
    animate.symbol = QStringLiteral("play.fill");
    animate.generateType = QStringLiteral("videos");
    animate.colors = {StoryboardPalette::orange(), StoryboardPalette::coral()};
    animate.compact = nextStep != QLatin1String("videos");
    // Measured against the video scenes, not the whole film: in a film of 6 scenes with 3 video
    // scenes, 2 clips leave it enabled and 3 disable it.
    animate.disabled = counts.videoScenes == 0 || counts.shot >= counts.videoScenes;
    animate.confirmTitle = QStringLiteral("Animate the remaining scenes?");
    animate.confirmMessage = QStringLiteral("Every scene without a clip is animated. The price is the server's for the "
                                            "whole batch.");
    animate.followsRequest = true;

    return {frames, redraw, voice, animate};
}

ToolbarExport toolbarExport(const FilmSceneCounts &counts, const QString &nextStep, bool filmExists)
{
    ToolbarExport controls;
    controls.prominent = nextStep == QLatin1String("export");
    // One video scene is enough to count clips instead of frames. With 3 video scenes and 2 clips
    // the result is 2 of 3; with no video scene, 4 framed out of 4 in the film gives 4 of 4.
    if (counts.videoScenes > 0) {
        controls.done = counts.shot;
        controls.needed = counts.videoScenes;
    } else {
        controls.done = counts.framed;
        controls.needed = counts.inFilm;
    }
    controls.title = filmExists ? QStringLiteral("Re-export") : QStringLiteral("Export Final Video");
    // The title depends on the film alone, so the compact button can read "Re-export" too, but the
    // download appears only at the export step.
    controls.download = controls.prominent && filmExists;
    // At the export step the button stays enabled whatever the counts say. Elsewhere 2 of 3
    // disables it and 3 of 3 does not.
    controls.disabled = !controls.prominent && controls.done < controls.needed;
    return controls;
}

} // namespace tessary
