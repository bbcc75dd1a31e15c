#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// Where a scene's sound comes from, as its Audio tab shows it: the film's one narration (master track), a voice track
// of its own made from its lines, or the sound the video model makes with the clip.
enum class SceneAudioMode { masterTrack, voiceTrack, clipSound };

// By the film's output mode, exactly as written: "voice_first" → master track; "voiceover" → voice track;
// "video_voiceover" → voice track for an "image_voiceover" scene or one with sound and no clip, else clip sound;
// "first_last_frame" → clip sound; any other → voice track for a scene with a frame, no clip and a spoken line, else
// clip sound.
[[nodiscard]] SceneAudioMode sceneAudioMode(const QString &outputMode, const StoryboardScene &scene, bool hasSpokenLines);

// The lines whose text holds more than blanks, in order and as written.
[[nodiscard]] std::vector<StoryboardDialogueLine> spokenLines(const std::vector<StoryboardDialogueLine> &dialogue);
// Their texts, untrimmed, joined with one space.
[[nodiscard]] QString voiceoverText(const std::vector<StoryboardDialogueLine> &spoken);

// The character whose voice renders the lines: the first, line by line, whose name is the line's speaker in any case
// (the speaker as written) and who has a voice; else the first of the cast with a voice; else none.
[[nodiscard]] std::optional<StoryboardCharacter> voiceCharacter(const std::vector<StoryboardDialogueLine> &spoken,
    const std::vector<StoryboardCharacter> &characters, const QSet<QString> &castIDs);

// A line's speaker as shown: trimmed, "Narrator" when nothing is left; and whether it is the narrator's (trimmed, in
// any case), which is drawn in its own colour.
[[nodiscard]] QString speakerLabel(const QString &speaker);
[[nodiscard]] bool speaksAsNarrator(const QString &speaker);

// A voice provider's name with each word capitalised ("eleven labs" → "Eleven Labs").
[[nodiscard]] QString voiceProviderLabel(const QString &provider);

} // namespace tessary
