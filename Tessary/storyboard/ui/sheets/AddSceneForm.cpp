/*
 * Holds the add-scene form's rules without any widgets: duration limits, dialogue lines, cast
 * choice and the test for saving. The setters keep the duration fitting the scene type, and
 * insertRequest() copies the form into what the insert is given.
 */
#include "Tessary/storyboard/ui/sheets/AddSceneForm.h"

#include "Tessary/config/AppLanguage.h"
#include "Tessary/config/LocalizedText.h"

#include <algorithm>

namespace tessary {

namespace {

bool isSlides(const QString &sceneType)
{
    return sceneType == QLatin1String(AddSceneForm::kSlides);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

std::vector<qint64> AddSceneForm::durationOptions(const QString &sceneType)
{
    if (isSlides(sceneType))
        return {5, 10, 15, 30};
    return {3, 5, 7, 10};
}

qint64 AddSceneForm::maximumDuration(const QString &sceneType)
{
    return isSlides(sceneType) ? 120 : 30;
}

void AddSceneForm::setSceneType(const QString &type)
{
    if (type == sceneType)
        return;
    sceneType = type;
    // Both lists have four entries, so at(1) always exists. Going from video at 7 seconds to
    // slides gives 10, whatever was set before.
    duration = durationOptions(type).at(1);
}

void AddSceneForm::setDuration(qint64 seconds)
{
    // For video, 45 becomes 30 and 0 becomes 1; for slides, 45 stays.
    duration = std::clamp(seconds, minimumDuration(), maximumDuration(sceneType));
}

bool AddSceneForm::canSave() const
{
    if (saving)
        return false;
    if (!isBlank(framePrompt) || !isBlank(motionPrompt))
        return true;
    return std::any_of(lines.begin(), lines.end(),
        [](const StoryboardDialogueLine &line) { return !isBlank(line.text); });
}

QStringList AddSceneForm::speakerOptions(const std::vector<StoryboardCharacter> &characters)
{
    QStringList speakers{QString::fromLatin1(kNarrator)};
    for (const StoryboardCharacter &character : characters)
        speakers.append(character.name);
    return speakers;
}

void AddSceneForm::addLine()
{
    StoryboardDialogueLine line;
    line.id = QUuid::createUuid();
    line.speaker = lines.empty() ? QString::fromLatin1(kNarrator) : lines.back().speaker;
    lines.push_back(std::move(line));
}

void AddSceneForm::removeLine(const QUuid &id)
{
    std::erase_if(lines, [&](const StoryboardDialogueLine &line) { return line.id == id; });
}

void AddSceneForm::toggleCast(const QString &characterID)
{
    // remove() returns false when the id was not in the set, and only then is it inserted.
    if (!cast.remove(characterID))
        cast.insert(characterID);
}

qint64 AddSceneForm::afterSceneNumber() const
{
    // 0 stands for insertion at the start.
    return after ? sceneNumber(after->position) : 0;
}

QString AddSceneForm::headerText() const
{
    const QString language = AppLanguage::current();
    return applicationText(QStringLiteral("The scene is inserted after scene "), language)
        + QString::number(afterSceneNumber()) + applicationText(QStringLiteral(". You can render it later."), language);
}

AddSceneForm::InsertRequest AddSceneForm::insertRequest(const std::vector<StoryboardCharacter> &characters,
    bool supportsSceneTypes) const
{
    InsertRequest request;
    request.after = after;
    request.imagePrompt = framePrompt;
    request.videoPrompt = motionPrompt;
    request.duration = duration;
    for (const StoryboardCharacter &character : characters) {
        // Walking `characters` gives their order, which the set lacks. The second test drops
        // repeats: ids a, b, a with a chosen give just one a.
        if (cast.contains(character.id) && !request.characterIDs.contains(character.id))
            request.characterIDs.append(character.id);
    }
    request.dialogue = lines;
    // Otherwise sceneType stays empty, which differs from sending "video".
    if (supportsSceneTypes)
        request.sceneType = sceneType;
    return request;
}

} // namespace tessary
