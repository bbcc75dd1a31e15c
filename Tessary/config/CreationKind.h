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

// The inputs a video tool may take by role; the names are those of exclusive reference groups.
enum class ReferenceRole { reference, referenceImages, referenceVideos, referenceAudios, sourceVideo, firstFrame, lastFrame };

[[nodiscard]] QString rawValue(ReferenceRole role);
[[nodiscard]] std::optional<ReferenceRole> referenceRoleFromRawValue(QStringView text);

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
