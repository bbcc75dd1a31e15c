#pragma once

#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tessary {

// The four kinds of creation. In JSON, as display names and as keys of per-kind tables a kind is written
// capitalised: "Image", "Video", "Music", "Speech".
enum class CreationKind { image, video, music, speech };

inline constexpr std::array<CreationKind, 4> kAllCreationKinds{
    CreationKind::image, CreationKind::video, CreationKind::music, CreationKind::speech};

[[nodiscard]] QString rawValue(CreationKind kind);
// Exact match only ("video" is not a kind).
[[nodiscard]] std::optional<CreationKind> creationKindFromRawValue(QStringView text);
// Strict reader: any other string, or another JSON type, fails.
[[nodiscard]] CreationKind creationKindFromJSON(const JSONValue &json, const QString &path = {});
// Pictures and clips, as against music and speech.
[[nodiscard]] bool isVisual(CreationKind kind);

// What an attached file is for. The first seven are the draft's own references; the Kling roles belong to an
// element's references and to the voice samples.
enum class ReferenceRole {
    reference,
    referenceImage,
    referenceVideo,
    referenceAudio,
    sourceVideo,
    firstFrame,
    lastFrame,
    klingElementImage,
    klingElementVideo,
    klingVoice,
};

inline constexpr std::array<ReferenceRole, 10> kAllReferenceRoles{ReferenceRole::reference,
    ReferenceRole::referenceImage, ReferenceRole::referenceVideo, ReferenceRole::referenceAudio,
    ReferenceRole::sourceVideo, ReferenceRole::firstFrame, ReferenceRole::lastFrame, ReferenceRole::klingElementImage,
    ReferenceRole::klingElementVideo, ReferenceRole::klingVoice};

// The display text ("Images", "First frame"), which is also the JSON form.
[[nodiscard]] QString rawValue(ReferenceRole role);
[[nodiscard]] std::optional<ReferenceRole> referenceRoleFromRawValue(QStringView text);
// The symbol image shown with the role.
[[nodiscard]] QString symbolName(ReferenceRole role);
// A key of the routing configuration's alias table and of exclusive reference groups ("referenceImages"); exact
// match only. The Kling roles have none.
[[nodiscard]] std::optional<ReferenceRole> referenceRoleFromAliasKey(QStringView key);

// What the generation router knows a video tool accepts.
struct VideoToolCapabilities {
    bool supportsReferences = false;
    bool supportsReferenceImages = false;
    bool supportsReferenceVideos = false;
    bool supportsReferenceAudios = false;
    bool supportsSourceVideo = false;
    bool supportsFirstFrame = false;
    bool supportsLastFrame = false;
    bool supportsNativeAudio = false;
    bool supportsElements = false;
    bool supportsElementVideos = false;
    bool supportsVoiceReferences = false;
    qint64 maximumReferences = 0;
    qint64 maximumReferenceImages = 0;
    qint64 maximumReferenceVideos = 0;
    qint64 maximumReferenceAudios = 0;
    qint64 maximumElements = 0;
    qint64 maximumElementImages = 0;
    qint64 maximumVoiceReferences = 0;
    std::vector<std::vector<ReferenceRole>> exclusiveReferenceGroups;
    bool supportsAspectRatio = false;
    QStringList aspectRatios;
    bool supportsDuration = false;
    std::vector<qint64> durations;
    std::optional<qint64> minimumDuration;
    std::optional<qint64> maximumDuration;
    bool supportsResolution = false;
    std::vector<StudioChoiceConfiguration> resolutions;
    bool supportsBitrate = false;
    std::vector<StudioChoiceConfiguration> bitrates;

    bool operator==(const VideoToolCapabilities &) const = default;
};

} // namespace tessary
