/*
 * Works out where a scene's sound comes from, and which lines, voice and labels go with it. The
 * functions share no state. voiceoverText and voiceCharacter do no filtering of their own, so they
 * are meant to get what spokenLines kept: a blank line would add a stray space or lend its
 * speaker.
 */
#include "Tessary/storyboard/ui/scenedetail/SceneVoiceTrack.h"

#include "Tessary/mcp/MCPTexts.h"

namespace tessary {

SceneAudioMode sceneAudioMode(const QString &outputMode, const StoryboardScene &scene, bool hasSpokenLines)
{
    if (outputMode == QLatin1String("voice_first"))
        return SceneAudioMode::masterTrack;
    if (outputMode == QLatin1String("voiceover"))
        return SceneAudioMode::voiceTrack;
    if (outputMode == QLatin1String("video_voiceover")) {
        // The scene type wins over the flags; for other types a clip outweighs the sound, so
        // hasAudio with hasVideo gives clipSound.
        const bool voiced = scene.sceneType == QLatin1String("image_voiceover") || (scene.hasAudio && !scene.hasVideo);
        return voiced ? SceneAudioMode::voiceTrack : SceneAudioMode::clipSound;
    }
    if (outputMode == QLatin1String("first_last_frame"))
        return SceneAudioMode::clipSound;
    return scene.hasImage && !scene.hasVideo && hasSpokenLines ? SceneAudioMode::voiceTrack : SceneAudioMode::clipSound;
}

std::vector<StoryboardDialogueLine> spokenLines(const std::vector<StoryboardDialogueLine> &dialogue)
{
    std::vector<StoryboardDialogueLine> kept;
    for (const StoryboardDialogueLine &line : dialogue) {
        if (!line.text.trimmed().isEmpty())
            kept.push_back(line);
    }
    return kept;
}

QString voiceoverText(const std::vector<StoryboardDialogueLine> &spoken)
{
    QStringList texts;
    for (const StoryboardDialogueLine &line : spoken)
        texts.append(line.text);
    return texts.join(u' ');
}

std::optional<StoryboardCharacter> voiceCharacter(const std::vector<StoryboardDialogueLine> &spoken,
    const std::vector<StoryboardCharacter> &characters, const QSet<QString> &castIDs)
{
    // Lines are the outer loop: if B speaks first and A second and both have a voice, B is
    // returned even when A stands first in characters.
    for (const StoryboardDialogueLine &line : spoken) {
        for (const StoryboardCharacter &character : characters) {
            if (!character.voiceID.isEmpty() && character.name.compare(line.speaker, Qt::CaseInsensitive) == 0)
                return character;
        }
    }
    // castIDs has no order, so the order of characters decides between several cast members with a
    // voice.
    for (const StoryboardCharacter &character : characters) {
        if (!character.voiceID.isEmpty() && castIDs.contains(character.id))
            return character;
    }
    return std::nullopt;
}

QString speakerLabel(const QString &speaker)
{
    const QString trimmed = speaker.trimmed();
    return trimmed.isEmpty() ? mcp::clientText("Narrator") : trimmed;
}

bool speaksAsNarrator(const QString &speaker)
{
    return speaker.trimmed().toLower() == QLatin1String("narrator");
}

QString voiceProviderLabel(const QString &provider)
{
    QStringList words = provider.split(u' ');
    for (QString &word : words) {
        // Empty words come from doubled spaces and are kept, so the join restores the same
        // spacing.
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(u' ');
}

} // namespace tessary
