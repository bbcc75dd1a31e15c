#pragma once

#include "Tessary/config/CreationKind.h"
#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessary {

// A generation a provider has accepted and that the program follows until it finishes. The elements of the
// recovery queue "pending-generations-v1.json": member names are the field names, dates seconds since
// 2001-01-01 UTC, ids upper-case UUID text, the kind its capitalised raw value; absent optionals are left out.
struct PendingGeneration {
    QUuid id;
    QDateTime createdAt;
    QUuid providerID;
    QString providerName;
    CreationKind kind = CreationKind::image;
    QString prompt;
    QString jobID;
    QString statusToolName;
    JSONValue::Object statusArguments;
    QString configurationRevision;
    std::optional<StoryboardAttachmentTarget> storyboardTarget;
    std::optional<QString> modelName;
    // Tracking polls exactly `statusToolName` with `statusArguments` (jobs the chat model started).
    std::optional<bool> keepsStatusTool;
    std::optional<QString> aspectRatio;
    // The credits the confirmed call that started the job was charged (said once its piece is ready); none unknown.
    std::optional<double> chargedCredits;

    // Strict: none when a required member is missing, null or of another type, an optional one has the wrong
    // type, or the kind is not one of the four raw values.
    static std::optional<PendingGeneration> fromJSON(const JSONValue &value);
    // The same reading, throwing JSONDecodeError that names the member at fault (for the queue file's message).
    static PendingGeneration decode(const JSONValue &value);
    [[nodiscard]] JSONValue toJSON() const;

    bool operator==(const PendingGeneration &) const = default;
};

inline constexpr char kPendingGenerationsFileName[] = "pending-generations-v1.json";

} // namespace tessary
