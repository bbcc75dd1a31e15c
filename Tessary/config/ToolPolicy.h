#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/config/StudioChoiceConfiguration.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/mcp/MCPTool.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tessary {

// What a video tool accepts, as the configuration states it; every member optional.
struct VideoCapabilityConfiguration {
    std::optional<QString> label;
    std::optional<QString> family;
    std::optional<QString> familyLabel;
    std::optional<QString> variantLabel;
    std::optional<bool> authoritativeInputs;
    std::optional<bool> references;
    std::optional<bool> referenceImages;
    std::optional<bool> referenceVideos;
    std::optional<bool> referenceAudios;
    std::optional<bool> sourceVideo;
    std::optional<bool> firstFrame;
    std::optional<bool> lastFrame;
    std::optional<bool> nativeAudio;
    std::optional<bool> elements;
    std::optional<bool> elementVideos;
    std::optional<bool> voiceReferences;
    std::optional<qint64> maximumReferences;
    std::optional<qint64> maximumReferenceImages;
    std::optional<qint64> maximumReferenceVideos;
    std::optional<qint64> maximumReferenceAudios;
    std::optional<qint64> maximumElements;
    std::optional<qint64> maximumElementImages;
    std::optional<qint64> maximumVoiceReferences;
    std::optional<std::vector<QStringList>> exclusiveReferenceGroups;
    std::optional<QStringList> aspectRatios;
    std::optional<std::vector<qint64>> durations;
    std::optional<qint64> minimumDuration;
    std::optional<qint64> maximumDuration;
    std::optional<bool> supportsResolution;
    std::optional<std::vector<StudioChoiceConfiguration>> resolutions;
    std::optional<bool> supportsBitrate;
    std::optional<std::vector<StudioChoiceConfiguration>> bitrates;

    bool operator==(const VideoCapabilityConfiguration &) const = default;
    [[nodiscard]] static VideoCapabilityConfiguration fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;

    // The limits of the document check: maximums 0..100, at most 60 durations of 1..300 s, at most 16
    // aspect ratios, resolutions and bitrates, at most 4 exclusive groups of at most 8 known role names.
    [[nodiscard]] bool isValid() const;

    // Applies this statement onto what the router knows of a tool: authoritative inputs clear every
    // supports flag and the groups first; maximums below 1 count as 1; unknown group names are skipped.
    void applyTo(VideoToolCapabilities &capabilities) const;
};

// A per-tool adjustment that the configuration makes to one managed provider's tools.
struct MCPToolPolicy {
    // The default score of a tool tied to a kind without a priority.
    static constexpr qint64 kDefaultPriority = 250;

    QString name;
    bool enabled = true;
    std::optional<CreationKind> kind;
    std::optional<qint64> priority;
    std::optional<QString> descriptionOverride;
    std::optional<JSONValue> inputSchemaPatch;
    std::map<QString, QStringList> argumentAliases;
    std::optional<VideoCapabilityConfiguration> videoCapabilities;
    std::optional<std::map<QString, VideoCapabilityConfiguration>> modelVideoCapabilities;

    bool operator==(const MCPToolPolicy &) const = default;
    [[nodiscard]] static MCPToolPolicy fromJSON(const JSONValue &json, const QString &path = {});
    [[nodiscard]] JSONValue toJSON() const;

    // The entry of `modelVideoCapabilities` for a model value: an equal key, else the first key equal
    // ignoring letter case (in key order); none otherwise.
    [[nodiscard]] const VideoCapabilityConfiguration *modelCapabilities(const QString &modelValue) const;
};

// The first policy named like the tool (names compare exactly), or none.
[[nodiscard]] const MCPToolPolicy *policyForTool(const std::vector<MCPToolPolicy> &policies, const QString &toolName);

// A provider's tool list as its policies leave it, in the server's order: a disabled tool is left out; an
// enabled one takes the policy's description and has its input schema deep-merged with the patch.
[[nodiscard]] std::vector<MCPTool> applyToolPolicies(const std::vector<MCPTool> &tools, const std::vector<MCPToolPolicy> &policies);

// The argument names tried for a role: the policy's aliases for the role, then the routing section's
// names, each name once at its first place.
[[nodiscard]] QStringList argumentNames(const MCPToolPolicy *policy, const QString &role, const QStringList &routingNames);

} // namespace tessary
