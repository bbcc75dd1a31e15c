/*
 * Turns a scene's prompts, speakers and storyboard ID into the strings the script review uses. The
 * functions keep no state and can be called in any order; prompt lengths are counted in graphemes,
 * so a cut does not split a combined character.
 */
#include "Tessary/storyboard/ui/script/ScriptSceneRules.h"

#include "Tessary/platform/TextForms.h"

namespace tessary {

namespace {

constexpr qsizetype kActionLength = 180;
constexpr qsizetype kMotionLength = 220;

} // namespace

QString scriptActionText(const QString &imagePrompt)
{
    if (graphemeCount(imagePrompt) <= kActionLength)
        return imagePrompt;
    return graphemePrefix(imagePrompt, kActionLength) + QStringLiteral("…");
}

QString scriptLastFrameText(const QString &lastFramePrompt)
{
    return graphemePrefix(lastFramePrompt, kActionLength);
}

QString scriptMotionText(const QString &videoPrompt)
{
    // The cut comes before the upper-casing, which can lengthen text: "ß" becomes "SS", so the
    // result may pass 220.
    return graphemePrefix(videoPrompt, kMotionLength).toUpper();
}

bool isNarratorSpeaker(const QString &speaker)
{
    return speaker.isEmpty() || speaker.compare(QLatin1String("Narrator"), Qt::CaseInsensitive) == 0;
}

QStringList scriptSceneSpeakers(const std::vector<StoryboardCharacter> &characters, const StoryboardScene &scene)
{
    QStringList names;
    for (const StoryboardCharacter &character : characters)
        names.append(character.name);
    names.append(QStringLiteral("Narrator"));
    for (const StoryboardDialogueLine &line : scene.dialogue) {
        // An empty speaker counts as the narrator, who is already listed above.
        if (!line.speaker.isEmpty() && !names.contains(line.speaker))
            names.append(line.speaker);
    }
    return names;
}

QString scriptReviewKey(const QString &storyboardID)
{
    return QStringLiteral("storyboard.scriptReview.") + storyboardID;
}

} // namespace tessary
