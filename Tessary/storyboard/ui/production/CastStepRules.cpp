/*
 * Answers the cast step's questions from plain lists of characters and scenes. The counts and the
 * filter both test names against the set built by speakingNames, so for the same lists a chip's
 * number matches the number of cards under it. Nothing is cached: each call walks the scenes
 * again.
 */
#include "Tessary/storyboard/ui/production/CastStepRules.h"

namespace tessary {

QSet<QString> speakingNames(const std::vector<StoryboardScene> &scenes)
{
    QSet<QString> names;
    for (const StoryboardScene &scene : scenes) {
        for (const QString &speaker : scene.speakers)
            names.insert(speaker);
    }
    return names;
}

CastCounts castCounts(const std::vector<StoryboardCharacter> &characters, const std::vector<StoryboardScene> &scenes)
{
    const QSet<QString> speaking = speakingNames(scenes);
    CastCounts counts;
    counts.all = qint64(characters.size());
    for (const StoryboardCharacter &character : characters) {
        // Counts characters, not names: two characters who share a speaking name add two.
        if (speaking.contains(character.name))
            ++counts.speaking;
    }
    // Silent is the remainder, so the two parts add up to all: 5 characters with 2 speaking leave
    // 3.
    counts.silent = counts.all - counts.speaking;
    return counts;
}

std::vector<StoryboardCharacter> filteredCast(const std::vector<StoryboardCharacter> &characters,
    const std::vector<StoryboardScene> &scenes, const QString &filter)
{
    const bool speakingOnly = filter == QLatin1String("speaking");
    const bool silentOnly = filter == QLatin1String("silent");
    if (!speakingOnly && !silentOnly)
        return characters;
    const QSet<QString> speaking = speakingNames(scenes);
    std::vector<StoryboardCharacter> shown;
    for (const StoryboardCharacter &character : characters) {
        // One comparison serves both filters: under "silent" speakingOnly is false, so a character
        // passes when the set lacks its name.
        if (speaking.contains(character.name) == speakingOnly)
            shown.push_back(character);
    }
    return shown;
}

bool showsNarratorCard(const QString &filter)
{
    return filter == QLatin1String("all");
}

std::optional<QUrl> castCardPicture(const StoryboardCharacter &character, bool embedded)
{
    if (embedded)
        return character.pictureURL();
    return character.imageURL ? character.imageURL : character.portraitURL;
}

} // namespace tessary
