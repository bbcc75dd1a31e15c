#pragma once

#include "Tessary/mcp/JSONValue.h"
#include "Tessary/storyboard/data/StoryboardAttachmentTarget.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessary {

// Media the service accepted for a storyboard and is still importing. The elements of
// "pending-storyboard-imports-v1.json".
struct PendingStoryboardImport {
    QUuid id;
    QDateTime createdAt;
    QUuid workspaceProviderID;
    QString importID;
    StoryboardAttachmentTarget target;
    QString sourceProviderName;
    QString sourceModelName;

    static std::optional<PendingStoryboardImport> fromJSON(const JSONValue &value);
    // The same reading, throwing JSONDecodeError that names the member at fault (for the queue file's message).
    static PendingStoryboardImport decode(const JSONValue &value);
    [[nodiscard]] JSONValue toJSON() const;

    bool operator==(const PendingStoryboardImport &) const = default;
};

inline constexpr char kPendingStoryboardImportsFileName[] = "pending-storyboard-imports-v1.json";

} // namespace tessary
