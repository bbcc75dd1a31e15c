#pragma once

#include "Tessary/mcp/JSONValue.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace tessary {

// What a library item holds. Stored as "image", "video", "audio", "unknown" (a provider's item of a kind the
// program does not know).
enum class MediaKind { image, video, audio, unknown };
[[nodiscard]] QString rawValue(MediaKind kind);
[[nodiscard]] std::optional<MediaKind> mediaKindFromRawValue(QStringView text);

// One library item: a picture, clip or sound made by a provider, linked by URL or kept in the Media folder.
// Stored with member names equal to the field names, dates as seconds since 2001-01-01 UTC, ids as upper-case
// UUID text, URLs as absolute text; absent optional fields are left out.
struct GeneratedAsset {
    QUuid id;
    QDateTime createdAt;
    std::optional<QUuid> generationID;
    std::optional<QUuid> sourceProviderID;
    std::optional<QString> remoteID;
    MediaKind kind = MediaKind::image;
    QString title;
    std::optional<QUrl> sourceURL;
    std::optional<QUrl> thumbnailURL;
    std::optional<QUrl> downloadURL;
    std::optional<QUrl> localURL;
    QString providerName;
    QString prompt;
    std::optional<QString> modelName;
    std::optional<QString> status;
    std::optional<double> duration;
    std::optional<QString> aspectRatio;
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;
    std::optional<bool> favorite;

    bool operator==(const GeneratedAsset &) const = default;

    // Throws JSONDecodeError naming the member at fault.
    static GeneratedAsset fromJSON(const JSONValue &json);
    [[nodiscard]] JSONValue toJSON() const;
};

// A list of assets; throws JSONDecodeError unless `json` is an array of readable assets.
[[nodiscard]] std::vector<GeneratedAsset> generatedAssetsFromJSON(const JSONValue &json);
[[nodiscard]] JSONValue toJSON(const std::vector<GeneratedAsset> &assets);

// What one tool result yielded.
struct GenerationOutput {
    std::vector<GeneratedAsset> assets;
    QString rawText;
    std::optional<QString> jobID;
    std::optional<QString> status;

    bool operator==(const GenerationOutput &) const = default;
};

} // namespace tessary
