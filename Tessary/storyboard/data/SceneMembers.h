#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardScene.h"

#include <QString>
#include <QUrl>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The members of a scene object that its record is read from, each found once, by its place in one list, so that
// the record is read the same way from a built JSONValue object and from a reply's document read in place.
namespace tessary::scenemembers {

// The card keys first, in the order of kSceneCardKeys; then the other members a scene record reads.
enum Key : int {
    inFilm, imageProvider, videoProvider, videoResolution, asmr, backgroundMusic, voiceHints, locks, refsCount,
    prepStatus, lastFrameURL, lastFrameStatus, keyframeAsReference, videoError,
    pos, uid, imagePrompt, promptPreview, videoPrompt, duration, imageStatus, videoStatus, audioStatus, imageURL,
    videoURL, audioURL, hasImage, hasVideo, dialogueLines, speakers, inFrame, hasAudio, sceneType, dialogue, passive,
    refs, refMode, videoRefMode, imagePromptPartial, videoPromptPartial, lastFramePrompt, ownAudio, cuts,
    narrationURL, narrationDuration, narrationOffset, narrationStatus, narrationError, narrationDelivery,
    narrationSource, narrationStale, narrationText, narration,
    keyCount
};

inline constexpr std::size_t kCardKeyCount = std::size(kSceneCardKeys);
static_assert(kCardKeyCount == std::size_t(pos));

// The names of the keys after the card keys, in the order of Key.
inline constexpr const char16_t *kOtherKeyNames[] = {
    u"pos", u"uid", u"image_prompt", u"prompt_preview", u"video_prompt", u"duration", u"image_status",
    u"video_status", u"audio_status", u"image_url", u"video_url", u"audio_url", u"has_image", u"has_video",
    u"dialogue_lines", u"speakers", u"in_frame", u"has_audio", u"scene_type", u"dialogue", u"passive", u"refs",
    u"ref_mode", u"video_ref_mode", u"image_prompt_partial", u"video_prompt_partial", u"last_frame_prompt",
    u"own_audio", u"cuts", u"narration_url", u"narration_duration", u"narration_offset", u"narration_status",
    u"narration_error", u"narration_delivery", u"narration_source", u"narration_stale", u"narration_text",
    u"narration",
};
static_assert(kCardKeyCount + std::size(kOtherKeyNames) == std::size_t(keyCount));

// The name of a key (static text, never copied).
[[nodiscard]] const QString &keyName(Key key);
// The key a member name (UTF-8) stands for, or keyCount for a name a scene record does not read.
[[nodiscard]] Key keyOf(std::string_view utf8);

// One scene object's members by key: the member's name and value, or nullptr when the object has none.
class Members {
public:
    using Member = JSONValue::Object::value_type;

    // Points into `object`, which must outlive the members.
    [[nodiscard]] static Members of(const JSONValue::Object &object);

    [[nodiscard]] const Member *member(Key key) const { return m_members[std::size_t(key)]; }
    [[nodiscard]] const JSONValue *operator[](Key key) const
    {
        const Member *found = member(key);
        return found ? &found->second : nullptr;
    }
    // A later member of the same name replaces what an earlier one set, its link included.
    void set(Key key, const Member *member);

    // A media link member that the reader has made into a URL already (instead of keeping its value); none for
    // the other keys.
    void setLink(Key key, std::optional<QUrl> url);
    [[nodiscard]] const std::optional<QUrl> *link(Key key) const;

private:
    static int linkSlot(Key key);

    std::array<const Member *, keyCount> m_members{};
    std::array<std::optional<QUrl>, 4> m_links;
    std::array<bool, 4> m_hasLink{};
};

// The records read from the members; `scene` is a default scene (one just made, in place where it is kept).
void readScene(const Members &members, StoryboardScene &scene);
[[nodiscard]] SceneNarration narrationFrom(const Members &members);
// A media link (imageURL, videoURL, audioURL, narrationURL): the one made already, else the member's text made
// into an https URL; none without a usable link.
[[nodiscard]] std::optional<QUrl> mediaLink(const Members &members, Key key);

} // namespace tessary::scenemembers
