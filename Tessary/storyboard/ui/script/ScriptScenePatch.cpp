/*
 * Makes an editable copy of a scene and later turns that copy into a patch by comparing it with
 * the same scene. scriptSceneEdits() supplies the copy, the editor changes it, and scenePatch()
 * keeps just the differences; the remaining functions choose speakers for dialogue lines. All of
 * them are free functions without shared state, so the caller must hold on to the scene that the
 * edits started from.
 */
#include "Tessary/storyboard/ui/script/ScriptScenePatch.h"

#include <algorithm>

namespace tessary {

namespace {

// Texts equal up to canonical equivalence (a composed and a decomposed "é" are the same text).
bool sameText(const QString &left, const QString &right)
{
    // The plain comparison comes first and spares the normalizing when the texts are identical.
    return left == right
        || left.normalized(QString::NormalizationForm_C) == right.normalized(QString::NormalizationForm_C);
}

bool blank(const QString &text)
{
    // trimmed() strips line breaks as well as spaces and tabs, so a line holding nothing but a
    // line break is blank.
    return text.trimmed().isEmpty();
}

} // namespace

ScriptSceneEdits scriptSceneEdits(const StoryboardScene &scene, const StoryboardDurations &durations)
{
    ScriptSceneEdits edits;
    edits.lines = scene.dialogue;
    edits.imagePrompt = scene.imagePrompt;
    edits.videoPrompt = scene.videoPrompt;
    edits.lastFramePrompt = scene.lastFramePrompt;
    // If nearest() gives 5 for a scene of 6, the copy starts at 5 and scenePatch() sees a changed
    // duration straight away.
    edits.duration = durations.nearest(scene.duration);
    return edits;
}

bool scriptImagePromptEditable(const StoryboardScene &scene)
{
    return !scene.imagePromptPartial;
}

bool scriptVideoPromptEditable(const StoryboardScene &scene)
{
    return !scene.videoPromptPartial;
}

JSONValue::Object scenePatch(const StoryboardScene &scene, const ScriptSceneEdits &edited, bool firstLastFrame,
    const std::optional<StoryboardDurations> &allowed)
{
    JSONValue::Object patch;
    if (scriptImagePromptEditable(scene) && !sameText(edited.imagePrompt, scene.imagePrompt))
        patch.emplace(QStringLiteral("image_prompt"), JSONValue(edited.imagePrompt));
    if (scriptVideoPromptEditable(scene) && !sameText(edited.videoPrompt, scene.videoPrompt))
        patch.emplace(QStringLiteral("video_prompt"), JSONValue(edited.videoPrompt));
    // Without `allowed` any different duration is sent.
    if (edited.duration != scene.duration && (!allowed || allowed->allows(edited.duration)))
        patch.emplace(QStringLiteral("duration"), JSONValue(double(edited.duration)));
    if (firstLastFrame && !sameText(edited.lastFramePrompt, scene.lastFramePrompt))
        patch.emplace(QStringLiteral("last_frame_prompt"), JSONValue(edited.lastFramePrompt));

    // Holds pointers into edited.lines, which stays unchanged during the call, so no line is
    // copied. Blank lines are dropped before comparing: an added but empty line sends nothing.
    std::vector<const StoryboardDialogueLine *> kept;
    for (const StoryboardDialogueLine &line : edited.lines) {
        if (!blank(line.text))
            kept.push_back(&line);
    }
    // The local ids differ on every reading; only speaker and text, in order, say whether the lines changed.
    const bool sameLines = kept.size() == scene.dialogue.size()
        && std::equal(kept.begin(), kept.end(), scene.dialogue.begin(),
            [](const StoryboardDialogueLine *line, const StoryboardDialogueLine &original) {
                // The sizes were compared first because this form of std::equal reads as many
                // scene lines as there are kept ones.
                return sameText(line->speaker, original.speaker) && sameText(line->text, original.text);
            });
    // Going from two lines to none gives sizes 0 and 2, so an empty array is sent; with no lines
    // on either side the key is left out.
    if (!sameLines) {
        JSONValue::Array dialogue;
        for (const StoryboardDialogueLine *line : kept) {
            dialogue.push_back(JSONValue(JSONValue::Object{{QStringLiteral("speaker"), JSONValue(line->speaker)},
                {QStringLiteral("text"), JSONValue(line->text)}}));
        }
        patch.emplace(QStringLiteral("dialogue"), JSONValue(std::move(dialogue)));
    }
    return patch;
}

QString addedLineSpeaker(const std::vector<StoryboardDialogueLine> &lines, const QStringList &speakers)
{
    // The last line's speaker is taken as it stands, even when it is empty.
    if (!lines.empty())
        return lines.back().speaker;
    if (!speakers.isEmpty())
        return speakers.front();
    return QStringLiteral("Narrator");
}

QStringList lineSpeakerOptions(const QStringList &speakers, const QString &lineSpeaker)
{
    QStringList options = speakers;
    // Appended at the end, so the offered names keep their positions: [Ana, Ben] with "Guard"
    // gives [Ana, Ben, Guard].
    if (!lineSpeaker.isEmpty() && !options.contains(lineSpeaker))
        options.append(lineSpeaker);
    return options;
}

} // namespace tessary
