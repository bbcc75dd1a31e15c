#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/SceneNarration.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace tessary {

// One kept piece of a scene's clip, in seconds; 0 <= start < end for every cut the reader makes.
struct StoryboardCut {
    double start = 0;
    double end = 0;

    bool operator==(const StoryboardCut &) const = default;
};

// The raw card keys a scene keeps for the scene cards, in this order.
inline constexpr const char16_t *kSceneCardKeys[] = {
    u"in_film",     u"image_provider", u"video_provider", u"video_resolution",     u"asmr",
    u"background_music", u"voice_hints", u"locks",        u"refs_count",           u"prep_status",
    u"last_frame_url", u"last_frame_status", u"keyframe_as_reference", u"video_error",
};

// The three-way answer of a scene's preparation status.
struct ScenePrepStatus {
    enum class State {
        text,      // "prep_status" has a text
        none,      // no text, but the card says whether the keyframe is a reference
        undecided, // neither: ask the service for the scene's details
    };
    State state = State::undecided;
    QString text;

    bool operator==(const ScenePrepStatus &) const = default;
};

// The largest place in a film the scene reader keeps (2^31 - 1).
inline constexpr qint64 kLargestScenePosition = 2'147'483'647;

// The number a person reads for the scene at a position: its place counted from 1. Every text that names a scene
// by its place takes the number from here. A position outside 0...kLargestScenePosition (a stored record or a
// caller may hold one; the scene reader never makes one) is brought into that range first, so the number always
// lies in 1...2^31 and never overflows.
[[nodiscard]] qint64 sceneNumber(qint64 position);

// One scene of an open storyboard.
struct StoryboardScene {
    QString id; // always equal to uid
    QString uid;
    qint64 position = 0; // 0...kLargestScenePosition
    QString promptPreview;
    QString imagePrompt;
    QString videoPrompt;
    qint64 duration = 5; // whole seconds, at least 1
    QString imageStatus;
    QString videoStatus;
    QString audioStatus;
    std::optional<QUrl> imageURL; // media links are https only (or http to a loopback host: httpsURL)
    std::optional<QUrl> videoURL;
    std::optional<QUrl> audioURL;
    bool hasImage = false;
    bool hasVideo = false;
    qint64 dialogueLines = 0;
    QStringList speakers;
    QStringList inFrame;
    bool hasAudio = false;
    QString sceneType;
    bool voiceHints = true;
    bool asmr = false;
    qint64 referencesCount = 0;
    std::vector<StoryboardDialogueLine> dialogue;
    QStringList passive;
    QStringList referenceNames;
    QString referenceMode;
    QString referenceModeSource;
    std::optional<QString> referenceModeRequested;
    bool imagePromptPartial = false;
    bool videoPromptPartial = false;
    QString lastFramePrompt;
    bool ownAudio = false;
    std::vector<StoryboardCut> cuts;
    SceneNarration narration;
    JSONValue::Object cardFields;

    // Any JSON object gives a scene (missing keys take their defaults); anything else gives none.
    static std::optional<StoryboardScene> fromJSON(const JSONValue &value);

    [[nodiscard]] ScenePrepStatus prepStatus() const;
    // The short headline for lists and cards: the first sentence of the prompt (at most 84 user-perceived
    // characters and an ellipsis), else the first spoken line, else the localised word "Scene".
    [[nodiscard]] QString dialogueSummary() const;

    bool operator==(const StoryboardScene &) const = default;
};

// The headline rule on its own: the first sentence of a prompt, shortened. Empty when the prompt has no text.
[[nodiscard]] QString sceneHeadline(QStringView prompt);

// What a scene's cached details or prices were read for: its uid, picture and clip addresses, their statuses and its
// last-frame prompt, joined with "|". Any change of them makes what was read stale.
[[nodiscard]] QString sceneMediaFingerprint(const StoryboardScene &scene);

} // namespace tessary
