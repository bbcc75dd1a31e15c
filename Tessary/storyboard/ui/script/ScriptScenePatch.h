#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardScene.h"
#include "Tessary/storyboard/ui/script/StoryboardDurations.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// What the script review's scene editor holds while a scene is being edited.
struct ScriptSceneEdits {
    std::vector<StoryboardDialogueLine> lines;
    QString imagePrompt;
    QString videoPrompt;
    QString lastFramePrompt;
    qint64 duration = 5;

    bool operator==(const ScriptSceneEdits &) const = default;
};

// The editor's values on coming on screen: the scene's lines and prompts, and the allowed length nearest to its own
// (so a length the opener does not allow becomes a change even when nothing is touched).
[[nodiscard]] ScriptSceneEdits scriptSceneEdits(const StoryboardScene &scene, const StoryboardDurations &durations);

// Whether the editor may change a prompt of the scene: not one the service sent in pieces, which saving would cut
// down to the piece that came.
[[nodiscard]] bool scriptImagePromptEditable(const StoryboardScene &scene);
[[nodiscard]] bool scriptVideoPromptEditable(const StoryboardScene &scene);

// The patch of an edit: only the keys whose value differs from `scene` (texts compared as canonically equivalent,
// sent untrimmed as typed). "image_prompt", "video_prompt"; "duration" as a whole number, and only when `allowed`
// (when given) allows it; "last_frame_prompt" only for a film of first and last frames; "dialogue" as an array of
// {speaker, text} of the lines whose text is not blank, when those differ from the scene's lines (an empty array
// when every line went). A prompt the editor may not change is never sent.
[[nodiscard]] JSONValue::Object scenePatch(const StoryboardScene &scene, const ScriptSceneEdits &edited,
    bool firstLastFrame, const std::optional<StoryboardDurations> &allowed = std::nullopt);

// The speaker of a line added at the end: the last line's, else the first offered name, else "Narrator".
[[nodiscard]] QString addedLineSpeaker(const std::vector<StoryboardDialogueLine> &lines, const QStringList &speakers);
// The names a line's speaker picker offers: `speakers`, then the line's own speaker when it is not empty and not
// among them.
[[nodiscard]] QStringList lineSpeakerOptions(const QStringList &speakers, const QString &lineSpeaker);

} // namespace tessary
