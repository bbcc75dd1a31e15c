#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace tessary {

// Where a project was started.
enum class ProjectOrigin { storychat, storyboard };

[[nodiscard]] QString projectOriginText(ProjectOrigin origin);
// Exact raw values only; any other text gives no origin.
[[nodiscard]] std::optional<ProjectOrigin> projectOriginFromText(QStringView text);

// Whether the storyboard screens can open a project of this output mode (exact, case-sensitive).
[[nodiscard]] bool isSupportedStoryboardOutputMode(const QString &outputMode);

// One storyboard project (a film) as the project list shows it.
struct StoryboardProject {
    QString id; // never empty
    QString title;
    QString status;
    QString outputMode;
    bool supported = true;
    qint64 sceneCount = 0;
    qint64 videoCount = 0;
    QString aspectRatio; // empty when the list does not say
    std::optional<QString> updatedAt;
    std::optional<QUrl> thumbnailURL; // https only (or http to a loopback host: httpsURL)
    std::optional<QString> createdAt;
    std::optional<ProjectOrigin> origin;
    std::optional<QString> storychatThreadID; // never empty

    // None when the value is not an object, has no keys, or has no non-empty "storyboard_id" text.
    static std::optional<StoryboardProject> fromJSON(const JSONValue &value);

    bool operator==(const StoryboardProject &) const = default;
};

} // namespace tessary
