#pragma once

#include "Tessary/generation/data/GeneratedAsset.h"
#include "Tessary/media/ChosenFiles.h"
#include "Tessary/storyboard/data/StoryboardCharacter.h"
#include "Tessary/storyboard/data/StoryboardMediaType.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QCoroTask>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// The tabs of the scene inspector, in the order of its tab bar.
enum class SceneInspectorTab { content, media, audio };
inline constexpr SceneInspectorTab kSceneInspectorTabs[] = {
    SceneInspectorTab::content, SceneInspectorTab::media, SceneInspectorTab::audio};

// "content", "media" or "audio".
[[nodiscard]] QString rawValue(SceneInspectorTab tab);
// The English name of the tab's button ("Content", "Media", "Audio") and its symbol.
[[nodiscard]] const char *sceneTabName(SceneInspectorTab tab);
[[nodiscard]] QString sceneTabSymbol(SceneInspectorTab tab);

// The tab a scene opens on from the production view's active step. The sheet: "frames" and "videos" → media,
// "voice" → audio, anything else → content. Embedded: "frames" → media, anything else → content.
[[nodiscard]] SceneInspectorTab firstSceneTab(const QString &activeStep, bool embedded);

// The height in points of a prompt editor holding `text`: every line (line feeds kept, an empty text is one empty
// line) takes ceil(characters / 105) rows, at least one; the rows, clamped to 5...12, at 16 points each plus 18.
[[nodiscard]] double promptEditorHeight(const QString &text);

// The three media of a scene the status strip reports.
enum class SceneStatusKind { frame, video, audio };

// One label of the status strip: "Frame: ready" when the medium is there, else the word and the status in lower
// case ("Frame: queued"); a filled check in the mint colour when ready, a dotted circle in the secondary colour
// otherwise.
struct SceneStatusLabel {
    QString text;
    QString symbol;
    bool ready = false;

    bool operator==(const SceneStatusLabel &) const = default;
};
[[nodiscard]] SceneStatusLabel sceneStatusLabel(SceneStatusKind kind, const StoryboardScene &scene);

// The frame prompt a scene is edited with: its own, else its preview.
[[nodiscard]] QString editableImagePrompt(const StoryboardScene &scene);

// The ids of the characters whose name is one of the scene's `inFrame` names (exact text).
[[nodiscard]] QSet<QString> sceneCastIDs(const StoryboardScene &scene, const std::vector<StoryboardCharacter> &characters);

// A chosen source id settled against its list: kept when an option has it, else the first option's, else empty.
[[nodiscard]] QString settledSourceID(const QString &id, const std::vector<GenerationSourceOption> &options);

// What the scene editor holds of a scene's text and settings.
struct SceneEdits {
    QString imagePrompt;
    QString videoPrompt;
    qint64 duration = 5;
    std::vector<StoryboardDialogueLine> dialogue;
    QString referenceMode;
    bool ownAudio = false;
    QSet<QString> castIDs;
};

// The edits a scene opens with (the cast is filled by the load).
[[nodiscard]] SceneEdits sceneEdits(const StoryboardScene &scene);

// Whether the edits differ from `base`: prompts (the frame prompt against the base's editable one), duration, the
// dialogue's texts and speakers in order, reference mode, own sound and, unless embedded, the cast against the
// base's cast. Never before the details were loaded; sources are not part of it.
[[nodiscard]] bool hasUnsavedChanges(const SceneEdits &edits, const StoryboardScene &base,
    const std::vector<StoryboardCharacter> &characters, bool embedded, bool loaded);

// --- Saving

// What a save sends: the cast in the project's order (the sheet: the characters it has ticked; embedded: the
// characters `current` names in frame), the frame prompt (the base's own while the field still holds the preview it
// was filled with, so that a save of anything else never stores the preview as the prompt), at least one second.
struct SceneSave {
    std::vector<StoryboardCharacter> cast;
    QString imagePrompt;
    QString videoPrompt;
    qint64 duration = 1;
    std::vector<StoryboardDialogueLine> dialogue;
    QString referenceMode;
    bool ownAudio = false;
};
[[nodiscard]] SceneSave sceneSave(const SceneEdits &edits, bool imagePromptFromPreview, const StoryboardScene &current,
    const std::vector<StoryboardCharacter> &characters, bool embedded);
// Save is offered while the frame prompt holds more than blanks, neither prompt is over the program's limit of a text
// it sends (kMaxPromptLength), and no save runs.
[[nodiscard]] bool canSaveScene(const SceneEdits &edits, bool saving);

// The video input modes offered: the edit tool's own, else "auto", "first_frame", "references", "continuation";
// each shown with spaces and capitals ("first_frame" → "First Frame").
[[nodiscard]] QStringList videoInputModes(const QStringList &fromSchema);
[[nodiscard]] QString videoInputModeName(const QString &mode);

// Why a regenerate button is off, the first that holds in this order; none: it is on.
// longPrompt: the prompt is over the program's limit of a text it sends (kMaxPromptLength).
// `untakenInputs`: the clip's inputs hold a file the chosen tool cannot take (the model names it).
enum class SceneRegenerateBlock { none, noSource, blankPrompt, longPrompt, generationBusy, sceneBusy, saving, untakenInputs };
[[nodiscard]] SceneRegenerateBlock sceneRegenerateBlock(bool hasSource, const QString &prompt, bool generationBusy,
    bool sceneBusy, bool saving);
// "Generate frame" / "Regenerate frame" for a frame; "Animate frame" / "Regenerate video" for a clip.
[[nodiscard]] const char *sceneRegenerateTitle(bool video, const StoryboardScene &scene);

// What a scene's upload takes and the file types it offers: pictures for a frame, videos for a clip, sounds for a
// voice track.
[[nodiscard]] ChosenFileKind sceneUploadKind(StoryboardMediaType kind);
[[nodiscard]] QStringList sceneUploadFileTypes(StoryboardMediaType kind);
// Why a chosen file may not go up as a scene's `kind`, judged by its contents at the one gate of chosen files (off
// the main thread): its sentence ("photo.png is not a picture"); none when it may go.
QCoro::Task<std::optional<QString>> sceneUploadRefusal(QString path, StoryboardMediaType kind);

// The asset that shows a scene's frame or clip in the asset viewer: "Scene N", the given address and prompt.
[[nodiscard]] GeneratedAsset sceneMediaAsset(const StoryboardScene &scene, const QUrl &url, MediaKind kind,
    const QString &prompt, const QDateTime &now);

} // namespace tessary
