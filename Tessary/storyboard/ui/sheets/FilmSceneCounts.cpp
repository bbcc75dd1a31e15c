/*
 * Tallies a storyboard's scenes in one pass and works out the film's next step from those tallies
 * alone; characters with a picture are counted separately.
 */
#include "Tessary/storyboard/ui/sheets/FilmSceneCounts.h"

#include "Tessary/directors/DirectorPlanState.h"

namespace tessary {

bool isVideoScene(const StoryboardScene &scene)
{
    return sceneInFilm(scene) && scene.sceneType != QLatin1String("image_voiceover");
}

FilmSceneCounts filmSceneCounts(const std::vector<StoryboardScene> &scenes)
{
    FilmSceneCounts counts;
    counts.sceneCount = static_cast<qint64>(scenes.size());
    for (const StoryboardScene &scene : scenes) {
        if (!sceneInFilm(scene))
            continue;
        ++counts.inFilm;
        if (scene.hasImage)
            ++counts.framed;
        // A scene with a clip but no frame is drawn and not framed, so framed ≤ drawn ≤ inFilm.
        if (scene.hasImage || scene.hasVideo)
            ++counts.drawn;
        if (isVideoScene(scene)) {
            ++counts.videoScenes;
            if (scene.hasVideo)
                ++counts.shot;
        }
    }
    return counts;
}

bool characterHasPicture(const StoryboardCharacter &character)
{
    if (character.imageURL || character.portraitURL)
        return true;
    const QString status = character.imageStatus.toLower();
    return status == QLatin1String("completed") || status == QLatin1String("uploaded");
}

qint64 drawnCharacterCount(const std::vector<StoryboardCharacter> &characters)
{
    qint64 drawn = 0;
    for (const StoryboardCharacter &character : characters) {
        if (characterHasPicture(character))
            ++drawn;
    }
    return drawn;
}

QString filmNextStep(const FilmSceneCounts &counts)
{
    // With 5 scenes in the film, all 5 drawn, and 2 of 3 video scenes shot, the answer is
    // "videos". With no scene in the film, 0 < 0 fails twice and the answer is "export".
    if (counts.drawn < counts.inFilm)
        return QStringLiteral("images");
    if (counts.shot < counts.videoScenes)
        return QStringLiteral("videos");
    return QStringLiteral("export");
}

} // namespace tessary
