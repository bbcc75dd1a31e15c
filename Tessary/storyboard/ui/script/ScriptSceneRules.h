#pragma once

#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tessary {

// The screenplay texts of a scene card in the script review, before localisation of their frames.

// The frame prompt as the card's action paragraph: its first 180 characters, and "…" when it is longer.
[[nodiscard]] QString scriptActionText(const QString &imagePrompt);
// The first 180 characters of the last-frame prompt (nothing is added when it is cut).
[[nodiscard]] QString scriptLastFrameText(const QString &lastFramePrompt);
// The motion prompt's first 220 characters in upper case (the card puts it in parentheses).
[[nodiscard]] QString scriptMotionText(const QString &videoPrompt);
// A line spoken by the narrator: its speaker is "Narrator" in any case, or nobody.
[[nodiscard]] bool isNarratorSpeaker(const QString &speaker);

// The allowed lengths of the script review's editor: every whole second from 3 to 30.
inline constexpr qint64 kScriptSceneShortest = 3;
inline constexpr qint64 kScriptSceneLongest = 30;

// The names the script review's editor offers for a scene's lines: the cast in order, "Narrator", then the scene's
// own speakers not yet named (exact comparison).
[[nodiscard]] QStringList scriptSceneSpeakers(const std::vector<StoryboardCharacter> &characters,
    const StoryboardScene &scene);

// The user-defaults key that marks a film whose freshly written script is under review.
[[nodiscard]] QString scriptReviewKey(const QString &storyboardID);

} // namespace tessary
