#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace tessary {

// What a batch item makes. Stored as the case name.
enum class StoryboardBatchTargetKind { characterPortrait, sceneImage, sceneVideo, sceneAudio, referenceSlot };

[[nodiscard]] QString storyboardBatchTargetKindText(StoryboardBatchTargetKind kind);
[[nodiscard]] std::optional<StoryboardBatchTargetKind> storyboardBatchTargetKindFromText(QStringView text);

// One generation waiting in a storyboard batch. The elements of "storyboard-batch-v1.json".
struct StoryboardBatchItem {
    QUuid id;
    QDateTime createdAt;
    QString storyboardID;
    StoryboardBatchTargetKind targetKind = StoryboardBatchTargetKind::sceneImage;
    QString targetUID; // scene uid, character id, or the slot's identity
    qint64 targetPosition = 0;
    QUuid sourceProviderID;
    QString sourceProviderName;
    QString sourceToolName;
    QString sourceModel;
    QString prompt;
    std::optional<QString> voiceID;
    std::optional<bool> storyboardPicture;

    static std::optional<StoryboardBatchItem> fromJSON(const JSONValue &value);
    // The same reading, throwing JSONDecodeError that names the member at fault (for the queue file's message).
    static StoryboardBatchItem decode(const JSONValue &value);
    [[nodiscard]] JSONValue toJSON() const;

    // Whether this queued item is the one a finished generation attached to `target` was made for.
    [[nodiscard]] bool matches(const StoryboardAttachmentTarget &target) const;

    bool operator==(const StoryboardBatchItem &) const = default;
};

inline constexpr char kStoryboardBatchFileName[] = "storyboard-batch-v1.json";

} // namespace tessary
